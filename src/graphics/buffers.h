// The shared constant and index buffers, the six process-wide matrices and the transform helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/transforms.h"
#include "platform/d3d11.h"

// The contents of constantBuffer: matrices transposed, then the constant colour (208 bytes).
struct DrawConstants {
    Matrix world;
    Matrix view;
    Matrix projection;
    Float4 color;
};
static_assert(sizeof(DrawConstants) == 208, "DrawConstants is 208 bytes");

constexpr std::uint32_t kIndexBufferIndices = 512;

extern ID3D11Buffer* constantBuffer; // 208 bytes, vertex-shader slot 0
extern ID3D11Buffer* indexBuffer;    // 512 32-bit indices

extern Matrix identityMatrix;
extern Matrix objectWorld;       // set before each 3D object draw
extern Matrix sceneView;         // rewritten by the camera every frame
extern Matrix sceneProjection;   // rewritten by the camera every frame
extern Matrix overlayView;       // 2D: origin at the screen centre
extern Matrix overlayProjection; // 2D: one unit per device pixel

// Start-up stage: creates and binds the two buffers, sets the matrices and the camera's start.
HRESULT LoadStartingGraphics();
// Replaces a dynamic buffer's contents (write-discard). size over the buffer's width: nothing is
// copied and the failure (0x80020013) is reported. Returns 0 or the failure code.
HRESULT UpdateBuffer(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const void* data, std::uint32_t size);
// A vertex buffer of `bytes` the CPU rewrites (dynamic, write-discard). Null when it cannot be made.
ID3D11Buffer* CreateDynamicVertexBuffer(ID3D11Device* device, std::size_t bytes);
// An immutable index buffer of `copies` copies of `pattern` (count indices), the k-th copy's indices
// raised by k * stride: one index pattern for many shapes in one vertex buffer. Null on failure.
ID3D11Buffer* CreateRepeatedIndexBuffer(ID3D11Device* device, const std::uint32_t* pattern, std::size_t count,
                                        std::size_t copies, std::uint32_t stride);
// Writes the three matrices transposed and the colour into the constant buffer.
void SetTransforms(const Matrix& world, const Matrix& view, const Matrix& projection, ID3D11DeviceContext* context,
                   ID3D11Buffer* buffer, Float4 color);
// A world point through a view-projection matrix to overlay coordinates (y downwards) and depth.
Float3 ProjectToScreen(const Matrix& matrix, Float3 point, float width, float height);
