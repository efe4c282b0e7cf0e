// A human figure of rounded tubes for trying the renderer with models of a real size: ten parts,
// each a tube of `around` x `rings` quads closed by two fans, so 20 x around x (rings + 1) triangles
// (20,000 with the defaults). Built Z up, facing -Y, then stored with the height along +x, as
// make_chara stores Models/chara.fbx; triangles wound counter-clockwise seen from outside.
// With separateCorners every triangle gets its own three control points, as many exporters write
// meshes (unwelded): three positions per triangle instead of about one per two.
// Header-only: make_dense_figure, bench_world and the tests write the same model.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "platform/fbx/fbx_writer.h"

namespace dense_figure {

struct Tube {
    double bottomX, bottomY, bottomZ, bottomHalfX, bottomHalfY;
    double topX, topY, topZ, topHalfX, topHalfY;
    double bulge; // 0: straight sides; 1: round as a ball
};

// x: the figure's left is -x; y: front is -y. 375 units tall.
constexpr Tube kTubes[10] = {
    {-18, 0, 4, 7, 8, -19, 0, 100, 10, 10, 0.2},      {18, 0, 4, 7, 8, 19, 0, 100, 10, 10, 0.2},
    {-19, 0, 96, 10, 10, -20, 0, 188, 15, 14, 0.2},   {19, 0, 96, 10, 10, 20, 0, 188, 15, 14, 0.2},
    {0, 0, 178, 32, 16, 0, 0, 312, 40, 19, 0.3},      {0, -1, 312, 15, 17, 0, 0, 375, 15, 17, 1.0},
    {-52, 0, 232, 7, 7, -47, 0, 304, 9, 9, 0.2},      {52, 0, 232, 7, 7, 47, 0, 304, 9, 9, 0.2},
    {-56, -3, 150, 5.5, 5.5, -52, 0, 236, 7, 7, 0.2}, {56, -3, 150, 5.5, 5.5, 52, 0, 236, 7, 7, 0.2},
};

inline std::size_t TriangleCount(int around, int rings)
{
    return std::size(kTubes) * 2u * static_cast<std::size_t>(around) * static_cast<std::size_t>(rings + 1);
}

// maxTriangles, when not 0, keeps only the first that many triangles (a model of an exact size: 333,333
// unwelded triangles are 999,999 positions, the largest model the game draws).
inline FbxMeshSpec MakeDenseFigure(int around = 40, int rings = 24, bool separateCorners = false,
                                   std::size_t maxTriangles = 0)
{
    FbxMeshSpec mesh;
    mesh.name = "DenseFigure";
    int count = 0;
    auto point = [&](double x, double y, double z) {
        // (x, y, z) -> (z, y, -x): up becomes +x, a proper rotation, so the winding holds.
        mesh.vertices.insert(mesh.vertices.end(), {z, y, -x});
        return count++;
    };
    auto triangle = [&](int a, int b, int c) {
        mesh.polygonVertexIndex.insert(mesh.polygonVertexIndex.end(), {a, b, ~c});
    };
    for (const Tube& t : kTubes) {
        const int first = count;
        for (int r = 0; r <= rings; ++r) {
            const double f = static_cast<double>(r) / rings;
            const double round = std::sin(std::numbers::pi * f);
            const double scale = (1.0 - t.bulge) + t.bulge * round;
            const double cx = t.bottomX + (t.topX - t.bottomX) * f, cy = t.bottomY + (t.topY - t.bottomY) * f;
            const double cz = t.bottomZ + (t.topZ - t.bottomZ) * f;
            const double hx = (t.bottomHalfX + (t.topHalfX - t.bottomHalfX) * f) * scale;
            const double hy = (t.bottomHalfY + (t.topHalfY - t.bottomHalfY) * f) * scale;
            for (int k = 0; k < around; ++k) {
                const double angle = 2.0 * std::numbers::pi * k / around; // counter-clockwise seen from above
                point(cx + hx * std::cos(angle), cy + hy * std::sin(angle), cz);
            }
        }
        const int bottom = point(t.bottomX, t.bottomY, t.bottomZ);
        const int top = point(t.topX, t.topY, t.topZ);
        auto at = [&](int r, int k) { return first + r * around + (k % around); };
        for (int r = 0; r < rings; ++r)
            for (int k = 0; k < around; ++k) {
                triangle(at(r, k), at(r, k + 1), at(r + 1, k + 1));
                triangle(at(r, k), at(r + 1, k + 1), at(r + 1, k));
            }
        for (int k = 0; k < around; ++k) {
            triangle(bottom, at(0, k + 1), at(0, k));
            triangle(top, at(rings, k), at(rings, k + 1));
        }
    }
    if (maxTriangles != 0 && mesh.polygonVertexIndex.size() > maxTriangles * 3)
        mesh.polygonVertexIndex.resize(maxTriangles * 3);
    if (separateCorners) {
        std::vector<double> corners;
        corners.reserve(mesh.polygonVertexIndex.size() * 3);
        for (std::int32_t& index : mesh.polygonVertexIndex) {
            const bool last = index < 0;
            const auto point = static_cast<std::size_t>(last ? ~index : index);
            corners.insert(corners.end(), mesh.vertices.begin() + static_cast<std::ptrdiff_t>(point * 3),
                           mesh.vertices.begin() + static_cast<std::ptrdiff_t>(point * 3 + 3));
            const auto corner = static_cast<std::int32_t>(corners.size() / 3) - 1;
            index = last ? ~corner : corner;
        }
        mesh.vertices = std::move(corners);
    }
    return mesh;
}

// Writes the figure as binary FBX 7.4; false (and a line on stderr) when the file cannot be written.
inline bool WriteDenseFigure(const std::string& path, int around = 40, int rings = 24, bool separateCorners = false,
                             std::size_t maxTriangles = 0)
{
    const FbxDocument document =
        MakeFbxMeshScene({MakeDenseFigure(around, rings, separateCorners, maxTriangles)}, 7400, "Korvel dense figure");
    const std::vector<std::uint8_t> bytes = WriteFbxBinary(document, FbxWriteOptions{7400, true});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) return false;
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

} // namespace dense_figure
