// Writes a figure of 20,000 triangles (or 20 x AROUND x (RINGS + 1)) as binary FBX, for trying the
// renderer with a model of a real size: copy it over Models/chara.fbx in a scratch folder.
// With "unwelded" every triangle gets its own three control points (80 49 unwelded: bench_world's
// figure of 80,000 triangles). TRIANGLES keeps only the first that many (100 166 unwelded 333333: its
// model of 999,999 positions).
// Usage: make_dense_figure OUTPUT [AROUND [RINGS [unwelded [TRIANGLES]]]]
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dense_figure.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_dense_figure OUTPUT [AROUND [RINGS [unwelded [TRIANGLES]]]]\n");
        return 2;
    }
    const int around = argc > 2 ? std::max(3, std::atoi(argv[2])) : 40;
    const int rings = argc > 3 ? std::max(1, std::atoi(argv[3])) : 24;
    const bool unwelded = argc > 4 && std::string(argv[4]) == "unwelded";
    const std::size_t most = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 0;
    if (!dense_figure::WriteDenseFigure(argv[1], around, rings, unwelded, most)) return 1;
    const std::size_t triangles = dense_figure::TriangleCount(around, rings);
    std::printf("wrote %s: %zu triangles\n", argv[1], most != 0 ? std::min(most, triangles) : triangles);
    return 0;
}
