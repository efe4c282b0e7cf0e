// The scene built from a read document: each mesh checked against its declarations before anything is
// decoded, its geometry decoded when first asked for.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_sdk.h"

// ---- Scene building ---------------------------------------------------------------------------

namespace {

// "Name\0\1Class" in binary files, "Class::Name" in ASCII files: the name part.
std::string ObjectName(const FbxRecord& record)
{
    // With no string in second place the object has an empty name; it is not rejected for that.
    if (record.values.size() < 2 || record.values[1].type != 'S') return "";
    const std::string& full = record.values[1].text;
    // The length of 2 is given because a view built from the bare literal would end at its leading
    // NUL. That empty separator would match at position 0 and make each name empty.
    // "Cube\0\1Model" splits at 4 and gives "Cube".
    const std::size_t binarySeparator = full.find(std::string_view("\0\1", 2));
    if (binarySeparator != std::string::npos) return full.substr(0, binarySeparator);
    const std::size_t asciiSeparator = full.find("::");
    // The leading separator counts, so a name may itself contain colons: "Model::a::b" splits at
    // 5, the name starts at 7, and "a::b" is returned.
    if (asciiSeparator != std::string::npos) return full.substr(asciiSeparator + 2);
    return full;
}

// The third value of an object record. BuildFbxScene uses it to tell meshes from other geometry,
// and AttributeTypeOf maps it to a type.
std::string SubClass(const FbxRecord& record)
{
    return record.values.size() >= 3 && record.values[2].type == 'S' ? record.values[2].text : "";
}

// Null covers a missing record, a record without values and a value that is not an array, so
// callers treat all three as absent. The result belongs to the document and may still be packed:
// its size can be read at once, its elements only after Unpack.
const FbxValue* ArrayOf(const FbxRecord& owner, std::string_view name)
{
    const FbxRecord* record = owner.Find(name);
    if (!record || record->values.empty() || !record->values[0].IsArray()) return nullptr;
    return &record->values[0];
}

// Missing text reads as "", which MappingOf turns into eNone and ReferenceOf into eIndex, so the
// normal and UV lookups find nothing in such a layer.
std::string TextOf(const FbxRecord& owner, std::string_view name)
{
    const FbxRecord* record = owner.Find(name);
    return record && !record->values.empty() && record->values[0].type == 'S' ? record->values[0].text : "";
}

// Coordinates may be stored as whole numbers, in which case only the integers are filled. There is
// no range check: the array must be decoded and i below its size.
double RealAt(const FbxValue& array, std::size_t i)
{
    return array.reals.empty() ? static_cast<double>(array.integers[i]) : array.reals[i];
}

// Text that is not recognised gives eNone. The layer is still decoded and kept, but lookups by
// corner refuse it.
FbxLayerElement::EMappingMode MappingOf(const std::string& text)
{
    if (text == "ByControlPoint" || text == "ByVertice" || text == "ByVertex") return FbxLayerElement::eByControlPoint;
    if (text == "ByPolygonVertex") return FbxLayerElement::eByPolygonVertex;
    if (text == "ByPolygon") return FbxLayerElement::eByPolygon;
    if (text == "ByEdge") return FbxLayerElement::eByEdge;
    if (text == "AllSame") return FbxLayerElement::eAllSame;
    return FbxLayerElement::eNone;
}

FbxLayerElement::EReferenceMode ReferenceOf(const std::string& text)
{
    if (text == "Direct") return FbxLayerElement::eDirect;
    // Older files say "Index" for what became IndexToDirect.
    if (text == "IndexToDirect" || text == "Index") return FbxLayerElement::eIndexToDirect;
    return FbxLayerElement::eIndex; // unknown: read by nothing
}

// What a mesh needs of its file: every check that the declarations allow, before any decoding.
bool IsIndexArray(const FbxValue* array)
{
    // An absent array is fine because indices are optional, and an empty one has no elements whose
    // type could matter. Real numbers must be caught here, since ReadIndices looks only at the
    // integers and would find none.
    return !array || !array->HoldsReals() || array->ArraySize() == 0;
}

// Works on declared sizes alone, so packed arrays need no decoding. The width is the count of
// numbers per entry: 7 UV numbers with width 2 leave 1 over and are refused.
bool CheckLayer(const FbxRecord& record, const char* directName, const char* indexName, std::size_t width,
                const std::string& mesh, std::string& error)
{
    if (const FbxValue* direct = ArrayOf(record, directName); direct && direct->ArraySize() % width != 0) {
        error = "geometry '" + mesh + "': " + directName + " holds " + std::to_string(direct->ArraySize()) +
                " numbers, not a multiple of " + std::to_string(width);
        return false;
    }
    if (!IsIndexArray(ArrayOf(record, indexName))) {
        error = "geometry '" + mesh + "': " + indexName + " holds real numbers, not indices";
        return false;
    }
    return true;
}

// Fills the two counts that the mesh reports without decoding. An absent array leaves its count at
// 0 and is no error, so a mesh without points or polygons passes.
bool CheckMesh(const FbxRecord& record, const std::string& name, int& controlPoints, int& polygonVertices,
               std::string& error)
{
    constexpr std::size_t kMaxInt = std::numeric_limits<int>::max();
    controlPoints = 0;
    polygonVertices = 0;
    if (const FbxValue* vertices = ArrayOf(record, "Vertices")) {
        const std::size_t count = vertices->ArraySize();
        if (count % 3 != 0) {
            error =
                "geometry '" + name + "': Vertices holds " + std::to_string(count) + " numbers, not a multiple of 3";
            return false;
        }
        // FbxMesh keeps its counts as int, so the size must be tested before the cast below
        // narrows it.
        if (count / 3 > kMaxInt) {
            error = "geometry '" + name + "' has too many control points";
            return false;
        }
        controlPoints = static_cast<int>(count / 3);
    }
    if (const FbxValue* polygons = ArrayOf(record, "PolygonVertexIndex")) {
        if (!IsIndexArray(polygons)) {
            error = "geometry '" + name + "': PolygonVertexIndex holds real numbers, not indices";
            return false;
        }
        if (polygons->ArraySize() > kMaxInt) {
            error = "geometry '" + name + "' has too many polygon vertices";
            return false;
        }
        polygonVertices = static_cast<int>(polygons->ArraySize());
    }
    // The layer and array names here must match those that Decode reads; a layer decoded there but
    // not checked here would reach ReadLayer with an unverified size.
    for (const FbxRecord& child : record.children) {
        if (child.name == "LayerElementNormal" && !CheckLayer(child, "Normals", "NormalsIndex", 3, name, error))
            return false;
        if (child.name == "LayerElementUV" && !CheckLayer(child, "UV", "UVIndex", 2, name, error)) return false;
    }
    return true;
}

// The array decoded (the value itself when it was never packed), or null with a reason when it
// declares more than `most` elements or its bytes do not decode. Nothing is decoded past the limit.
const FbxValue* Unpack(const FbxValue* array, std::uint64_t most, FbxValue& scratch, const std::string& what,
                       std::string& error)
{
    // The declared size is compared first, so an oversized array costs neither time nor memory. A
    // size equal to the limit passes.
    if (array->ArraySize() > most) {
        error = what + " holds " + std::to_string(array->ArraySize()) + " values, more than the " +
                std::to_string(most) + " this mesh may decode";
        return nullptr;
    }
    // The result points either into the document or at scratch, so it holds only until scratch is
    // used for another array.
    if (!array->IsPacked()) return array;
    if (!DecodeFbxArray(*array, scratch, error)) {
        error = what + ": " + error;
        return nullptr;
    }
    return &scratch;
}

// Index arrays as ints: entries that do not fit read as missing (-1).
void ReadIndices(const FbxValue& array, std::vector<int>& out)
{
    // Unusable entries are replaced, not removed, because an entry's position says which corner or
    // point it belongs to. {5, -2, 3000000000} becomes {5, -1, -1}.
    out.resize(array.integers.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t v = array.integers[i];
        out[i] = v >= -1 && v <= std::numeric_limits<int>::max() ? static_cast<int>(v) : -1;
    }
}

// Decodes one layer record into a new element. Width is the count of numbers per entry, and out is
// set only when both arrays were read, so a failure leaves it as it was.
template <typename Element, int Width>
bool ReadLayer(const FbxRecord& record, const char* directName, const char* indexName, std::uint64_t most,
               const std::string& mesh, std::unique_ptr<Element>& out, std::string& error)
{
    auto element = std::make_unique<Element>();
    element->SetMappingMode(MappingOf(TextOf(record, "MappingInformationType")));
    element->SetReferenceMode(ReferenceOf(TextOf(record, "ReferenceInformationType")));
    FbxValue scratch;
    if (const FbxValue* packed = ArrayOf(record, directName)) {
        // The limit counts entries while the array counts numbers, hence the product: 16 entries
        // of width 2 allow 32 numbers.
        const FbxValue* direct = Unpack(packed, most * Width, scratch, "geometry '" + mesh + "': " + directName, error);
        if (!direct) return false;
        auto& items = element->GetDirectArray().Items();
        items.resize(direct->ArraySize() / Width);
        // Normals fill three of the four components; the last keeps its initial zero.
        for (std::size_t i = 0; i < items.size(); ++i)
            for (int c = 0; c < Width; ++c) items[i][c] = RealAt(*direct, i * Width + c);
    }
    if (const FbxValue* packed = ArrayOf(record, indexName)) {
        // Scratch can be reused here because the direct values have already been copied into the
        // element.
        const FbxValue* index = Unpack(packed, most, scratch, "geometry '" + mesh + "': " + indexName, error);
        if (!index) return false;
        ReadIndices(*index, element->GetIndexArray().Items());
    }
    out = std::move(element);
    return true;
}

// This mapping has no way to return eMesh. FbxNode::GetMesh relies on that: it casts to FbxMesh by
// type alone, so only real FbxMesh objects may carry that type.
FbxNodeAttribute::EType AttributeTypeOf(const std::string& subClass)
{
    if (subClass == "Null") return FbxNodeAttribute::eNull;
    if (subClass == "LimbNode" || subClass == "Limb" || subClass == "Root") return FbxNodeAttribute::eSkeleton;
    if (subClass == "Camera") return FbxNodeAttribute::eCamera;
    if (subClass == "Light") return FbxNodeAttribute::eLight;
    if (subClass == "Shape") return FbxNodeAttribute::eShape;
    if (subClass == "NurbsCurve") return FbxNodeAttribute::eNurbsCurve;
    if (subClass == "Line") return FbxNodeAttribute::eLine;
    return FbxNodeAttribute::eUnknown;
}

} // namespace

