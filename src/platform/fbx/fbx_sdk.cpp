/*
 * Loads FBX data into a checked scene and answers queries on its nodes and meshes. Initialize
 * gathers the bytes and hands them to Read, which parses them and builds a pending scene; Import
 * then moves that scene into an FbxScene, once per successful Initialize. Scenes, importers and
 * settings made with a manager are owned by it and end through its Release or its Destroy. Mesh
 * queries that need geometry go through Geometry, which decodes on first use, keeps the result or
 * the error, and lets go of the source file.
 */
#include "platform/fbx/fbx_sdk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fbx/fbx_document.h"

// ---- Manager and owned objects ----------------------------------------------------------------

FbxManager* FbxManager::Create()
{
    return new FbxManager();
}

// The constructor is private, so a manager comes from Create and lives on the heap. Deleting it
// also deletes every object it still owns; pointers to them must not be used afterwards, not even
// to call Destroy.
void FbxManager::Destroy()
{
    delete this;
}

// Takes ownership and returns the plain pointer, which stays valid while the list grows, until
// Release or the manager's end.
FbxObject* FbxManager::Adopt(std::unique_ptr<FbxObject> object)
{
    objects_.push_back(std::move(object));
    return objects_.back().get();
}

void FbxManager::Release(FbxObject* object)
{
    // The settings pointer does not own its object, so it is cleared before the object goes;
    // otherwise GetIOSettings would return a dangling pointer.
    if (object == ioSettings_) ioSettings_ = nullptr;
    for (auto it = objects_.begin(); it != objects_.end(); ++it) {
        if (it->get() == object) {
            // Erasing the entry deletes the object. A pointer that is not in the list falls
            // through the loop and changes nothing.
            objects_.erase(it);
            return;
        }
    }
}

FbxIOSettings* FbxIOSettings::Create(FbxManager* manager, const char* name)
{
    if (!manager) return nullptr;
    auto settings = std::make_unique<FbxIOSettings>();
    settings->SetName(name);
    return static_cast<FbxIOSettings*>(manager->Adopt(std::move(settings)));
}

FbxScene* FbxScene::Create(FbxManager* manager, const char* name)
{
    if (!manager) return nullptr;
    auto scene = std::make_unique<FbxScene>();
    scene->SetName(name);
    // Gives the new scene its empty root at once, so GetRootNode has a node to return before any
    // import.
    scene->SetContent(FbxSceneContent{});
    scene->manager_ = manager;
    return static_cast<FbxScene*>(manager->Adopt(std::move(scene)));
}

void FbxScene::Destroy(bool)
{
    if (manager_)
        manager_->Release(this); // deletes this
    else
        delete this;
}

void FbxScene::SetContent(FbxSceneContent content)
{
    // Replaces the former content, which destroys its nodes and attributes: pointers taken from
    // the scene earlier are no longer valid.
    content_ = std::move(content);
    if (!content_.root) {
        content_.root = std::make_unique<FbxNode>();
        content_.root->SetName("RootNode");
    }
}

// ---- Nodes and meshes -------------------------------------------------------------------------

int FbxNode::GetChildCount(bool recursive) const
{
    if (!recursive) return static_cast<int>(children_.size());
    // Iterative: a file may nest models deeper than the stack would like.
    int count = 0;
    // The node itself is not counted, only what lies below it. The loop ends only because the
    // child lists form a tree, which BuildFbxScene ensures by allowing one parent per node and
    // refusing cycles.
    std::vector<const FbxNode*> pending{this};
    while (!pending.empty()) {
        const FbxNode* node = pending.back();
        pending.pop_back();
        count += static_cast<int>(node->children_.size());
        pending.insert(pending.end(), node->children_.begin(), node->children_.end());
    }
    return count;
}

FbxNode* FbxNode::GetChild(int index) const
{
    return index >= 0 && index < static_cast<int>(children_.size()) ? children_[index] : nullptr;
}

FbxMesh* FbxNode::GetMesh() const
{
    // The type alone justifies the cast, so an attribute of type eMesh must really be an FbxMesh.
    return attribute_ && attribute_->GetAttributeType() == FbxNodeAttribute::eMesh ? static_cast<FbxMesh*>(attribute_)
                                                                                   : nullptr;
}

FbxVector4 FbxMesh::GetControlPointAt(int index) const
{
    const Decoded& g = Geometry();
    return index >= 0 && static_cast<std::size_t>(index) < g.controlPoints.size() ? g.controlPoints[index]
                                                                                  : FbxVector4{};
}

int FbxMesh::GetPolygonSize(int polygon) const
{
    const Decoded& g = Geometry();
    const int count = static_cast<int>(g.polygonStarts.size());
    if (polygon < 0 || polygon >= count) return -1;
    // A polygon ends where the next one starts, and the last ends with the vertex list. With
    // starts {0, 4} and 7 vertices the sizes are 4 and 3.
    const int next = polygon + 1 < count ? g.polygonStarts[polygon + 1] : static_cast<int>(g.polygonVertices.size());
    return next - g.polygonStarts[polygon];
}

