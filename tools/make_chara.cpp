// Writes Models/chara.fbx: a low-poly human figure for the player, as binary FBX 7.4.
// Built Z up, facing -Y, then written with the height along +x (feet at x = 0), still facing -Y: the
// renderer's model transform turns the model's +x to the world's up. The file's global settings
// declare that axis system (up +X, front -Y, coord -Z), so other viewers stand it up too. 375 units
// tall; triangles only, wound counter-clockwise seen from outside, within the renderer's 512
// positions and 510 indices.
// Usage: make_chara [OUTPUT [VERSION]]   (default Models/chara.fbx, 7400)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fbx/fbx_writer.h"

namespace {

// A box whose bottom and top rectangles may differ in size and centre: limbs taper and slant.
struct Part {
    const char* name;
    double bottomX, bottomY, bottomZ, bottomHalfX, bottomHalfY;
    double topX, topY, topZ, topHalfX, topHalfY;
};

// x: the figure's left is -x; y: front is -y.
const Part kParts[] = {
    {"left foot", -18, -11, 0, 7.5, 19, -18, -8, 12, 7, 14},
    {"right foot", 18, -11, 0, 7.5, 19, 18, -8, 12, 7, 14},
    {"left shin", -18, 0, 12, 7, 7, -19, 0, 100, 10, 10},
    {"right shin", 18, 0, 12, 7, 7, 19, 0, 100, 10, 10},
    {"left thigh", -19, 0, 100, 10, 10, -20, 0, 186, 15, 14},
    {"right thigh", 19, 0, 100, 10, 10, 20, 0, 186, 15, 14},
    {"pelvis", 0, 0, 180, 32, 16, 0, 0, 215, 29, 15},
    {"chest", 0, 0, 215, 29, 15, 0, 0, 305, 40, 19},
    {"neck", 0, 0, 305, 8, 8, 0, 0, 322, 8, 8},
    {"head", 0, -1, 320, 14, 16, 0, 0, 375, 16, 18},
    {"left upper arm", -52, 0, 235, 7, 7, -47, 0, 302, 8, 9},
    {"right upper arm", 52, 0, 235, 7, 7, 47, 0, 302, 8, 9},
    {"left forearm", -56, -3, 160, 5.5, 5.5, -52, 0, 236, 7, 7},
    {"right forearm", 56, -3, 160, 5.5, 5.5, 52, 0, 236, 7, 7},
};

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string output = argc > 1 ? argv[1] : "Models/chara.fbx";
    const std::uint32_t version = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 7400;

    FbxMeshSpec mesh;
    mesh.name = "Chara";
    std::vector<Vec> points;
    auto triangle = [&](int a, int b, int c) {
        const int corners[3] = {a, b, c};
        const Vec n = Cross(Sub(points[b], points[a]), Sub(points[c], points[a]));
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        for (int k = 0; k < 3; ++k) {
            const int cp = corners[k];
            mesh.polygonVertexIndex.push_back(k == 2 ? ~cp : cp);
            mesh.normals.insert(mesh.normals.end(), {n.z / length, n.y / length, -n.x / length});
            mesh.uvIndex.push_back(cp);
        }
    };
    for (const Part& part : kParts) {
        const int base = static_cast<int>(points.size());
        // Corners counter-clockwise seen from above: (-x,-y), (+x,-y), (+x,+y), (-x,+y).
        const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            points.push_back(
                {part.bottomX + sx[i] * part.bottomHalfX, part.bottomY + sy[i] * part.bottomHalfY, part.bottomZ});
        for (int i = 0; i < 4; ++i)
            points.push_back({part.topX + sx[i] * part.topHalfX, part.topY + sy[i] * part.topHalfY, part.topZ});
        const int b = base, t = base + 4;
        triangle(t, t + 1, t + 2);
        triangle(t, t + 2, t + 3);
        triangle(b, b + 2, b + 1);
        triangle(b, b + 3, b + 2);
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            triangle(b + i, b + j, t + j);
            triangle(b + i, t + j, t + i);
        }
    }
    for (const Vec& p : points) {
        // (x, y, z) -> (z, y, -x): up becomes +x, a proper rotation, so the winding holds.
        mesh.vertices.insert(mesh.vertices.end(), {p.z, p.y, -p.x});
        // A front projection: u across the body, v up it.
        mesh.uvs.insert(mesh.uvs.end(), {0.5 + p.x / 120.0, p.z / 375.0});
    }

    // Up +x, facing -y; coord x up = front makes the third axis -z.
    const FbxAxisSystem axes{0, 1, 1, -1, 2, -1};
    const FbxDocument document = MakeFbxMeshScene({mesh}, version, "Korvel make_chara", axes);
    const std::vector<std::uint8_t> bytes = WriteFbxBinary(document, FbxWriteOptions{version, false});
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::fprintf(stderr, "make_chara: cannot write %s\n", output.c_str());
        if (file) std::fclose(file);
        return 1;
    }
    std::fclose(file);
    std::printf("wrote %s: %zu control points, %zu polygon-vertex indices, %zu bytes\n", output.c_str(), points.size(),
                mesh.polygonVertexIndex.size(), bytes.size());
    return 0;
}