// Runs at most once per SetSource, called by Geometry. On failure out may be partly filled;
// Geometry then discards it, so nothing is undone here.
bool FbxMesh::Decode(Decoded& out, std::string& error) const
{
    const FbxRecord& record = *geometry_;
    const std::string name = GetName();
    // Both counts are tested before either array is touched, so a mesh with few points but too
    // many corners does not decode its points in vain.
    if (static_cast<std::uint64_t>(declaredControlPoints_) > limits_.maxControlPoints ||
        static_cast<std::uint64_t>(declaredPolygonVertices_) > limits_.maxPolygonVertices) {
        error = "geometry '" + name + "' has " + std::to_string(declaredControlPoints_) + " control points and " +
                std::to_string(declaredPolygonVertices_) + " polygon vertices, more than the " +
                std::to_string(limits_.maxControlPoints) + " and " + std::to_string(limits_.maxPolygonVertices) +
                " a mesh may decode";
        return false;
    }
    FbxValue scratch;
    if (const FbxValue* packed = ArrayOf(record, "Vertices")) {
        const FbxValue* vertices =
            Unpack(packed, limits_.maxControlPoints * 3, scratch, "geometry '" + name + "': Vertices", error);
        if (!vertices) return false;
        out.controlPoints.resize(vertices->ArraySize() / 3);
        // Each point takes three numbers and its fourth component stays zero. With 6 numbers,
        // point 1 is read from positions 3 to 5.
        for (std::size_t i = 0; i < out.controlPoints.size(); ++i)
            for (int c = 0; c < 3; ++c) out.controlPoints[i][c] = RealAt(*vertices, i * 3 + c);
    }
    if (const FbxValue* packed = ArrayOf(record, "PolygonVertexIndex")) {
        const FbxValue* polygons =
            Unpack(packed, limits_.maxPolygonVertices, scratch, "geometry '" + name + "': PolygonVertexIndex", error);
        if (!polygons) return false;
        const std::size_t count = polygons->integers.size();
        out.polygonVertices.resize(count);
        // True while the current polygon still waits for its end marker. {0, 1, 2, -4, 4, 5, -7}
        // gives the vertices {0, 1, 2, 3, 4, 5, 6} and the starts {0, 4}: a polygon of four
        // corners, then one of three.
        bool open = false;
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t v = polygons->integers[i];
            const bool last = v < 0;
            // One is added before negating so that even the smallest 64-bit value can be negated
            // without overflow: -4 becomes 3.
            if (last) v = -(v + 1); // the end marker is the bitwise complement of the index
            // A start is recorded only when an entry follows, so each polygon has at least one
            // corner.
            if (!open) out.polygonStarts.push_back(static_cast<int>(i));
            open = !last;
            // A corner past the control points is kept: what to make of it is the caller's choice.
            out.polygonVertices[i] = static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
        }
        // A list that does not close its last polygon still makes one: keep it.
    }
    // A layer may be laid out by control point or by polygon vertex, so the larger limit has to
    // serve for both.
    const std::uint64_t layerEntries = std::max(limits_.maxControlPoints, limits_.maxPolygonVertices);
    // Elements keep the order of the file. That matters because the corner queries consult only
    // element 0 of each kind.
    for (const FbxRecord& child : record.children) {
        if (child.name == "LayerElementNormal") {
            std::unique_ptr<FbxGeometryElementNormal> element;
            if (!ReadLayer<FbxGeometryElementNormal, 3>(child, "Normals", "NormalsIndex", layerEntries, name, element,
                                                        error))
                return false;
            out.normals.push_back(std::move(element));
        } else if (child.name == "LayerElementUV") {
            std::unique_ptr<FbxGeometryElementUV> element;
            if (!ReadLayer<FbxGeometryElementUV, 2>(child, "UV", "UVIndex", layerEntries, name, element, error))
                return false;
            out.uvs.push_back(std::move(element));
        }
    }
    return true;
}