// Turns a polygon and corner into a position in the flat vertex list, the number that data mapped
// by polygon vertex is indexed with. With starts {0, 4}, corner 2 of polygon 1 is position 6.
int FbxMesh::CornerIndex(int polygon, int corner) const
{
    const int size = GetPolygonSize(polygon);
    if (size < 0 || corner < 0 || corner >= size) return -1;
    return Geometry().polygonStarts[polygon] + corner;
}

int FbxMesh::GetPolygonVertex(int polygon, int corner) const
{
    const int k = CornerIndex(polygon, corner);
    return k < 0 ? -1 : Geometry().polygonVertices[k];
}

bool FbxMesh::GetPolygonVertexNormal(int polygon, int corner, FbxVector4& normal) const
{
    // Finds the normal in two steps: the mapping mode chooses an entry number, then the reference
    // mode uses it directly or looks it up in the index array.
    const int k = CornerIndex(polygon, corner);
    const Decoded& g = Geometry();
    if (k < 0 || g.normals.empty()) return false;
    const FbxGeometryElementNormal& element = *g.normals[0];
    int index;
    switch (element.GetMappingMode()) {
    case FbxLayerElement::eByControlPoint:
        // The control point number may exceed the normals present; the range check at the end
        // catches that.
        index = g.polygonVertices[k];
        break;
    case FbxLayerElement::eByPolygonVertex:
        index = k;
        break;
    case FbxLayerElement::eByPolygon:
        index = polygon;
        break;
    case FbxLayerElement::eAllSame:
        index = 0;
        break;
    default:
        return false;
    }
    // GetAt gives -1 for a position outside the index array, and the check below turns that into
    // false.
    if (element.GetReferenceMode() == FbxLayerElement::eIndexToDirect)
        index = element.GetIndexArray().GetAt(index);
    else if (element.GetReferenceMode() != FbxLayerElement::eDirect)
        return false;
    if (index < 0 || index >= element.GetDirectArray().GetCount()) return false;
    normal = element.GetDirectArray().GetAt(index);
    return true;
}

FbxGeometryElementUV* FbxMesh::GetElementUV(int index, FbxLayerElement::EType)
{
    return index >= 0 && index < GetElementUVCount() ? Geometry().uvs[index].get() : nullptr;
}

FbxGeometryElementNormal* FbxMesh::GetElementNormal(int index)
{
    return index >= 0 && index < GetElementNormalCount() ? Geometry().normals[index].get() : nullptr;
}

int FbxMesh::GetTextureUVIndex(int polygon, int corner, FbxLayerElement::EType) const
{
    const int k = CornerIndex(polygon, corner);
    const Decoded& g = Geometry();
    // Only the first UV element is consulted, and other mappings are refused because k counts
    // polygon corners.
    if (k < 0 || g.uvs.empty() || g.uvs[0]->GetMappingMode() != FbxLayerElement::eByPolygonVertex) return -1;
    switch (g.uvs[0]->GetReferenceMode()) {
    case FbxLayerElement::eDirect:
        return k;
    case FbxLayerElement::eIndexToDirect:
        // The entry is not compared with the size of the direct array. A caller that passes it to
        // GetAt there reads a zero UV when it is out of range.
        return g.uvs[0]->GetIndexArray().GetAt(k);
    default:
        return -1;
    }
}

const std::string& FbxMesh::GetDecodeError() const
{
    // Called for its effect: the error text is known only after a decode was tried.
    Geometry();
    return decodeError_;
}

// Resets the decode state along with the source, so a mesh given a new record decodes again and
// shows nothing of the old one. The record must lie inside the given file.
void FbxMesh::SetSource(std::shared_ptr<const FbxSourceFile> file, const FbxRecord* geometry, int controlPoints,
                        int polygonVertices, const FbxReadLimits& limits)
{
    file_ = std::move(file);
    geometry_ = geometry;
    declaredControlPoints_ = controlPoints;
    declaredPolygonVertices_ = polygonVertices;
    limits_ = limits;
    decoded_ = false;
    data_ = Decoded{};
    decodeError_.clear();
}

const FbxMesh::Decoded& FbxMesh::Geometry() const
{
    if (!decoded_) {
        // Set before decoding, so a failed decode is not tried again: later queries see the empty
        // geometry and the kept error.
        decoded_ = true;
        if (geometry_ && !Decode(data_, decodeError_)) {
            // Drops whatever was decoded before the failure, so callers see either the complete
            // geometry or none.
            data_ = Decoded{};
            if (decodeError_.empty()) decodeError_ = "geometry cannot be decoded";
        }
        // The file stays alive only as long as something is left to decode.
        file_.reset();
        // The record belongs to the file released just above, so the pointer must not outlive it.
        geometry_ = nullptr;
    }
    return data_;
}

// ---- Importer ---------------------------------------------------------------------------------

FbxImporter* FbxImporter::Create(FbxManager* manager, const char* name)
{
    if (!manager) return nullptr;
    auto importer = std::make_unique<FbxImporter>();
    importer->SetName(name);
    importer->manager_ = manager;
    return static_cast<FbxImporter*>(manager->Adopt(std::move(importer)));
}

