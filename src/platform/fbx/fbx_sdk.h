// FBX import with the calls and values of the Autodesk FBX SDK that the model importer makes,
// built on our own reader (fbx_document.h) for binary and ASCII FBX 7.x files.
//
// What it promises:
// - `FbxImporter::Initialize` reads and checks the whole file: the encoding, the version, every
//   record, and the object graph (objects by id, their connections, models and their geometry).
//   Any fault (missing file, not FBX, truncated, wrong offsets or counts, bad zlib data, unknown
//   types, cycles among the models) makes it return false, with a sentence saying what is wrong in
//   `GetStatus().GetErrorString()`. It never crashes and never allocates more than the file can
//   account for.
// - `Import` hands the checked scene to the given `FbxScene`; it fails only when `Initialize` did
//   not succeed first or the scene is null.
// - Binary arrays stay packed until a mesh query needs them: a mesh decodes its geometry on its
//   first geometry query, and only if the counts its file declares stay within the read limits
//   of the IO settings given to `Initialize`. The two counts (`GetControlPointsCount`,
//   `GetPolygonVertexCount`) come from the declarations and decode nothing, so a caller can refuse
//   a mesh before paying for it. A mesh whose geometry cannot be decoded (over the limits, or a
//   broken zlib stream) has no polygons and no control points to read; `GetDecodeError` says why.
// - Mesh queries accept any argument: out-of-range polygons, corners or array positions give -1,
//   false or a zero value, as stated beside each call. A corner may name a control point the mesh
//   does not have; its position reads as zero.
// - Objects are owned by their manager (scenes, importers, IO settings) or their scene (nodes and
//   their attributes); `Destroy` frees one early.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class FbxManager;
class FbxScene;
class FbxNode;
struct FbxSceneContent;
struct FbxRecord;
struct FbxSourceFile;

struct FbxVector2 {
    double data[2] = {0.0, 0.0};
    double& operator[](int i) { return data[i & 1]; }
    double operator[](int i) const { return data[i & 1]; }
};

struct FbxVector4 {
    double data[4] = {0.0, 0.0, 0.0, 0.0};
    double& operator[](int i) { return data[i & 3]; }
    double operator[](int i) const { return data[i & 3]; }
};

// Base of everything a manager or scene owns.
class FbxObject {
  public:
    virtual ~FbxObject() = default;
    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }

  protected:
    std::string name_;
};

class FbxStatus {
  public:
    enum EStatusCode {
        eSuccess = 0,
        eFailure,
        eInsufficientMemory,
        eInvalidParameter,
        eInvalidFile,
        eInvalidFileVersion
    };

    EStatusCode GetCode() const { return code_; }
    bool Error() const { return code_ != eSuccess; }
    // The reason of the last failure; empty after a success.
    const char* GetErrorString() const { return text_.c_str(); }
    void SetCode(EStatusCode code, const std::string& text = "")
    {
        code_ = code;
        text_ = text;
    }
    void Clear() { SetCode(eSuccess); }

  private:
    EStatusCode code_ = eSuccess;
    std::string text_;
};

// The most one mesh may decode. A mesh declaring more is never decoded; each of its normal and UV
// arrays may hold as many entries as the larger of the two.
struct FbxReadLimits {
    std::uint64_t maxControlPoints = 1u << 24;
    std::uint64_t maxPolygonVertices = 1u << 24;
};

class FbxIOSettings : public FbxObject {
  public:
    static FbxIOSettings* Create(FbxManager* manager, const char* name);
    void SetReadLimits(const FbxReadLimits& limits) { limits_ = limits; }
    const FbxReadLimits& GetReadLimits() const { return limits_; }

  private:
    FbxReadLimits limits_;
};

class FbxManager {
  public:
    static FbxManager* Create();
    // Frees the manager and everything it still owns.
    void Destroy();

    void SetIOSettings(FbxIOSettings* settings) { ioSettings_ = settings; }
    FbxIOSettings* GetIOSettings() const { return ioSettings_; }

    // Ownership of created objects.
    FbxObject* Adopt(std::unique_ptr<FbxObject> object);
    void Release(FbxObject* object);
    std::size_t ObjectCount() const { return objects_.size(); }

  private:
    FbxManager() = default;
    std::vector<std::unique_ptr<FbxObject>> objects_;
    FbxIOSettings* ioSettings_ = nullptr;
};

// ---- Layer elements ---------------------------------------------------------------------------

