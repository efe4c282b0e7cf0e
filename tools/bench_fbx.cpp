// Measures the FBX reader: a generated grid of about 200,000 triangles with normals and UVs, read
// from memory in each encoding (binary 7.4 raw and zlib, binary 7.5, ASCII) and from a file.
// Each run reads the file and decodes the mesh's geometry (arrays are decoded on first query).
// Prints MB/s of file bytes and million triangles per second. Usage: bench_fbx [TRIANGLES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fbx/fbx_sdk.h"
#include "platform/fbx/fbx_writer.h"

namespace {

// Builds a bumpy grid mesh in memory, encodes it as FBX in four ways and times how fast the
// importer turns each back into a mesh. main sizes the grid and makes one document; Measure reads
// each byte buffer five times and reports the best run; ReadAll is the step shared by the memory
// and file reads, importing the scene and forcing the mesh to decode. A last pass writes one
// encoding to a temporary file and times a single read by path.
FbxMeshSpec Grid(int side)
{
    FbxMeshSpec meshDesc;
    meshDesc.name = "Grid";
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            // Heights cycle through 17 steps from 0 to 0.16: x = 1, y = 1 gives 20 % 17 = 3, so
            // 0.03.
            meshDesc.vertices.insert(meshDesc.vertices.end(), {x * 0.5, y * 0.5, 0.01 * ((x * 7 + y * 13) % 17)});
            meshDesc.uvs.insert(meshDesc.uvs.end(), {double(x) / side, double(y) / side});
        }
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A row holds side + 1 points, so c lies side + 1 after a. With side 2 the first
            // square has a = 0, b = 1, c = 3, d = 4.
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            for (int cp : {a, b, d, a, d, c}) {
                // UVs were added in the same order as the vertices, so one index serves both.
                // Normals are stored per corner, six for each square.
                meshDesc.uvIndex.push_back(cp);
                meshDesc.normals.insert(meshDesc.normals.end(), {0.0, 0.0, 1.0});
            }
            // FBX ends a polygon by storing its last index complemented: 0, 1, -5, 0, 4, -4 is two
            // triangles. Without the ~ the corners would run on as one polygon.
            meshDesc.polygonVertexIndex.insert(meshDesc.polygonVertexIndex.end(), {a, b, ~d, a, d, ~c});
        }
    return meshDesc;
}

// Initialize + Import + the first geometry query, which decodes the mesh.
bool ReadAll(FbxImporter* importer, FbxScene* scene)
{
    if (!importer->Import(scene)) return false;
    FbxNode* root = scene->GetRootNode();
    // Only the root's first child is tried; having no child, or no mesh on it, counts as a failed
    // read.
    FbxMesh* mesh = root->GetChildCount() > 0 ? root->GetChild(0)->GetMesh() : nullptr;
    return mesh && mesh->GetPolygonCount() > 0;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void Measure(const char* label, const std::vector<std::uint8_t>& bytes, int triangles)
{
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        FbxScene* scene = FbxScene::Create(manager, "bench");
        // The scene already exists when the clock starts, so its creation is not timed.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = importer->InitializeFromMemory(bytes.data(), bytes.size()) && ReadAll(importer, scene);
        const double took = Seconds(std::chrono::steady_clock::now() - start);
        if (!ok) {
            std::printf("%-22s failed: %s\n", label, importer->GetStatus().GetErrorString());
            manager->Destroy();
            return;
        }
        best = std::min(best, took);
        manager->Release(scene);
    }
    const double mb = bytes.size() / 1e6;
    std::printf("%-22s %8.2f MB  %8.1f ms  %8.1f MB/s  %6.2f M triangles/s\n", label, mb, best * 1e3, mb / best,
                triangles / best / 1e6);
    manager->Destroy();
}

} // namespace

int main(int argc, char** argv)
{
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 200000;
    // Finds the smallest grid with at least the wanted triangles: 200,000 gives side 317, as 2 *
    // 316 * 316 = 199,712 falls short and 2 * 317 * 317 = 200,978 does not. Zero or negative input
    // leaves side at 1.
    int side = 1;
    while (2 * side * side < wanted) ++side;
    const int triangles = 2 * side * side;
    const FbxDocument document = MakeFbxMeshScene({Grid(side)}, 7400, "bench_fbx");
    std::printf("grid %dx%d: %d triangles, %d control points (best of 5 runs, Initialize + Import + mesh decode)\n",
                side, side, triangles, (side + 1) * (side + 1));
    Measure("binary 7.4 raw", WriteFbxBinary(document, {7400, false}), triangles);
    Measure("binary 7.4 zlib", WriteFbxBinary(document, {7400, true}), triangles);
    Measure("binary 7.5 raw", WriteFbxBinary(document, {7500, false}), triangles);
    FbxDocument ascii = document;
    const std::string text = WriteFbxAscii(ascii);
    Measure("ASCII 7.4", std::vector<std::uint8_t>(text.begin(), text.end()), triangles);

    // From a file, as the game reads models.
    const std::vector<std::uint8_t> bytes = WriteFbxBinary(document, {7400, true});
    const std::string path = "/tmp/korvel_bench_fbx.fbx";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 1;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    const auto start = std::chrono::steady_clock::now();
    // Unlike in Measure, the scene is created inside the timed span, and only once Initialize has
    // succeeded.
    const bool ok = importer->Initialize(path.c_str()) && ReadAll(importer, FbxScene::Create(manager, "file"));
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    std::printf("%-22s %8.2f MB  %8.1f ms  %8.1f MB/s%s\n", "file, binary 7.4 zlib", bytes.size() / 1e6, took * 1e3,
                bytes.size() / 1e6 / took, ok ? "" : "  (failed)");
    manager->Destroy();
    std::remove(path.c_str());
    return ok ? 0 : 1;
}
