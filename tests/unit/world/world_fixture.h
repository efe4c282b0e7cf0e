// A fresh physics world for every test, torn down afterwards so tests do not see each other's bodies.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "graphics/buffers.h"
#include "graphics/debug_drawer.h"
#include "input/devices.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/player.h"
#include "world/player_camera.h"
#include "world/scene.h"
#include "world/spawn_registry.h"

// Readable vectors in failure messages (found by argument-dependent lookup).
inline void PrintTo(const btVector3& v, std::ostream* os)
{
    *os << "(" << v.x() << ", " << v.y() << ", " << v.z() << ")";
}

namespace world_test {

constexpr double kFrame = 1.0 / 60.0;

inline btVector3 Origin(const Entity* entity)
{
    const Matrix m = GetEntityMatrix(entity);
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

inline bool IsFinite(const Matrix& m)
{
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// The eye position a view matrix was built from: -(row 3) times the transposed rotation.
inline btVector3 ViewEye(const Matrix& v)
{
    const btVector3 t(v.m[3][0], v.m[3][1], v.m[3][2]);
    return -btVector3(t.dot({v.m[0][0], v.m[0][1], v.m[0][2]}), t.dot({v.m[1][0], v.m[1][1], v.m[1][2]}),
                      t.dot({v.m[2][0], v.m[2][1], v.m[2][2]}));
}

// Every button and axis the player and the camera read, back to rest.
inline void ReleaseInputs()
{
    for (InputButton* b : {&keyboard.kForward, &keyboard.kBackward, &keyboard.kLeft, &keyboard.kRight,
                           &keyboard.kSprint, &keyboard.kJump, &mouse.left, &mouse.middle, &mouse.right})
        b->state = Up;
    for (InputAxis* a : {&mouse.x, &mouse.y, &mouse.wheel}) *a = InputAxis{};
    GamepadDevice& pad = gamepads[0];
    for (InputAxis* a : {&pad.leftX, &pad.leftY, &pad.rightX, &pad.rightY}) *a = InputAxis{};
}

inline void DestroyWorld()
{
    if (dynamicsWorld != nullptr) {
        btCollisionObjectArray& objects = dynamicsWorld->getCollisionObjectArray();
        for (int i = objects.size() - 1; i >= 0; --i) {
            btRigidBody* body = btRigidBody::upcast(objects[i]);
            delete body->getMotionState();
            delete body->getCollisionShape();
            dynamicsWorld->removeRigidBody(body);
            delete body;
        }
    }
    for (Entity* entity : entities) delete entity;
    delete sensorSphere;
    delete dynamicsWorld;
    delete solver;
    delete broadphase;
    delete dispatcher;
    delete collisionConfiguration;
    delete debugDrawer;
    entities.clear();
    objectTypes.clear();
    manifoldsByObject.clear();
    contactPointsByObject.clear();
    sensorSphere = nullptr;
    dynamicsWorld = nullptr;
    solver = nullptr;
    broadphase = nullptr;
    dispatcher = nullptr;
    collisionConfiguration = nullptr;
    debugDrawer = nullptr;
}

// The start-up state the world relies on: the physics stage has run, the camera has its start values
// and the game is Playing.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Player = PlayerRecord{};
        Camera = CameraRecord{};
        Camera.eyeGoal = {0, 0, -1};
        Camera.eyeSmoothing = 1.0;
        Camera.focusSmoothing = 1.0;
        orbitYaw = std::numbers::pi_v<float> / 2;
        orbitPitch = std::numbers::pi_v<float> / 2;
        zoom = 1.0f;
        fovScale = 1.0f;
        platformClock = 0.0;
        selectedEntityIndex = 0;
        Settings = SettingsRecord{};
        Settings.mSensibility = 1.0f;
        Settings.xSensibility = 1.0f;
        Settings.CameraWobble = true;
        Settings.aspectRatio = 16.0f / 9.0f;
        DevConsole.open = false;
        DevConsole.lines.clear();
        DevConsole.pendingLine.clear();
        GameState = Playing;
        FrameClock.frameTime = kFrame;
        ReleaseInputs();
        ASSERT_EQ(InitializePhysics(), 0);
    }

    void TearDown() override
    {
        ReleaseInputs();
        DestroyWorld();
        Player = PlayerRecord{};
    }

    // The world update of frames of 1/60 s while Playing.
    static void RunFrames(int count)
    {
        FrameClock.frameTime = kFrame;
        for (int i = 0; i < count; ++i) UpdateWorld();
    }
};

} // namespace world_test
