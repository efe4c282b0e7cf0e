// The starting scene and the state-dependent part of every frame's update.
#pragma once

// Phase of the platform animation in radians: one cycle every 4 seconds of play.
extern double platformClock;

// The wall, the three platforms and the four cubes (entities 2 to 9), then the player's model.
bool BuildStartingScene();
// Moves the spinning (3), sliding (4) and rising (5) platforms.
void AnimatePlatforms(double frameTime);
// Platforms, player, physics step and camera while Playing; only the camera while Paused.
void UpdateWorld();