class FbxLayerElement {
  public:
    enum EType {
        eUnknown = 0,
        eNormal,
        eBiNormal,
        eTangent,
        eMaterial,
        ePolygonGroup,
        eUV,
        eVertexColor,
        eSmoothing,
        eVertexCrease,
        eEdgeCrease,
        eHole,
        eUserData,
        eVisibility,
        eTextureDiffuse
    };
    enum EMappingMode { eNone = 0, eByControlPoint, eByPolygonVertex, eByPolygon, eByEdge, eAllSame };
    enum EReferenceMode { eDirect = 0, eIndex, eIndexToDirect };

    EMappingMode GetMappingMode() const { return mapping_; }
    EReferenceMode GetReferenceMode() const { return reference_; }
    void SetMappingMode(EMappingMode mode) { mapping_ = mode; }
    void SetReferenceMode(EReferenceMode mode) { reference_ = mode; }

  private:
    EMappingMode mapping_ = eNone;
    EReferenceMode reference_ = eDirect;
};

template <typename T> class FbxLayerElementArrayTemplate {
  public:
    int GetCount() const { return static_cast<int>(items_.size()); }
    // Out of range gives `T`'s value for a missing entry: -1 for indices, zero for vectors.
    T GetAt(int index) const { return index >= 0 && index < GetCount() ? items_[index] : Missing(); }
    std::vector<T>& Items() { return items_; }

  private:
    static T Missing()
    {
        if constexpr (std::is_same_v<T, int>)
            return -1;
        else
            return T{};
    }
    std::vector<T> items_;
};

template <typename T> class FbxLayerElementTemplate : public FbxLayerElement {
  public:
    FbxLayerElementArrayTemplate<T>& GetDirectArray() { return direct_; }
    FbxLayerElementArrayTemplate<int>& GetIndexArray() { return index_; }
    const FbxLayerElementArrayTemplate<T>& GetDirectArray() const { return direct_; }
    const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return index_; }

  private:
    FbxLayerElementArrayTemplate<T> direct_;
    FbxLayerElementArrayTemplate<int> index_;
};

using FbxGeometryElementUV = FbxLayerElementTemplate<FbxVector2>;
using FbxGeometryElementNormal = FbxLayerElementTemplate<FbxVector4>;

// ---- Scene graph ------------------------------------------------------------------------------

class FbxNodeAttribute : public FbxObject {
  public:
    enum EType {
        eUnknown = 0,
        eNull,
        eMarker,
        eSkeleton,
        eMesh,
        eNurbs,
        ePatch,
        eCamera,
        eCameraStereo,
        eCameraSwitcher,
        eLight,
        eOpticalReference,
        eOpticalMarker,
        eNurbsCurve,
        eTrimNurbsSurface,
        eBoundary,
        eNurbsSurface,
        eShape,
        eLODGroup,
        eSubDiv,
        eCachedEffect,
        eLine
    };

    explicit FbxNodeAttribute(EType type = eUnknown) : type_(type) {}
    virtual EType GetAttributeType() const { return type_; }

  private:
    EType type_;
};

class FbxMesh : public FbxNodeAttribute {
  public:
    FbxMesh() : FbxNodeAttribute(eMesh) {}

    // As the file declares it, whether or not the geometry can be decoded.
    int GetControlPointsCount() const { return declaredControlPoints_; }
    // (0, 0, 0, 0) for a control point that does not exist.
    FbxVector4 GetControlPointAt(int index) const;
    // Length of the polygon-vertex index array, as the file declares it.
    int GetPolygonVertexCount() const { return declaredPolygonVertices_; }
    int GetPolygonCount() const { return static_cast<int>(Geometry().polygonStarts.size()); }
    // -1 for a polygon that does not exist.
    int GetPolygonSize(int polygon) const;
    // The control point of a polygon's corner; -1 when the polygon or corner does not exist.
    int GetPolygonVertex(int polygon, int corner) const;
    // The corner's normal from the first normal element (by control point or by polygon vertex,
    // direct or through its index array). False, normal untouched, when there is none to read.
    bool GetPolygonVertexNormal(int polygon, int corner, FbxVector4& normal) const;
    int GetElementUVCount() const { return static_cast<int>(Geometry().uvs.size()); }
    int GetElementNormalCount() const { return static_cast<int>(Geometry().normals.size()); }
    // The index-th UV element (any type is accepted as the second argument); null when absent.
    FbxGeometryElementUV* GetElementUV(int index = 0, FbxLayerElement::EType type = FbxLayerElement::eUnknown);
    FbxGeometryElementNormal* GetElementNormal(int index = 0);
    // For the first UV element mapped by polygon vertex: the index into its direct array of this
    // corner (Direct: the corner's place in the index list; IndexToDirect: its index-array entry).
    // -1 when there is no such element, it is mapped otherwise, or the corner does not exist.
    int GetTextureUVIndex(int polygon, int corner,
                          FbxLayerElement::EType type = FbxLayerElement::eTextureDiffuse) const;
    // Empty until a decode failed; then why the geometry could not be read. Decodes if needed.
    const std::string& GetDecodeError() const;

