// The second render pass: every entity as a box, then the player's character model.
#pragma once

#include "world/mesh.h"

void DrawEntityPass();
// Draws the mesh at objectWorld (scaled, mirrored and turned upright first); with markers set, each
// vertex is marked on screen with a red square and its number, the origin with a green square.
void DrawModel(Mesh& mesh, bool markers);
