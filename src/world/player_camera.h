// The player's movement and the orbit camera.
#pragma once

#include "graphics/vertex.h"

// Orbit parameters: yaw, polar pitch from straight up (0.1 to 3.041592652), zoom (at least 0.2) and the
// field-of-view scale (0.1 to 3.9).
extern float orbitYaw;
extern float orbitPitch;
extern float zoom;
extern float fovScale;

// CheckGround, MovePlayer with the direction the keys and pad 0's left stick give, then the jump.
void UpdatePlayer();
// Finds the first walkable contact of the player's body and takes over its body's motion.
void CheckGround();
// direction: length at most 1, y 0.
void MovePlayer(Float3 direction, float speed);
// Input, goals, smoothing, the collision ray, sceneView and sceneProjection.
void UpdateCamera(double frameTime);
void SmoothCamera(double frameTime);
// Moves point toward goal so that over any span the remaining fraction is (1 - factor)^(span / factor).
Float3 ApproachGoal(Float3 point, Float3 goal, double factor, double frameTime);