    // Set by the reader: the checked geometry record, the file that holds it, the declared counts.
    void SetSource(std::shared_ptr<const FbxSourceFile> file, const FbxRecord* geometry, int controlPoints,
                   int polygonVertices, const FbxReadLimits& limits);

  private:
    struct Decoded {
        std::vector<FbxVector4> controlPoints;
        std::vector<int> polygonVertices; // control-point numbers, end markers decoded
        std::vector<int> polygonStarts;   // first corner of each polygon in polygonVertices
        std::vector<std::unique_ptr<FbxGeometryElementNormal>> normals;
        std::vector<std::unique_ptr<FbxGeometryElementUV>> uvs;
    };
    // The geometry, decoded on first use (not thread-safe, like every query here).
    const Decoded& Geometry() const;
    bool Decode(Decoded& out, std::string& error) const;
    int CornerIndex(int polygon, int corner) const;

    // Dropped once decoded: the meshes of a file share it until each has read what it needs.
    mutable std::shared_ptr<const FbxSourceFile> file_;
    mutable const FbxRecord* geometry_ = nullptr;
    int declaredControlPoints_ = 0;
    int declaredPolygonVertices_ = 0;
    FbxReadLimits limits_;
    mutable bool decoded_ = false;
    mutable Decoded data_;
    mutable std::string decodeError_;
};

class FbxNode : public FbxObject {
  public:
    // Direct children only unless recursive, which counts the whole subtree.
    int GetChildCount(bool recursive = false) const;
    // Null for an index out of range.
    FbxNode* GetChild(int index) const;
    FbxNode* GetParent() const { return parent_; }
    FbxNodeAttribute* GetNodeAttribute() const { return attribute_; }
    FbxMesh* GetMesh() const;

    // Filled by the reader; the scene owns the children and the attribute.
    FbxNode* parent_ = nullptr;
    std::vector<FbxNode*> children_;
    FbxNodeAttribute* attribute_ = nullptr;
};

// What a file holds once read: the root and every node and attribute below it.
struct FbxSceneContent {
    std::unique_ptr<FbxNode> root;
    std::vector<std::unique_ptr<FbxNode>> nodes;
    std::vector<std::unique_ptr<FbxNodeAttribute>> attributes;
};

class FbxScene : public FbxObject {
  public:
    static FbxScene* Create(FbxManager* manager, const char* name);
    // Always present: an empty scene has a root without children.
    FbxNode* GetRootNode() const { return content_.root.get(); }
    void SetContent(FbxSceneContent content);
    // Frees the scene with its nodes, attributes and the file they were read from. Not usable afterwards.
    void Destroy(bool recursive = false);

    FbxManager* manager_ = nullptr;

  private:
    FbxSceneContent content_;
};

class FbxImporter : public FbxObject {
  public:
    static FbxImporter* Create(FbxManager* manager, const char* name);
    // fileFormat -1 detects the encoding from the file; the settings are accepted and not needed.
    // Read limits come from the settings (defaults without).
    bool Initialize(const char* fileName, int fileFormat = -1, FbxIOSettings* settings = nullptr);
    // Memory instead of a file (tests and fuzzing); a binary file's bytes are copied.
    bool InitializeFromMemory(const std::uint8_t* data, std::size_t size, FbxIOSettings* settings = nullptr);
    bool Import(FbxScene* scene, bool nonBlocking = false);
    FbxStatus& GetStatus() { return status_; }
    // 7400 gives 7, 4, 0. All zero before a file header was read.
    void GetFileVersion(int& major, int& minor, int& revision) const;
    // Frees the importer (and, with the manager, its ownership record). Not usable afterwards.
    void Destroy(bool recursive = false);

    FbxManager* manager_ = nullptr;

  private:
    FbxStatus status_;
    std::uint32_t version_ = 0;
    bool ready_ = false;
    FbxSceneContent pending_;

    bool Read(const std::shared_ptr<FbxSourceFile>& file, const std::uint8_t* data, std::size_t size,
              FbxIOSettings* settings);
};

// Builds the scene of a parsed file: objects by id, connections from child to parent (root 0),
// models as nodes, geometry and node attributes as their attributes; meshes decode from the file
// later, within the limits. False with a message for an inconsistent graph (cycles, geometry whose
// declared arrays do not fit together).
bool BuildFbxScene(const std::shared_ptr<const FbxSourceFile>& file, const FbxReadLimits& limits,
                   FbxSceneContent& content, std::string& error);
