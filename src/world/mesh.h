// The model record: geometry read from an FBX file, and the arrays the renderer caches from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/vertex.h"

struct Mesh {
    // Built on the first draw; freed with the mesh.
    std::unique_ptr<std::uint32_t[]> gpuIndices;
    std::unique_ptr<Vertex[]> gpuVertices;
    // How many entries the cached arrays hold: a draw never reads past them.
    std::size_t gpuIndexCount = 0;
    std::size_t gpuVertexCount = 0;
    // Control-point indices, three per triangle, clockwise.
    std::vector<std::uint32_t> indices;
    std::vector<Float3> positions;
    std::vector<Float3> normals;
    std::vector<Float2> texCoords;
    std::vector<Float4> colors;
};
