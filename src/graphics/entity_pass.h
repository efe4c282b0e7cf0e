// The second render pass: every entity as a box, then the player's character model.
#pragma once

#include "graphics/transforms.h"
#include "graphics/vertex.h"
#include "world/mesh.h"

// The work the entity pass may save without changing a pixel: boxes wholly outside the view are
// skipped; the boxes are drawn together, many in one draw (graphics/box_batch.h); the model's red vertex squares are
// drawn in one draw, a square that another square at the same position already drew left out, and projected again only
// when the model or view moved; their numbers are set digit by digit (QueueNumber) instead of each with a text layout
// of its own. All on in the game; with them off every box and marker is drawn one by one, so that a test can compare
// the two frames byte for byte.
struct EntityPassShortcuts {
    bool cullBoxes = true;
    bool batchBoxes = true;
    bool batchMarkers = true;
    bool batchLines = true; // the physics view's wireframe in one draw (graphics/frame.h)
};
extern EntityPassShortcuts entityPassShortcuts;

// True when a box of these half extents placed by world lies wholly outside the view volume of
// viewProjection (the six planes of clip space, depth 0..1), with a margin that keeps rounding
// from ever skipping a box that could touch a pixel. A box with a non-finite value is never outside.
bool BoxOutsideView(const Matrix& world, Float3 halfExtents, const Matrix& viewProjection);

void DrawEntityPass();
// Draws the mesh at objectWorld (scaled, mirrored and turned upright first); with markers set, each
// vertex is marked on screen with a red square and its number, the origin with a green square.
void DrawModel(Mesh& mesh, bool markers);
