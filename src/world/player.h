// The player record and the camera record.
#pragma once

#include "graphics/vertex.h"
#include "world/entity.h"
#include "world/mesh.h"

struct PlayerRecord {
    bool moveEnabled = true;
    Entity* entity = nullptr;
    bool airborne = false;
    float walkSpeed = 0.5f;
    float jumpSpeed = 5.0f;
    Float3 groundVelocity{0, 0, 0};
    Float3 groundSpin{0, 0, 0};
    // From a jump until the player no longer rises away from what it stands on: contacts with the
    // ground it left do not end the jump.
    bool jumping = false;
    // The body the player stood on in the last frame, or null.
    const btCollisionObject* support = nullptr;
    Mesh model;
};

struct CameraRecord {
    bool lookEnabled = true;
    Float3 eye{0, 0, 0};
    Float3 eyeGoal{0, 0, 0};
    double eyeSmoothing = 0.0;
    Float3 focus{0, 0, 0};
    Float3 focusGoal{0, 0, 0};
    double focusSmoothing = 0.0;
    float heading = 0.0f;
};

extern PlayerRecord Player;
extern CameraRecord Camera;
