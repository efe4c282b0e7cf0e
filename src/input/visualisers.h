// Live views of the keyboard's action keys, the mouse buttons and gamepad 0, drawn as coloured
// shapes by the debug overlay. The caller has bound the program whose vertex buffer they fill.
#pragma once

#include <cstdint>

#include "graphics/vertex.h"
#include "input/devices.h"

// Colour of a button record by its state; grey for Disabled and unknown states.
Float4 ButtonStateColour(const InputButton& button);

// Shared by the three views: a unit quad (x -0.5..0.5, y 0..1; indices 0 to 5) and the pad
// silhouette (vertices 4 to 11; indices 6 to 23).
extern const Vertex overlayMeshVertices[12];
extern const std::uint32_t overlayMeshIndices[24];

// Each view is laid out in units of 2200 overlay pixels from its origin (ox, oy), given with y
// pointing downwards like the 2D primitives.
void DrawKeyboardVisualiser(float ox, float oy);
void DrawMouseVisualiser(float ox, float oy);
void DrawGamepadVisualiser(float ox, float oy);
