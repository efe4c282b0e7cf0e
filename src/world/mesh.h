// The model record: geometry read from an FBX file, and the arrays the renderer caches from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vertex.h"
#include "platform/d3d11.h"

struct GpuBufferRelease {
    void operator()(ID3D11Buffer* buffer) const { buffer->Release(); }
};
using OwnedGpuBuffer = std::unique_ptr<ID3D11Buffer, GpuBufferRelease>;

struct Mesh {
    // Built on the first draw; freed with the mesh.
    std::unique_ptr<std::uint32_t[]> gpuIndices;
    std::unique_ptr<Vertex[]> gpuVertices;
    // How many entries the cached arrays hold: a draw never reads past them.
    std::size_t gpuIndexCount = 0;
    std::size_t gpuVertexCount = 0;
    // The model's own vertex and index buffers: immutable copies of the cached arrays, made when
    // the model loads (any size up to the import limit; the shared 512-entry buffers serve every
    // other primitive).
    OwnedGpuBuffer vertexBuffer;
    OwnedGpuBuffer indexBuffer;
    bool gpuBuffersRefused = false; // making them failed (reported once): the mesh is not drawn
    // Control-point indices, three per triangle, clockwise.
    std::vector<std::uint32_t> indices;
    std::vector<Float3> positions;
    std::vector<Float3> normals;
    std::vector<Float2> texCoords;
    std::vector<Float4> colors;
};
