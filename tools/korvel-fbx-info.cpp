// korvel-fbx-info FILE: prints as JSON the file's FBX version and what the game makes of the first
// mesh directly under the root (positions, indices, normals, texture coordinates), or an error.
// It reads with the game's limits: a mesh the game would refuse as too large is an error, found
// from the counts the file declares before anything is decoded.
//
// JSON has no NaN or infinity: such a coordinate is printed as null and counted in
// "nonFiniteValues". The game loads such a mesh as it is (the GPU drops the triangles it cannot
// place), so it is reported, not refused.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/fbx/fbx_sdk.h"
#include "world/model_import.h"

namespace {

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

int nonFinite = 0;

std::string Number(float v)
{
    if (!std::isfinite(v)) {
        ++nonFinite;
        return "null";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

template <typename T, typename Each> std::string List(const std::vector<T>& items, Each each)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + each(items[i]);
    return out + "]";
}

int Finish(const std::string& version, const std::string& body, int code)
{
    std::printf("{\n  \"version\": %s,\n%s\n}\n", version.empty() ? "null" : Quote(version).c_str(), body.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-fbx-info FILE\n");
        return 2;
    }
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "info");
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    settings->SetReadLimits({kMaxModelPositions, kMaxModelIndices});
    const bool opened = importer->Initialize(argv[1], -1, settings);
    std::string version;
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    if (major > 0) version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
    int code = 0;
    std::string body;
    if (!opened || !importer->Import(scene, false)) {
        body = "  \"error\": " + Quote(importer->GetStatus().GetErrorString());
        code = 1;
    } else if (std::vector<FbxMesh*> meshes = CollectMeshes(scene); meshes.empty()) {
        body = "  \"error\": \"no mesh directly under the root node\"";
        code = 1;
    } else if (const FbxMesh* first = meshes.front();
               static_cast<std::size_t>(first->GetControlPointsCount()) > kMaxModelPositions ||
               static_cast<std::size_t>(first->GetPolygonVertexCount()) > kMaxModelIndices) {
        body = "  \"error\": " +
               Quote("the first mesh is too large to draw: " + std::to_string(first->GetControlPointsCount()) +
                     " control points and " + std::to_string(first->GetPolygonVertexCount()) +
                     " polygon vertices (at most " + std::to_string(kMaxModelPositions) + " and " +
                     std::to_string(kMaxModelIndices) + ")");
        code = 1;
    } else if (std::optional<Mesh> mesh = ExtractMesh(meshes.front()); !mesh) {
        const std::string why = meshes.front()->GetDecodeError();
        body =
            "  \"error\": " +
            Quote(why.empty() ? "the first mesh has a corner whose control point lies outside its polygon-vertex count"
                              : "the first mesh cannot be read: " + why);
        code = 1;
    } else {
        const bool fits = mesh->positions.size() <= kMaxModelPositions && mesh->indices.size() <= kMaxModelIndices;
        body = "  \"meshes\": " + std::to_string(meshes.size()) +
               ",\n  \"fitsRenderer\": " + (fits ? "true" : "false") + ",\n  \"positions\": " +
               List(mesh->positions,
                    [](Float3 p) { return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]"; }) +
               ",\n  \"indices\": " + List(mesh->indices, [](std::uint32_t i) { return std::to_string(i); }) +
               ",\n  \"normals\": " +
               List(mesh->normals,
                    [](Float3 p) { return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]"; }) +
               ",\n  \"texCoords\": " +
               List(mesh->texCoords, [](Float2 p) { return "[" + Number(p.x) + ", " + Number(p.y) + "]"; });
        body += ",\n  \"nonFiniteValues\": " + std::to_string(nonFinite);
    }
    manager->Destroy();
    return Finish(version, body, code);
}
