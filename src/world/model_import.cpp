/*
 * Loads the first mesh of an FBX file into a Mesh the renderer can draw. InitializeModelImport
 * must run first, because LoadModel works with the shared manager and importer it creates.
 * LoadModel then imports the file into a temporary scene, collects the scene's meshes, copies the
 * first one out and checks it against the drawing limits. The target mesh is changed only after
 * those checks pass, so a refused file leaves the earlier model in place.
 */
#include "world/model_import.h"

#include <algorithm>

#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/primitives.h"

FbxManager* fbxManager = nullptr;
FbxImporter* fbxImporter = nullptr;

namespace {

// File names and SDK texts are 8-bit: each byte becomes one wide character.
std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9, not a
    // sign-extended value where char is signed.
    for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Drawing it would fail every frame: keep the mesh as it was and say why once.
bool TooLargeToDraw(const std::string& fileName, std::size_t positions, std::size_t indices)
{
    // Both limits are inclusive: a model exactly at them still loads.
    if (positions <= kMaxModelPositions && indices <= kMaxModelIndices) return false;
    WriteLog(L"Model '" + Widen(fileName) + L"' is too large to draw: " + std::to_wstring(positions) +
                 L" positions and " + std::to_wstring(indices) + L" indices (at most " +
                 std::to_wstring(kMaxModelPositions) + L" and " + std::to_wstring(kMaxModelIndices) +
                 L"); not loaded\n",
             3, true);
    return true;
}

// What keeps a decoded mesh from being drawn as made (the renderer draws triangle lists of its
// control points), or empty.
std::wstring WhyNotDrawable(FbxMesh* mesh)
{
    // Stops at the first problem found, so the log names one reason even if many polygons are
    // affected. Polygon numbers in the text count from 1.
    const int controlPoints = mesh->GetControlPointsCount();
    for (int i = 0; i < mesh->GetPolygonCount(); ++i) {
        const int corners = mesh->GetPolygonSize(i);
        if (corners != 3)
            return L"is not made of triangles (export it triangulated): polygon " + std::to_wstring(i + 1) + L" has " +
                   std::to_wstring(corners) + (corners == 1 ? L" corner" : L" corners");
        for (int j = 0; j < corners; ++j) {
            const int point = mesh->GetPolygonVertex(i, j);
            if (point < 0 || point >= controlPoints)
                return L"has a triangle whose corner uses control point " + std::to_wstring(point) +
                       L", though it has " + std::to_wstring(controlPoints) + L" control points";
            // ExtractMesh sizes its lists by corner count, not by control points. With 8 control
            // points but only 2 triangles (6 corners), point 7 passes the check above yet has no
            // slot, and is reported here.
            if (point >= mesh->GetPolygonVertexCount())
                return L"has a triangle whose corner uses control point " + std::to_wstring(point) +
                       L", though it has " + std::to_wstring(mesh->GetPolygonVertexCount()) + L" corners";
        }
    }
    return {};
}

} // namespace

std::int32_t InitializeModelImport()
{
    fbxManager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(fbxManager, "IOSRoot");
    // The reader decodes no mesh larger than the renderer can draw.
    settings->SetReadLimits({kMaxModelPositions, kMaxModelIndices});
    // ImportScene hands these settings to the importer through the manager, so the limits apply to
    // each model loaded later.
    fbxManager->SetIOSettings(settings);
    fbxImporter = FbxImporter::Create(fbxManager, "");
    return 0;
}

std::string ModelPath(const std::string& fileName)
{
    // Relative to the working directory. An empty name would still give the folder's path, which
    // is why ImportScene tests the name and not the path.
    return "./Models/" + fileName;
}

bool ImportScene(FbxManager* manager, FbxImporter* importer, FbxScene* scene, const std::string& fileName)
{
    const std::string path = ModelPath(fileName);
    if (fileName.empty()) {
        WriteLog(L"Could not open FBX scene from null path!\n", 3, true);
        return false;
    }
    if (!manager || !importer) {
        // Only reachable when a model is loaded before the model-import stage ran.
        WriteLog(L"Call to FbxImporter::Initialize() failed! error: model import is not initialized\n", 3, true);
        return false;
    }
    // The -1 lets the SDK detect the file format itself.
    if (!importer->Initialize(path.c_str(), -1, manager->GetIOSettings())) {
        LogUnopenedFile(path, true);
        WriteLog(L"Call to FbxImporter::Initialize() failed! error: " + Widen(importer->GetStatus().GetErrorString()) +
                     L"\n",
                 3, true);
        return false;
    }
    // False makes the import blocking, so the scene is filled before the caller looks at it.
    importer->Import(scene, false);
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    WriteLog(L"Loaded FBX scene from file '" + Widen(fileName) + L"' (FBX v" + std::to_wstring(major) + L"." +
                 std::to_wstring(minor) + L"." + std::to_wstring(revision) + L")\n",
             5, true);
    return true;
}

