// A reference for the benchmarks: the same small draw as the primitives make, issued with plain GL
// calls and nothing of the layer in between.
#pragma once

#include <cstdint>

#include "platform/d3d11.h"

struct RawDrawData {
    const void* vertices; // 28-byte vertices: float3 position, float4 colour
    std::uint32_t vertexBytes;
    const std::uint32_t* indices;
    std::uint32_t indexCount;
    const void* constants; // 208 bytes: world, view, projection (transposed) and a colour
};

// Issues `count` draws of `data` into the context's render target, each rewriting its vertex,
// index and constant buffers with glBufferSubData (the fastest plain way measured on llvmpipe),
// then waits for the GPU. Returns the seconds taken, or a negative value when the reference
// program cannot be built. The context binds its own state again afterwards.
double TimeRawGlDraws(ID3D11DeviceContext* context, const RawDrawData& data, int count);
// Waits until every draw issued so far has finished.
void FinishGpuWork(ID3D11DeviceContext* context);