void FbxImporter::Destroy(bool)
{
    if (manager_)
        manager_->Release(this); // deletes this
    else
        delete this;
}

void FbxImporter::GetFileVersion(int& major, int& minor, int& revision) const
{
    major = static_cast<int>(version_ / 1000);
    // The remainder drops the major digit: 7500 / 100 is 75, and 75 % 10 leaves 5.
    minor = static_cast<int>(version_ / 100 % 10);
    revision = static_cast<int>(version_ % 100);
}

bool FbxImporter::Initialize(const char* fileName, int, FbxIOSettings* settings)
{
    // Earlier results are cleared before any check, so after a failed call Import cannot hand over
    // the scene of a previous file.
    ready_ = false;
    pending_ = FbxSceneContent{};
    version_ = 0;
    status_.Clear();
    if (!fileName || !*fileName) {
        status_.SetCode(FbxStatus::eInvalidParameter, "No file name given");
        return false;
    }
    struct stat info {};
    if (stat(fileName, &info) != 0) {
        status_.SetCode(FbxStatus::eInvalidFile,
                        errno == ENOENT || errno == ENOTDIR
                            ? std::string("File not found: ") + fileName
                            : std::string("Cannot open ") + fileName + ": " + std::strerror(errno));
        return false;
    }
    // Tested before opening, because the size is meaningful only for a regular file and opening a
    // pipe could block.
    if (!S_ISREG(info.st_mode)) {
        status_.SetCode(FbxStatus::eInvalidFile, std::string("Not a regular file: ") + fileName);
        return false;
    }
    // Compared before the buffer is allocated, since the buffer takes its size from this number.
    if (static_cast<std::uint64_t>(info.st_size) > kFbxMaxFileBytes) {
        status_.SetCode(FbxStatus::eInvalidFile, std::string("File is too large to read: ") + fileName);
        return false;
    }
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        status_.SetCode(FbxStatus::eInvalidFile, std::string("Cannot open ") + fileName + ": " + std::strerror(errno));
        return false;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
    // An empty file skips the read, as the vector may then have no storage to point to; it goes on
    // to the parser, which gets zero bytes.
    const std::size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // Fewer bytes than stat reported also count as a failure, for instance when the file shrank in
    // between.
    if (failed || got != data.size()) {
        status_.SetCode(FbxStatus::eInvalidFile, std::string("Cannot read ") + fileName);
        return false;
    }
    auto source = std::make_shared<FbxSourceFile>();
    source->bytes = std::move(data);
    return Read(source, source->bytes.data(), source->bytes.size(), settings);
}

bool FbxImporter::InitializeFromMemory(const std::uint8_t* data, std::size_t size, FbxIOSettings* settings)
{
    auto file = std::make_shared<FbxSourceFile>();
    // Only a binary file's packed arrays point into its bytes: text is read where it lies.
    if (size >= kFbxBinaryMagic.size() && std::memcmp(data, kFbxBinaryMagic.data(), kFbxBinaryMagic.size()) == 0) {
        file->bytes.assign(data, data + size);
        // The parser must see the copy, so that packed arrays point into bytes the meshes keep
        // alive and not into the caller's buffer.
        data = file->bytes.data();
    }
    return Read(file, data, size, settings);
}

bool FbxImporter::Read(const std::shared_ptr<FbxSourceFile>& file, const std::uint8_t* data, std::size_t size,
                       FbxIOSettings* settings)
{
    ready_ = false;
    pending_ = FbxSceneContent{};
    status_.Clear();
    std::string error;
    const bool parsed = ParseFbxDocument(data, size, file->document, error, FbxArrays::Defer);
    // Stored before the result is examined, so GetFileVersion can report a version the parser
    // recorded even when the file is refused.
    version_ = file->document.version;
    if (!parsed) {
        // The status code depends on how the parser's message begins; changing that wording there
        // would turn eInvalidFileVersion into eInvalidFile.
        status_.SetCode(error.rfind("Unsupported FBX version", 0) == 0 ? FbxStatus::eInvalidFileVersion
                                                                       : FbxStatus::eInvalidFile,
                        error);
        return false;
    }
    if (!file->document.binary) file->bytes = {}; // nothing points into text
    if (!BuildFbxScene(file, settings ? settings->GetReadLimits() : FbxReadLimits{}, pending_, error)) {
        // The builder may stop halfway, so its partial scene is discarded.
        pending_ = FbxSceneContent{};
        status_.SetCode(FbxStatus::eInvalidFile, "File is corrupted: " + error);
        return false;
    }
    ready_ = true;
    return true;
}

bool FbxImporter::Import(FbxScene* scene, bool)
{
    if (!ready_) {
        status_.SetCode(FbxStatus::eFailure, "Import needs a successful Initialize first");
        return false;
    }
    if (!scene) {
        status_.SetCode(FbxStatus::eInvalidParameter, "No scene to import into");
        return false;
    }
    // The scene takes over the nodes themselves, without a copy. With ready_ cleared below, a
    // second Import fails until Initialize succeeds again.
    scene->SetContent(std::move(pending_));
    pending_ = FbxSceneContent{};
    ready_ = false;
    status_.Clear();
    return true;
}