// Looks only at the root's direct children, in file order; a mesh nested deeper is not found. The
// pointers belong to the scene and die with it.
std::vector<FbxMesh*> CollectMeshes(FbxScene* scene)
{
    std::vector<FbxMesh*> meshes;
    FbxNode* root = scene ? scene->GetRootNode() : nullptr;
    if (!root) return meshes;
    for (int i = 0; i < root->GetChildCount(false); ++i) {
        FbxNode* child = root->GetChild(i);
        FbxNodeAttribute* attribute = child->GetNodeAttribute();
        // Plain grouping nodes have no attribute, hence the null test before the type is read.
        if (attribute && attribute->GetAttributeType() == FbxNodeAttribute::eMesh)
            meshes.push_back(static_cast<FbxMesh*>(attribute));
    }
    return meshes;
}

std::optional<Mesh> ExtractMesh(FbxMesh* m)
{
    if (!m) return std::nullopt;
    Mesh result;
    const int n = m->GetPolygonVertexCount();
    // Declared corners but no polygons: the geometry could not be decoded.
    if (n > 0 && m->GetPolygonCount() == 0) return std::nullopt;
    // The corner count is only a first size, cut down after the loop. A cube of 12 triangles
    // starts with 36 entries, though its corners use points 0 to 7.
    result.positions.assign(static_cast<std::size_t>(std::max(n, 0)), Float3{0, 0, 0});
    result.normals.assign(result.positions.size(), Float3{0, 0, 0});
    result.texCoords.assign(result.positions.size(), Float2{0, 0});
    bool hasNormals = false;
    bool hasTexCoords = false;
    int highest = 0;

    FbxGeometryElementUV* uvs = m->GetElementUV(0);
    for (int i = 0; i < m->GetPolygonCount(); ++i) {
        for (int j = 0; j < m->GetPolygonSize(i); ++j) {
            const int cp = m->GetPolygonVertex(i, j);
            const FbxVector4 position = m->GetControlPointAt(cp);
            FbxVector4 normal;
            if (m->GetPolygonVertexNormal(i, j, normal)) hasNormals = true;
            // Stays -1 when there is no UV layer or its mapping is not handled; the corner then
            // gets (0, 0).
            int uvIndex = -1;
            if (uvs) {
                const auto reference = uvs->GetReferenceMode();
                switch (uvs->GetMappingMode()) {
                case FbxLayerElement::eByControlPoint:
                    // Direct mode stores one UV per control point; index mode adds a table leading
                    // from the point to its UV.
                    if (reference == FbxLayerElement::eDirect)
                        uvIndex = cp;
                    else if (reference == FbxLayerElement::eIndexToDirect)
                        uvIndex = uvs->GetIndexArray().GetAt(cp);
                    break;
                case FbxLayerElement::eByPolygonVertex:
                    if (reference == FbxLayerElement::eDirect || reference == FbxLayerElement::eIndexToDirect)
                        uvIndex = m->GetTextureUVIndex(i, j, FbxLayerElement::eTextureDiffuse);
                    break;
                default:
                    break;
                }
            }
            FbxVector2 uv;
            if (uvIndex != -1) {
                hasTexCoords = true;
                uv = uvs->GetDirectArray().GetAt(uvIndex);
            }
            // One index outside the lists rejects the whole mesh, so no partly filled result is
            // returned.
            if (cp < 0 || cp >= n) return std::nullopt;
            // Corners sharing a control point write the same slot, so the last one decides its
            // normal and UV: a hard edge or a texture seam is not kept.
            result.positions[cp] = {static_cast<float>(position[0]), static_cast<float>(position[1]),
                                    static_cast<float>(position[2])};
            result.normals[cp] = {static_cast<float>(normal[0]), static_cast<float>(normal[1]),
                                  static_cast<float>(normal[2])};
            result.texCoords[cp] = {static_cast<float>(uv[0]), static_cast<float>(uv[1])};
            highest = std::max(highest, cp);
            result.indices.push_back(static_cast<std::uint32_t>(cp));
        }
    }

    // Cut only: a mesh without corners keeps its (empty) lists. Erasing the tail rather than resizing
    // spares GCC 12 at -O3 a false -Warray-bounds on the growing path resize also holds.
    const auto keep =
        static_cast<std::ptrdiff_t>(std::min(result.positions.size(), static_cast<std::size_t>(highest) + 1));
    // For the cube, highest is 7 and 8 entries remain. Unused points below the highest keep their
    // zeroed slots, so the indices need no renumbering.
    result.positions.erase(result.positions.begin() + keep, result.positions.end());
    // Normals and UVs end up either as long as the positions or empty, and empty means the file
    // had none.
    if (hasNormals)
        result.normals.erase(result.normals.begin() + keep, result.normals.end());
    else
        result.normals.clear();
    if (hasTexCoords)
        result.texCoords.erase(result.texCoords.begin() + keep, result.texCoords.end());
    else
        result.texCoords.clear();

    // Reverses each triangle's winding: (0, 1, 2) becomes (2, 1, 0). One or two leftover indices
    // are not touched.
    for (std::size_t k = 0; k + 3 <= result.indices.size(); k += 3) std::swap(result.indices[k], result.indices[k + 2]);
    // Mirrors the texture horizontally: u = 0.25 becomes 0.75.
    for (Float2& uv : result.texCoords) uv.x = 1.0f - uv.x;
    return result;
}

