// libFuzzer target: any bytes through the FBX reader and every mesh query the model importer makes.
#include <cstddef>
#include <cstdint>

#include "platform/fbx/fbx_sdk.h"

namespace {

// Goes depth first through the children and reads each one's mesh; the node passed in is not
// queried for a mesh itself.
void Walk(FbxNode* node, int depth)
{
    // Bounds the recursion: called with depth 0 on the root, it reads meshes down to nine levels
    // below it.
    if (!node || depth > 8) return;
    for (int i = 0; i < node->GetChildCount(false); ++i) {
        FbxNode* child = node->GetChild(i);
        if (FbxMesh* mesh = child->GetMesh()) {
            // Volatile, so the compiler cannot drop the reads whose results nobody uses.
            volatile double sink = mesh->GetControlPointsCount() + mesh->GetPolygonVertexCount();
            FbxGeometryElementUV* uv = mesh->GetElementUV(0);
            sink = sink + static_cast<double>(mesh->GetDecodeError().size());
            // The cap keeps a mesh with a huge polygon count from stalling one input.
            for (int p = 0; p < mesh->GetPolygonCount() && p < 4096; ++p) {
                for (int c = 0; c < mesh->GetPolygonSize(p); ++c) {
                    const int cp = mesh->GetPolygonVertex(p, c);
                    sink = sink + mesh->GetControlPointAt(cp)[0];
                    FbxVector4 normal;
                    mesh->GetPolygonVertexNormal(p, c, normal);
                    if (uv) {
                        // With one UV per control point the index is looked up by cp; any other
                        // mapping goes by polygon and corner.
                        const int index = uv->GetMappingMode() == FbxLayerElement::eByControlPoint
                                              ? uv->GetIndexArray().GetAt(cp)
                                              : mesh->GetTextureUVIndex(p, c);
                        sink = sink + uv->GetDirectArray().GetAt(index)[1];
                    }
                }
            }
        }
        Walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Created on the first input and reused by all later ones.
    static FbxManager* manager = FbxManager::Create();
    // Half the inputs read with tight limits, so that refusals are fuzzed as well as decoding.
    static FbxIOSettings* tight = [] {
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "tight");
        settings->SetReadLimits({64, 64});
        return settings;
    }();
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "fuzz");
    // Odd sizes take the tight limits: 7 bytes do, 8 bytes pass null. Import runs only if the
    // bytes were accepted, and a failure of either lands in the branch below.
    if (importer->InitializeFromMemory(data, size, size % 2 ? tight : nullptr) && importer->Import(scene, false)) {
        int major, minor, revision;
        importer->GetFileVersion(major, minor, revision);
        Walk(scene->GetRootNode(), 0);
    } else if (importer->GetStatus().GetErrorString()[0] == '\0') {
        __builtin_trap(); // every failure must say why
    }
    importer->Destroy(false);
    // The manager outlives the input, so the importer and scene are given back on success and
    // failure alike.
    manager->Release(scene);
    return 0;
}
