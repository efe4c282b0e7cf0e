// Boxes of the entity pass drawn together: consecutive boxes share the scene program and every
// state, so many go in one indexed draw whose vertices carry each box's world matrix and colour.
// The pixels are those of one DrawBox per box: the same corners, the same world step in the vertex
// shader (Shaders/boxes.hlsl, with the scene program's pixel shader), the same order.
#pragma once

#include "graphics/transforms.h"
#include "graphics/vertex.h"

// Starts a run of boxes; false when boxes cannot be batched now (no scene program bound, or the box
// program or its buffers could not be made): the caller draws each box with DrawBox.
bool BeginBoxBatch();
// Adds a box placed by world; draws the boxes gathered so far when the batch buffer is full.
void QueueBox(const Matrix& world, Float3 halfExtents, Float4 vertexColor);
// Draws what is gathered and binds the scene program's own vertex shader, layout and buffers again.
void FlushBoxBatch();
