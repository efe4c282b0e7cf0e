// korvel-fbx-info FILE: prints as JSON the file's FBX version and what the game makes of the first
// mesh directly under the root (positions, indices, normals, texture coordinates), or an error.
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

std::string Number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

template <typename T, typename Each>
std::string List(const std::vector<T>& items, Each each)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + each(items[i]);
    return out + "]";
}

int Finish(const std::string& version, const std::string& body, int code)
{
    std::printf("{\n  \"version\": %s,\n%s\n}\n", version.empty() ? "null" : Quote(version).c_str(), body.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-fbx-info FILE\n");
        return 2;
    }
    FbxManager* manager = FbxManager::Create();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "info");
    const bool opened = importer->Initialize(argv[1], -1, nullptr);
    std::string version;
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    if (major > 0)
        version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
    int code = 0;
    std::string body;
    if (!opened || !importer->Import(scene, false)) {
        body = "  \"error\": " + Quote(importer->GetStatus().GetErrorString());
        code = 1;
    } else if (std::vector<FbxMesh*> meshes = CollectMeshes(scene); meshes.empty()) {
        body = "  \"error\": \"no mesh directly under the root node\"";
        code = 1;
    } else if (std::optional<Mesh> mesh = ExtractMesh(meshes.front()); !mesh) {
        body = "  \"error\": \"the first mesh has a corner whose control point lies outside its polygon-vertex count\"";
        code = 1;
    } else {
        const bool fits = mesh->positions.size() <= kMaxModelPositions && mesh->indices.size() <= kMaxModelIndices;
        body = "  \"meshes\": " + std::to_string(meshes.size()) + ",\n  \"fitsRenderer\": " + (fits ? "true" : "false") +
               ",\n  \"positions\": " +
               List(mesh->positions, [](Float3 p) { return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]"; }) +
               ",\n  \"indices\": " + List(mesh->indices, [](std::uint32_t i) { return std::to_string(i); }) +
               ",\n  \"normals\": " +
               List(mesh->normals, [](Float3 p) { return "[" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + "]"; }) +
               ",\n  \"texCoords\": " + List(mesh->texCoords, [](Float2 p) { return "[" + Number(p.x) + ", " + Number(p.y) + "]"; });
    }
    manager->Destroy();
    return Finish(version, body, code);
}
