// The render side of one frame: its start, the grid pass and the overlay pass.
#pragma once

#include "graphics/vertex.h"

extern const Float4 clearColor;
extern double pausePhase; // radians; drives the pause text's pulse

void BeginFrame();
void DrawGridPass();
void DrawOverlayPass();
// One 3D segment into currentProgram with the scene transforms (the grid and debug lines).
void DrawSceneLine(Float3 from, Float3 to, Float4 fromColor, Float4 toColor);
// Between these two, DrawSceneLine gathers its segments and EndSceneLines draws them in one draw with
// the same program, transforms and order: the same pixels as one draw per segment (the physics
// view's wireframe is hundreds). Falls back to one draw each when the buffer cannot be had.
void BeginSceneLines();
void EndSceneLines();