// Works in three passes: create the objects, link them, then look for cycles. Objects must all
// exist before the links are read, since a link names them by id. On failure content may be left
// half built, and the caller must discard it.
bool BuildFbxScene(const std::shared_ptr<const FbxSourceFile>& file, const FbxReadLimits& limits,
                   FbxSceneContent& content, std::string& error)
{
    const FbxDocument& document = file->document;
    content = FbxSceneContent{};
    content.root = std::make_unique<FbxNode>();
    content.root->SetName("RootNode");

    std::unordered_map<std::int64_t, FbxNode*> models;
    std::unordered_map<std::int64_t, FbxNodeAttribute*> attributes;
    if (const FbxRecord* objects = document.root.Find("Objects")) {
        for (const FbxRecord& object : objects->children) {
            // Without a numeric id no connection could name the object, so it is skipped.
            if (object.values.empty() || !object.values[0].IsNumber()) continue;
            const std::int64_t id = object.values[0].AsInteger();
            if (id == 0 || models.count(id) || attributes.count(id))
                continue; // 0 is the root; the first object with an id keeps it
            if (object.name == "Model") {
                auto node = std::make_unique<FbxNode>();
                node->SetName(ObjectName(object).c_str());
                // The map holds plain pointers while content.nodes owns the nodes. Growth of that
                // vector moves the owning pointers, not the nodes, so these stay valid.
                models[id] = node.get();
                content.nodes.push_back(std::move(node));
            } else if (object.name == "Geometry" && SubClass(object) == "Mesh") {
                auto mesh = std::make_unique<FbxMesh>();
                mesh->SetName(ObjectName(object).c_str());
                int controlPoints = 0, polygonVertices = 0;
                // One inconsistent mesh refuses the whole file, even when no model uses it.
                if (!CheckMesh(object, mesh->GetName(), controlPoints, polygonVertices, error)) return false;
                // The mesh keeps the address of this record, which lives inside the file's
                // document; the shared pointer passed along keeps that address valid until the
                // mesh has decoded.
                mesh->SetSource(file, &object, controlPoints, polygonVertices, limits);
                attributes[id] = mesh.get();
                content.attributes.push_back(std::move(mesh));
            } else if (object.name == "NodeAttribute" || object.name == "Geometry") {
                // Geometry of another subclass than "Mesh" ends here too: it gets a name and a
                // type but no geometry data.
                auto attribute = std::make_unique<FbxNodeAttribute>(AttributeTypeOf(SubClass(object)));
                attribute->SetName(ObjectName(object).c_str());
                attributes[id] = attribute.get();
                content.attributes.push_back(std::move(attribute));
            }
        }
    }

    if (const FbxRecord* connections = document.root.Find("Connections")) {
        for (const FbxRecord& link : connections->children) {
            // Links of another form are ignored, not treated as errors.
            if (link.name != "C" || link.values.size() < 3 || link.values[0].type != 'S' ||
                !link.values[1].IsNumber() || !link.values[2].IsNumber())
                continue;
            const std::int64_t childId = link.values[1].AsInteger();
            const std::int64_t parentId = link.values[2].AsInteger();
            FbxNode* parent = parentId == 0 ? content.root.get() : nullptr;
            if (!parent) {
                auto found = models.find(parentId);
                if (found == models.end()) continue; // materials, deformers, properties: not part of the node tree
                parent = found->second;
            }
            if (auto child = models.find(childId); child != models.end()) {
                FbxNode* node = child->second;
                // This keeps the graph a tree: no node appears in two child lists, and recursive
                // counts see it once.
                if (node->parent_) continue; // one parent per node: the first link wins
                // Tested before linking, so the message can name the model directly; longer loops
                // are found by the walk below.
                if (node == parent) {
                    error = "connections make model '" + std::string(node->GetName()) + "' its own parent";
                    return false;
                }
                node->parent_ = parent;
                parent->children_.push_back(node);
            } else if (auto attribute = attributes.find(childId); attribute != attributes.end()) {
                // The first attribute linked to a model stays and the root takes none. Nothing
                // stops several models from pointing to the same attribute, so a mesh can be
                // shared.
                if (!parent->attribute_ && parent != content.root.get()) parent->attribute_ = attribute->second;
            }
        }
    }

    // A model that cannot reach the root through its parents sits on a cycle or hangs below one.
    enum : char { kUnknown, kVisiting, kRooted };
    // A node not yet in the map reads as 0, which is kUnknown, so no filling is needed.
    std::unordered_map<const FbxNode*, char> state;
    std::vector<const FbxNode*> chain;
    for (const auto& node : content.nodes) {
        chain.clear();
        const FbxNode* walk = node.get();
        // Stops at the root, at a model without a parent, or at a node seen before. Finished nodes
        // are not walked again, which keeps the total work proportional to the number of models.
        while (walk && walk != content.root.get() && state[walk] == kUnknown) {
            state[walk] = kVisiting;
            chain.push_back(walk);
            walk = walk->parent_;
        }
        // Only nodes of the current walk are still kVisiting, so meeting one means the walk came
        // back on itself. With A below B and B below A, the walk marks A, then B, then meets A
        // again.
        if (walk && walk != content.root.get() && state[walk] == kVisiting) {
            error = "connections make model '" + std::string(walk->GetName()) + "' its own ancestor";
            return false;
        }
        // Reached also when the walk ended at a model without a parent. Such a model is accepted,
        // though the root does not lead to it.
        for (const FbxNode* visited : chain) state[visited] = kRooted;
    }
    return true;
}