namespace {

// The scene holds the whole file read: once the mesh is copied out (or refused) it is freed.
struct SceneRelease {
    FbxScene* scene;
    ~SceneRelease()
    {
        if (scene) scene->Destroy();
    }
};

} // namespace

void LoadModel(Mesh& mesh, const std::string& fileName)
{
    FbxScene* scene = FbxScene::Create(fbxManager, "myScene");
    // Declared before the first early return, so every way out of the function destroys the scene.
    // The collected mesh pointers are valid only until then.
    const SceneRelease release{scene};
    if (!ImportScene(fbxManager, fbxImporter, scene, fileName)) return;
    const std::vector<FbxMesh*> meshes = CollectMeshes(scene);
    if (meshes.empty()) return;
    // Refused on the counts the file declares, before any of its arrays is decoded.
    FbxMesh* first = meshes.front();
    if (TooLargeToDraw(fileName, static_cast<std::size_t>(first->GetControlPointsCount()),
                       static_cast<std::size_t>(first->GetPolygonVertexCount())))
        return;
    std::optional<Mesh> extracted = ExtractMesh(first);
    // A decoding error is logged in the reader's own words, ahead of any complaint about the shape
    // of the polygons.
    if (!extracted && !first->GetDecodeError().empty()) {
        WriteLog(L"Model '" + Widen(fileName) + L"' could not be read: " + Widen(first->GetDecodeError()) +
                     L"; not loaded\n",
                 3, true);
        return;
    }
    // Such meshes load as they always did; the log names the model and what keeps it from being drawn.
    const std::wstring why = WhyNotDrawable(first);
    if (!extracted) {
        WriteLog(L"Model '" + Widen(fileName) + L"' " + (why.empty() ? L"has a corner outside its mesh" : why) +
                     L"; not loaded\n",
                 3, true);
        return;
    }
    if (!why.empty()) WriteLog(L"Model '" + Widen(fileName) + L"' " + why + L"; it is not drawn as made\n", 3, true);
    // The first check used the counts the file declares; this one measures the lists that were
    // really built.
    if (TooLargeToDraw(fileName, extracted->positions.size(), extracted->indices.size())) return;
    // Nothing returns early from here on, so the lists are replaced together and never mix two
    // models.
    mesh.indices = std::move(extracted->indices);
    mesh.positions = std::move(extracted->positions);
    mesh.normals = std::move(extracted->normals);
    mesh.texCoords = std::move(extracted->texCoords);
    mesh.colors = std::move(extracted->colors);
    ReleaseMeshArrays(mesh);
    CreateMeshBuffers(mesh); // sized to this model and filled once
}
