/*
 * Runs the FBX importer and the document parser over exported fixture files, documents built in
 * memory and deliberately broken bytes, then checks the resulting scene, mesh data and error text.
 * A test usually builds a document, encodes it with the project's own writer, patches it if needed
 * and opens it through the shared fixture, which calls Initialize and then Import. Reading a scene
 * leaves geometry arrays packed; mesh queries decode them later, so some errors appear in the
 * importer's status and others in the mesh's decode error. The budget tests measure that split
 * with a running count of decoded bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_sdk.h"
#include "platform/fbx/fbx_writer.h"
#include "test_support.h"

namespace {

std::filesystem::path Fixture(const std::string& name)
{
    return SourceDir() / "tests" / "fixtures" / "fbx" / name;
}

// Each test gets its own manager, importer and scene. The pointers are not freed one by one, and
// neither are the extra scenes some tests create: destroying the manager in TearDown is the only
// cleanup.
class FbxReaderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        manager = FbxManager::Create();
        importer = FbxImporter::Create(manager, "");
        scene = FbxScene::Create(manager, "test");
    }
    void TearDown() override { manager->Destroy(); }

    // Import runs only if Initialize succeeded, so after a false result Error() describes the
    // first stage that failed.
    bool Open(const std::filesystem::path& path)
    {
        return importer->Initialize(path.string().c_str()) && importer->Import(scene);
    }
    bool OpenBytes(const std::vector<std::uint8_t>& bytes)
    {
        return importer->InitializeFromMemory(bytes.data(), bytes.size()) && importer->Import(scene);
    }
    // Text goes through the same in-memory entry as binary data, with no hint about its format, so
    // the importer has to tell the two apart from the bytes.
    bool OpenText(const std::string& text) { return OpenBytes(std::vector<std::uint8_t>(text.begin(), text.end())); }
    std::string Error() { return importer->GetStatus().GetErrorString(); }
    // Looks only at the direct children of the root, in order. In control_points_ascii.fbx it
    // passes over Holder, whose mesh sits one level deeper, and returns the mesh of Square.
    FbxMesh* FirstMesh()
    {
        FbxNode* root = scene->GetRootNode();
        for (int i = 0; i < root->GetChildCount(); ++i)
            if (FbxMesh* mesh = root->GetChild(i)->GetMesh()) return mesh;
        return nullptr;
    }

    FbxManager* manager = nullptr;
    FbxImporter* importer = nullptr;
    FbxScene* scene = nullptr;
};

// What each exported fixture holds, counted by hand from the scripts that made them.
struct FixtureCase {
    const char* file;
    int version; // as GetFileVersion reports it, major*100 + minor*10 + revision
    int controlPoints;
    int polygons;
    // Counts corners rather than distinct points: the cube's 12 triangles give 36 although it has
    // 8 control points.
    int polygonVertices;
    FbxLayerElement::EMappingMode uvMapping; // eNone: no UV element
    FbxLayerElement::EReferenceMode uvReference;
};

TEST_F(FbxReaderTest, ExportedFilesGiveTheirMeshes)
{
    const FixtureCase cases[] = {
        {"triangle.fbx", 740, 3, 1, 3, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect},
        {"quad.fbx", 740, 4, 1, 4, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect},
        {"cube.fbx", 740, 8, 12, 36, FbxLayerElement::eNone, FbxLayerElement::eDirect},
        {"no_uv.fbx", 740, 3, 1, 3, FbxLayerElement::eNone, FbxLayerElement::eDirect},
        {"triangle_7500.fbx", 750, 3, 1, 3, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect},
        {"triangle_ascii.fbx", 750, 3, 1, 3, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect},
        {"control_points_ascii.fbx", 740, 4, 2, 6, FbxLayerElement::eByControlPoint, FbxLayerElement::eIndexToDirect},
        // Hand-written: base64 media after "Content: ,"; a corner naming a control point the file lacks.
        {"embedded_media_ascii.fbx", 740, 3, 1, 3, FbxLayerElement::eNone, FbxLayerElement::eDirect},
        {"corner_past_points_ascii.fbx", 740, 4, 2, 6, FbxLayerElement::eNone, FbxLayerElement::eDirect},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Assigned to the member, not to a local, because Open and FirstMesh both work on the
        // member.
        scene = FbxScene::Create(manager, "test");
        ASSERT_TRUE(Open(Fixture(c.file))) << Error();
        int major, minor, revision;
        importer->GetFileVersion(major, minor, revision);
        // Version 7.4.0 becomes 7 * 100 + 4 * 10 + 0 = 740.
        EXPECT_EQ(major * 100 + minor * 10 + revision, c.version);
        FbxMesh* mesh = FirstMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), c.controlPoints);
        EXPECT_EQ(mesh->GetPolygonCount(), c.polygons);
        EXPECT_EQ(mesh->GetPolygonVertexCount(), c.polygonVertices);
        FbxGeometryElementUV* uv = mesh->GetElementUV(0);
        // For files without UVs the element itself must be null, and the uvReference value in the
        // table is not looked at.
        if (c.uvMapping == FbxLayerElement::eNone) {
            EXPECT_EQ(uv, nullptr);
        } else {
            ASSERT_NE(uv, nullptr);
            EXPECT_EQ(uv->GetMappingMode(), c.uvMapping);
            EXPECT_EQ(uv->GetReferenceMode(), c.uvReference);
        }
    }
}

TEST_F(FbxReaderTest, CubeCornersAndNormalsComeFromTheBlenderExport)
{
    ASSERT_TRUE(Open(Fixture("cube.fbx"))) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    // The faces as built in make_fixtures.py, in order; -Z face first, its normal points down.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (int p = 0; p < 12; ++p) {
        ASSERT_EQ(mesh->GetPolygonSize(p), 3);
        // The file marks the last corner of each polygon with a complemented index;
        // GetPolygonVertex must return the plain number, so a marker that leaks through would show
        // up here as a negative value.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh->GetPolygonVertex(p, k), faces[p][k]) << p << "," << k;
    }
    EXPECT_EQ(mesh->GetControlPointAt(6)[0], 1.0);
    EXPECT_EQ(mesh->GetControlPointAt(6)[1], 1.0);
    EXPECT_EQ(mesh->GetControlPointAt(6)[2], 1.0);
    FbxVector4 normal;
    // Polygon 0 is the -Z face, so the third component of its first corner's normal is -1. The
    // tolerance is for the normal only; the corner coordinates above are compared exactly.
    ASSERT_TRUE(mesh->GetPolygonVertexNormal(0, 0, normal));
    EXPECT_NEAR(normal[2], -1.0, 1e-6);
}

TEST_F(FbxReaderTest, NodeTreeFollowsTheConnections)
{
    ASSERT_TRUE(Open(Fixture("control_points_ascii.fbx"))) << Error();
    FbxNode* root = scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    // Passing true counts all descendants: Holder, Inner and Square make 3, while the root has
    // just two direct children.
    EXPECT_EQ(root->GetChildCount(true), 3);
    FbxNode* holder = root->GetChild(0);
    EXPECT_STREQ(holder->GetName(), "Holder");
    // A node without a mesh still has an attribute object, of type eNull; callers cannot take a
    // non-null attribute to mean a mesh.
    ASSERT_NE(holder->GetNodeAttribute(), nullptr);
    EXPECT_EQ(holder->GetNodeAttribute()->GetAttributeType(), FbxNodeAttribute::eNull);
    ASSERT_EQ(holder->GetChildCount(), 1);
    EXPECT_STREQ(holder->GetChild(0)->GetName(), "Inner");
    EXPECT_EQ(holder->GetChild(0)->GetNodeAttribute()->GetAttributeType(), FbxNodeAttribute::eMesh);
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Square");
    // One past the last child and a negative index both give null instead of reading outside the
    // list.
    EXPECT_EQ(root->GetChild(2), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);

    // The same scene is filled a second time. The new tree replaces the old one, so the root has 2
    // children again and not 4.
    ASSERT_TRUE(Open(Fixture("two_meshes.fbx"))) << Error();
    root = scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "First");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Second");
}

TEST_F(FbxReaderTest, QueriesOutsideTheMeshGiveMissingValues)
{
    ASSERT_TRUE(Open(Fixture("control_points_ascii.fbx"))) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    // The mesh has polygons 0 and 1 with three corners each, so polygon 2 and corner 3 are the
    // first indices out of range. Sizes and indices report this as -1.
    EXPECT_EQ(mesh->GetPolygonSize(2), -1);
    EXPECT_EQ(mesh->GetPolygonSize(-1), -1);
    EXPECT_EQ(mesh->GetPolygonVertex(0, 3), -1);
    EXPECT_EQ(mesh->GetPolygonVertex(1, -1), -1);
    // There are four control points, so index 4 is one past the end and reads as a zero vector. A
    // caller cannot tell this from a real point at the origin without checking the count.
    EXPECT_EQ(mesh->GetControlPointAt(4)[0], 0.0);
    FbxVector4 normal;
    // The 7 is a marker: if the failing call below wrote to its output argument, this value would
    // be gone.
    normal[0] = 7;
    EXPECT_FALSE(mesh->GetPolygonVertexNormal(5, 0, normal));
    EXPECT_EQ(normal[0], 7); // untouched
    // By control point: the normal of the corner's control point (cp 2 of polygon 1 is corner 1).
    ASSERT_TRUE(mesh->GetPolygonVertexNormal(1, 1, normal));
    EXPECT_EQ(normal[0], 1.0);
    // A corner index is on offer only for UVs mapped by polygon vertex. For this mapping the
    // caller has to go through the index array with the control point's number, as the next checks
    // do.
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 0), -1); // UVs mapped by control point
    FbxGeometryElementUV* uv = mesh->GetElementUV(0);
    EXPECT_EQ(uv->GetIndexArray().GetAt(1), 2);
    // Four control points have index entries 0 to 3, so entry 4 reads as -1.
    EXPECT_EQ(uv->GetIndexArray().GetAt(4), -1);
    EXPECT_EQ(uv->GetDirectArray().GetAt(3)[0], 0.0);
    EXPECT_EQ(mesh->GetElementUV(1), nullptr);
}

TEST_F(FbxReaderTest, TextureUVIndexFollowsTheReferenceMode)
{
    ASSERT_TRUE(Open(Fixture("quad.fbx"))) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    FbxGeometryElementUV* uv = mesh->GetElementUV(0);
    ASSERT_NE(uv, nullptr);
    for (int corner = 0; corner < 4; ++corner) {
        // The test looks up the coordinate behind the index instead of comparing the index itself,
        // so the order in which the exporter stored the UVs does not matter.
        const int index = mesh->GetTextureUVIndex(0, corner);
        ASSERT_GE(index, 0);
        // make_fixtures.py gave control point k the coordinate of the quad's corner k.
        const double expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        EXPECT_EQ(uv->GetDirectArray().GetAt(index)[0], expected[corner][0]);
        EXPECT_EQ(uv->GetDirectArray().GetAt(index)[1], expected[corner][1]);
    }
    // In direct mode there is no index array to consult, and a corner's UV index is its running
    // number in the mesh: corner 3 of polygon 0 gives 3. Corner 4 lies past the end of the quad
    // and gives -1.
    uv->SetReferenceMode(FbxLayerElement::eDirect);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 3), 3);
    EXPECT_EQ(mesh->GetTextureUVIndex(0, 4), -1);
}

// One record with every property type, through every binary layout and through ASCII.
FbxDocument EveryType(std::uint32_t version)
{
    FbxDocument document = MakeFbxMeshScene({}, version, "test");
    // The letters are the property type codes of the binary format. Each magnitude needs its
    // width: -2000000000 does not fit in 16 bits and -9000000000000 does not fit in 32, so a value
    // stored too narrowly would not read back equal.
    FbxRecord values = FbxMakeRecord(
        "Values", {FbxInt(1, 'C'), FbxInt(-12345, 'Y'), FbxInt(-2000000000, 'I'), FbxInt(-9000000000000LL, 'L')});
    FbxValue f;
    f.type = 'F';
    // 0.5 has an exact single-precision form, so the trip through a 32-bit float loses nothing and
    // the test can compare with ==.
    f.real = 0.5;
    values.values.push_back(f);
    // This magnitude is far beyond the range of a 32-bit float and survives only if it is stored
    // as a double.
    values.values.push_back(FbxReal(-1.25e300));
    values.values.push_back(FbxText("text"));
    FbxValue raw;
    raw.type = 'R';
    // The length is given explicitly because the data starts with a zero byte; built from the bare
    // literal, the string would be empty.
    raw.text = std::string("\0\1\2", 3);
    values.values.push_back(raw);
    FbxValue floats = FbxReals({1.5, -2.25});
    // Retyped from the helper's default to single precision. Both values, 1.5 and -2.25, are exact
    // in that format.
    floats.type = 'f';
    values.values.push_back(floats);
    // In single precision 1e-300 would underflow to zero, so this shows that the array keeps its
    // doubles.
    values.values.push_back(FbxReals({1e-300, 3.0}));
    // -5000000000 is below the 32-bit minimum, which makes the 64-bit element type necessary; the
    // array after it ends at the largest 32-bit value instead.
    values.values.push_back(FbxInts({-5000000000LL, 7}, 'l'));
    values.values.push_back(FbxInts({-7, 2147483647}, 'i'));
    values.values.push_back(FbxInts({1, 0, 1}, 'b'));
    document.root.children.push_back(values);
    return document;
}

TEST(FbxDocumentTest, EveryPropertyTypeReadsBackInEveryLayout)
{
    // The two versions differ in the width of the record header fields, 4 bytes against 8, and
    // each is tried with raw and with compressed arrays, giving four layouts.
    for (std::uint32_t version : {7400u, 7500u}) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::to_string(version) + (compress ? " zlib" : " raw"));
            const std::vector<std::uint8_t> bytes = WriteFbxBinary(EveryType(version), {version, compress});
            FbxDocument read;
            std::string error;
            ASSERT_TRUE(ParseFbxDocument(bytes.data(), bytes.size(), read, error)) << error;
            EXPECT_EQ(read.version, version);
            const FbxRecord* values = read.root.Find("Values");
            ASSERT_NE(values, nullptr);
            // Nothing may be dropped or merged on the way: EveryType pushes 13 values. The
            // assertion also guards the fixed indices used below.
            ASSERT_EQ(values->values.size(), 13u);
            const auto& v = values->values;
            EXPECT_EQ(v[0].type, 'C');
            EXPECT_EQ(v[0].integer, 1);
            EXPECT_EQ(v[1].integer, -12345);
            EXPECT_EQ(v[2].integer, -2000000000);
            EXPECT_EQ(v[3].integer, -9000000000000LL);
            EXPECT_EQ(v[4].real, 0.5);
            EXPECT_EQ(v[5].real, -1.25e300);
            EXPECT_EQ(v[6].text, "text");
            EXPECT_EQ(v[7].text, std::string("\0\1\2", 3));
            EXPECT_EQ(v[8].reals, (std::vector<double>{1.5, -2.25}));
            EXPECT_EQ(v[9].reals, (std::vector<double>{1e-300, 3.0}));
            EXPECT_EQ(v[10].integers, (std::vector<std::int64_t>{-5000000000LL, 7}));
            EXPECT_EQ(v[11].integers, (std::vector<std::int64_t>{-7, 2147483647}));
            EXPECT_EQ(v[12].integers, (std::vector<std::int64_t>{1, 0, 1}));
        }
    }
}

TEST(FbxDocumentTest, AsciiValuesCommentsAndWrappedArrays)
{
    // The text packs the awkward cases together: a comment after a value, a value list that
    // continues on the next line after a comma, a plus sign, a bare word, arrays broken in the
    // middle, an array of length zero and a block with no values.
    const std::string text = "; FBX 7.4.0 project file\n"
                             "FBXHeaderExtension:  {\n\tFBXVersion: 7400 ; trailing comment\n}\n"
                             "Values: 12, -3.5e2, \"a b\", T,\n   +4 {\n"
                             "\tList: *5 {\n\t\ta: 1,2,\n\t\t-3,\n4,5\n\t}\n"
                             "\tReals: *2 {\n\t\ta: 1,2.5\n\t} \n"
                             "\tEmpty: *0 {\n\t}\n"
                             "\tBlock:  {\n\t}\n"
                             "}\n";
    FbxDocument read;
    std::string error;
    ASSERT_TRUE(ParseFbxDocument(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), read, error))
        << error;
    EXPECT_FALSE(read.binary);
    // In text files the version comes from the FBXVersion record inside FBXHeaderExtension, here
    // followed by a comment on the same line.
    EXPECT_EQ(read.version, 7400u);
    const FbxRecord* values = read.root.Find("Values");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->values.size(), 5u);
    EXPECT_EQ(values->values[0].integer, 12);
    EXPECT_EQ(values->values[1].real, -350.0);
    EXPECT_EQ(values->values[2].text, "a b");
    // An unquoted word is kept as text; the reader does not turn T into a number or a truth value.
    EXPECT_EQ(values->values[3].text, "T");
    EXPECT_EQ(values->values[4].integer, 4);
    ASSERT_EQ(values->children.size(), 4u);
    EXPECT_EQ(values->Find("List")->values[0].integers, (std::vector<std::int64_t>{1, 2, -3, 4, 5}));
    // One element with a decimal point makes the whole array real, so the leading 1 is read as
    // 1.0.
    EXPECT_EQ(values->Find("Reals")->values[0].reals, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(values->Find("Empty")->values[0].ArraySize(), 0u);
    EXPECT_TRUE(values->Find("Block")->values.empty());
}

TEST_F(FbxReaderTest, BinaryAndAsciiOfOneSceneAgree)
{
    FbxMeshSpec meshDesc;
    meshDesc.name = "Mesh";
    meshDesc.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // ~2 is -3: a complemented index closes a polygon. The list therefore reads as the triangles
    // (0, 1, 2) and (0, 2, 3).
    meshDesc.polygonVertexIndex = {0, 1, ~2, 0, 2, ~3};
    // Three components for each of the six corners make 18 values.
    meshDesc.normals.assign(18, 0.0);
    meshDesc.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    meshDesc.uvIndex = {0, 1, 2, 0, 2, 3};
    const FbxDocument document = MakeFbxMeshScene({meshDesc}, 7400, "test");
    const std::string ascii = WriteFbxAscii(document);
    // One document is encoded five times: narrow and wide record headers, raw and compressed
    // arrays, and ASCII. The checks below do not know which encoding they are looking at, so any
    // difference between the readers fails.
    const std::vector<std::uint8_t> encodings[] = {
        WriteFbxBinary(document, {7400, false}), WriteFbxBinary(document, {7400, true}),
        WriteFbxBinary(document, {7500, false}), WriteFbxBinary(document, {7700, true}),
        std::vector<std::uint8_t>(ascii.begin(), ascii.end())};
    for (const auto& bytes : encodings) {
        scene = FbxScene::Create(manager, "test");
        ASSERT_TRUE(OpenBytes(bytes)) << Error();
        FbxMesh* mesh = FirstMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetPolygonCount(), 2);
        EXPECT_EQ(mesh->GetPolygonVertex(1, 2), 3);
        EXPECT_EQ(mesh->GetControlPointAt(2)[1], 1.0);
        // Corner 2 of polygon 1 is the sixth corner of the mesh, and the sixth entry of uvIndex is
        // 3.
        EXPECT_EQ(mesh->GetTextureUVIndex(1, 2), 3);
    }
}

// ---- Bad input --------------------------------------------------------------------------------

std::vector<std::uint8_t> SmallScene(std::uint32_t version = 7400, bool compress = false)
{
    FbxMeshSpec meshDesc;
    meshDesc.name = "Tri";
    meshDesc.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    meshDesc.polygonVertexIndex = {0, 1, ~2};
    return WriteFbxBinary(MakeFbxMeshScene({meshDesc}, version, "test"), {version, compress});
}

// Offset of the first byte after the top-level records (the closing null record).
std::size_t TopLevelEnd(const std::vector<std::uint8_t>& bytes, bool wide)
{
    // Records begin after the 27-byte file header. Each one starts with the absolute offset of its
    // own end, so following that field steps from record to record until the closing null record,
    // whose end is 0.
    std::size_t pos = 27;
    for (;;) {
        std::uint64_t end = 0;
        // end is zeroed first because the narrow layout fills only its low four bytes, which
        // relies on a little-endian host. The loop needs a well-formed file: the offsets are
        // followed without bounds checks.
        std::memcpy(&end, bytes.data() + pos, wide ? 8 : 4);
        if (end == 0) return pos;
        pos = static_cast<std::size_t>(end);
    }
}

TEST_F(FbxReaderTest, EveryTruncationFailsWithAReason)
{
    for (std::uint32_t version : {7400u, 7500u}) {
        const std::vector<std::uint8_t> bytes = SmallScene(version, true);
        const std::size_t end = TopLevelEnd(bytes, version >= 7500);
        // The loop stops short of end because a file cut exactly there still has all its records
        // and lacks only what closes it. A cut of 0 is the empty file.
        for (std::size_t cut = 0; cut < end; ++cut) {
            std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            // A fatal assertion ends the run at the first bad cut, so one defect does not produce
            // a message for every byte position.
            ASSERT_FALSE(OpenBytes(part)) << "cut at " << cut;
            ASSERT_FALSE(Error().empty());
        }
    }
}

// Overwrites four bytes in place, without growing the buffer, in the host's byte order. The caller
// must keep at + 4 within the vector.
void Write32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A file holding one record "A" with one array property whose bytes the test supplies.
std::vector<std::uint8_t> ArrayFile(char type, std::uint32_t length, std::uint32_t encoding,
                                    const std::vector<std::uint8_t>& payload)
{
    FbxDocument document;
    document.version = 7400;
    document.root.children.push_back(FbxMakeRecord("A", {FbxText("x")}));
    // The record is first written with a harmless one-letter text property, so the writer produces
    // correct headers. That property is then cut out and replaced by the hand-made one.
    std::vector<std::uint8_t> bytes = WriteFbxBinary(document, {7400, false});
    // Record "A" starts at 27: header (13) + name (1) + 'S' property (1 + 4 + 1 = 6 bytes).
    const std::size_t at = 27 + 13 + 1;
    std::vector<std::uint8_t> property = {static_cast<std::uint8_t>(type)};
    // Appends the 32-bit value's bytes as they lie in memory. After the type code come three such
    // fields: element count, encoding and stored size.
    auto put = [&](std::uint32_t v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        property.insert(property.end(), p, p + 4);
    };
    put(length);
    put(encoding);
    // The stored size is taken from the real payload, while length and encoding are whatever the
    // test claims. A test that wants a false stored size has to patch it afterwards.
    put(static_cast<std::uint32_t>(payload.size()));
    property.insert(property.end(), payload.begin(), payload.end());
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 6);
    bytes.insert(bytes.begin() + at, property.begin(), property.end());
    // The record (no children) now ends after the new property.
    Write32(bytes, 27, static_cast<std::uint32_t>(at + property.size()));
    // The property list length sits 8 bytes into the record header, after the end offset and the
    // property count. For four payload bytes it becomes 1 + 12 + 4 = 17 and the record ends at 41
    // + 17 = 58. The count stays 1, since one property replaced another.
    Write32(bytes, 27 + 8, static_cast<std::uint32_t>(property.size()));
    return bytes;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data)
{
    return FbxDeflate(data);
}

TEST_F(FbxReaderTest, MalformedBinaryFilesFailWithAClearStatus)
{
    const std::vector<std::uint8_t> good = SmallScene();
    // Proves that the unpatched file opens, so each failure below comes from its patch alone.
    ASSERT_TRUE(OpenBytes(good)) << Error();
    const std::vector<std::uint8_t> zeros(64, 0);
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        const char* expected;
        bool inArrayBytes = false; // found when the array is decoded, not by reading the file
    };
    // Records start at byte 27, with the end offset at +0, the property count at +4 and the
    // property list length at +8. For the zlib cases, zeros is 64 bytes long: four 32-bit integers
    // declare 16 bytes, which the stream exceeds, and 32 integers declare 128, which it does not
    // reach.
    const Case cases[] = {
        {"record end beyond the file",
         [&] {
             auto b = good;
             Write32(b, 27, static_cast<std::uint32_t>(b.size() + 100));
             return b;
         },
         "outside its parent"},
        {"record end before its own name",
         [&] {
             auto b = good;
             // The header alone takes bytes 27 to 39, so an end at 30 would cut the record off
             // before its name begins.
             Write32(b, 27, 30);
             return b;
         },
         "outside its parent"},
        {"property count larger than the file",
         [&] {
             auto b = good;
             Write32(b, 27 + 4, 0xFFFFFFFF);
             return b;
         },
         "claims 4294967295 properties"},
        {"property list longer than its record",
         [&] {
             auto b = good;
             Write32(b, 27 + 8, 0x7FFFFFFF);
             return b;
         },
         "runs past the record's end"},
        {"version 6.1",
         [&] {
             auto b = good;
             // The version is the last four bytes of the 27-byte file header, hence offset 23.
             Write32(b, 23, 6100);
             return b;
         },
         "Unsupported FBX version 6100"},
        {"unknown property type",
         [&] {
             return ArrayFile('Z', 1, 0, {1, 2, 3, 4});
         },
         "unknown property type code 90"},
        {"unknown array encoding",
         [&] {
             return ArrayFile('i', 1, 7, {1, 2, 3, 4});
         },
         "unknown encoding 7"},
        {"raw array count larger than its bytes",
         [&] {
             // 0x10000000 is 268435456 doubles, or 2 GiB. The reader must compare this claim with
             // the four stored bytes and not allocate for it.
             return ArrayFile('d', 0x10000000, 0, {1, 2, 3, 4});
         },
         "declares 268435456 values but stores 4 bytes"},
        {"zlib array expanding beyond its declared size", [&] { return ArrayFile('i', 4, 1, Deflate(zeros)); },
         "inflates beyond its declared 16 bytes", true},
        {"zlib array shorter than declared", [&] { return ArrayFile('i', 32, 1, Deflate(zeros)); },
         "inflates to 64 bytes instead of the declared 128", true},
        {"zlib array claiming more than zlib can give", [&] { return ArrayFile('d', 0xFFFFFFFF, 1, Deflate(zeros)); },
         "more than zlib can expand"},
        {"corrupt zlib stream",
         [&] {
             // The first two bytes are a correct zlib header, so the stream is refused only when
             // inflation reaches the impossible block type after it.
             return ArrayFile('i', 16, 1, {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff});
         },
         "not a valid zlib stream", true},
        {"array bytes beyond the record",
         [&] {
             auto b = ArrayFile('i', 1, 0, {1, 2, 3, 4});
             // Skips the type code, the element count and the encoding, 1 + 4 + 4 = 9 bytes, to
             // reach the stored size. It then claims 1000 bytes in a record holding four.
             Write32(b, 27 + 13 + 1 + 9, 1000);
             return b;
         },
         "more than its record holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = c.make();
        // These files are wrong in their structure, which the reader sees while walking the
        // records, so opening fails straight away.
        if (!c.inArrayBytes) {
            EXPECT_FALSE(OpenBytes(bytes));
            EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
            continue;
        }
        // Nothing asks for this array when a scene is read, so the file opens; decoding it fails,
        // whether during a full parse or on its own.
        EXPECT_TRUE(OpenBytes(bytes)) << Error();
        FbxDocument document;
        std::string error;
        // By default the parser decodes every array as it goes, so here the bad stream makes the
        // parse itself fail.
        EXPECT_FALSE(ParseFbxDocument(bytes.data(), bytes.size(), document, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // With Defer the arrays stay packed and their streams are not inflated, so the same bytes
        // parse successfully. The error shows up only in the separate decode below.
        ASSERT_TRUE(ParseFbxDocument(bytes.data(), bytes.size(), document, error, FbxArrays::Defer)) << error;
        const FbxRecord* a = document.root.Find("A");
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->values[0].IsPacked());
        FbxValue decoded;
        // The text from the failed full parse must go, or the last check could pass on an old
        // message.
        error.clear();
        EXPECT_FALSE(DecodeFbxArray(a->values[0], decoded, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(FbxReaderTest, DeepNestingIsRefusedNotRecursedInto)
{
    FbxRecord record = FbxMakeRecord("N", {FbxInt(1)});
    // Builds from the inside out: each pass wraps the chain so far in a new record, giving 201
    // levels against a limit of 64.
    for (int i = 0; i < 200; ++i) record = FbxMakeRecord("N", {FbxInt(1)}, {record});
    FbxDocument document;
    document.version = 7400;
    document.root.children.push_back(record);
    EXPECT_FALSE(OpenBytes(WriteFbxBinary(document, {7400, false})));
    EXPECT_NE(Error().find("nested deeper than 64"), std::string::npos) << Error();
    // A binary file has its version in the file header, but the text reader looks for this record.
    // Without it the ASCII half would fail over the version and never test the depth.
    document.root.children.insert(
        document.root.children.begin(),
        FbxMakeRecord("FBXHeaderExtension", {}, {FbxMakeRecord("FBXVersion", {FbxInt(7400)})}));
    EXPECT_FALSE(OpenText(WriteFbxAscii(document)));
    EXPECT_NE(Error().find("nested deeper than 64"), std::string::npos) << Error();
}

TEST_F(FbxReaderTest, BrokenGraphsAndGeometryFail)
{
    // Applies the change to a two-mesh document before encoding it, so the bytes are well formed
    // and only the content is wrong. The local name hides the fixture's scene in this test, while
    // OpenBytes still imports into the member.
    auto scene = [](std::function<void(FbxDocument&)> change) {
        FbxMeshSpec meshDesc;
        meshDesc.name = "Tri";
        meshDesc.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        meshDesc.polygonVertexIndex = {0, 1, ~2};
        FbxDocument document = MakeFbxMeshScene({meshDesc, meshDesc}, 7400, "test");
        change(document);
        return WriteFbxBinary(document, {7400, false});
    };
    // Find hands out a const pointer. Casting the const away is allowed because the document it
    // points into is itself not const.
    auto objects = [](FbxDocument& d) -> FbxRecord& { return *const_cast<FbxRecord*>(d.root.Find("Objects")); };
    auto connections = [](FbxDocument& d) -> FbxRecord& { return *const_cast<FbxRecord*>(d.root.Find("Connections")); };
    struct Case {
        const char* what;
        std::function<void(FbxDocument&)> change;
        const char* expected;
    };
    // Models are 1000001 and 1000003, their geometries 1000000 and 1000002.
    const Case cases[] = {
        {"two models parented to each other",
         [&](FbxDocument& d) {
             auto& c = connections(d).children;
             // The old links are removed so that the two models have no parent but each other. In
             // a link the child's number comes first and the parent's second.
             c.clear();
             c.push_back(FbxMakeRecord("C", {FbxText("OO"), FbxInt(1000001), FbxInt(1000003)}));
             c.push_back(FbxMakeRecord("C", {FbxText("OO"), FbxInt(1000003), FbxInt(1000001)}));
         },
         "its own ancestor"},
        {"a model parented to itself",
         [&](FbxDocument& d) {
             auto& c = connections(d).children;
             c.insert(c.begin(), FbxMakeRecord("C", {FbxText("OO"), FbxInt(1000001), FbxInt(1000001)}));
         },
         "its own parent"},
        {"vertices not in threes",
         [&](FbxDocument& d) { objects(d).children[0].children[0].values[0].reals.push_back(1.0); },
         "not a multiple of 3"},
        {"real numbers as polygon indices",
         [&](FbxDocument& d) {
             // The values are whole numbers and would convert without loss; the array is refused
             // for its type alone.
             objects(d).children[0].children[1].values[0] = FbxReals({0, 1, -3});
         },
         "holds real numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(OpenBytes(scene(c.change)));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
    // A polygon list whose last polygon has no end marker still closes it.
    EXPECT_TRUE(OpenBytes(scene([&](FbxDocument& d) {
        objects(d).children[0].children[1].values[0].integers = {0, 1, -3, 2, 1};
    }))) << Error();
    // -3 is ~2 and closes a triangle, leaving 2 and 1. The end of the list closes those as a
    // second polygon of two corners.
    ASSERT_NE(FirstMesh(), nullptr);
    EXPECT_EQ(FirstMesh()->GetPolygonCount(), 2);
    EXPECT_EQ(FirstMesh()->GetPolygonSize(1), 2);
}

TEST_F(FbxReaderTest, CornersPastTheControlPointsAreKept)
{
    // Three control points; the corners name 3 (one past the end) and a number beyond int.
    FbxMeshSpec meshDesc;
    meshDesc.name = "Tri";
    meshDesc.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    FbxDocument document = MakeFbxMeshScene({meshDesc}, 7400, "test");
    FbxRecord& geometry = const_cast<FbxRecord&>(*document.root.Find("Objects")->Find("Geometry"));
    // Written with 64-bit elements because 9000000000 does not fit in 32 bits. The spec above
    // gives no corners, so this replacement supplies all of them.
    for (FbxRecord& child : geometry.children)
        if (child.name == "PolygonVertexIndex") child.values[0] = FbxInts({0, 1, ~3LL, 2, 1, ~9000000000LL}, 'l');
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "zlib" : "raw");
        scene = FbxScene::Create(manager, "test");
        ASSERT_TRUE(OpenBytes(WriteFbxBinary(document, {7400, compress}))) << Error();
        FbxMesh* mesh = FirstMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetControlPointsCount(), 3);
        ASSERT_EQ(mesh->GetPolygonCount(), 2);
        EXPECT_EQ(mesh->GetPolygonVertex(0, 2), 3);
        // A number too large for int is pinned to the largest int. It stays out of range for any
        // lookup instead of wrapping round to an index that might look valid.
        EXPECT_EQ(mesh->GetPolygonVertex(1, 2), std::numeric_limits<int>::max());
        // Control point 3 does not exist and reads as zero. It is up to the caller to compare
        // corner numbers with the control point count, since the mesh does not report a decode
        // error for them.
        EXPECT_EQ(mesh->GetControlPointAt(3)[0], 0.0);
        EXPECT_EQ(mesh->GetControlPointAt(1)[0], 1.0);
        EXPECT_TRUE(mesh->GetDecodeError().empty());
    }
}

// ---- Decode budget ----------------------------------------------------------------------------

// A triangle mesh with extra records under its geometry, as a binary 7.4 file.
std::vector<std::uint8_t> TriangleWith(std::vector<FbxRecord> extra,
                                       std::vector<double> vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0},
                                       std::vector<std::int32_t> corners = {0, 1, ~2})
{
    FbxMeshSpec meshDesc;
    meshDesc.name = "Tri";
    meshDesc.vertices = std::move(vertices);
    meshDesc.polygonVertexIndex = std::move(corners);
    FbxDocument document = MakeFbxMeshScene({meshDesc}, 7400, "test");
    FbxRecord& geometry = const_cast<FbxRecord&>(*document.root.Find("Objects")->Find("Geometry"));
    // The extra records go after the geometry's own arrays and keep their given order, which
    // decides what comes before what in the file.
    for (FbxRecord& record : extra) geometry.children.push_back(std::move(record));
    return WriteFbxBinary(document, {7400, false});
}

// Replaces the geometry's array `name` by a packed one.
std::vector<std::uint8_t> TriangleWithPacked(const char* name, FbxValue packed)
{
    FbxMeshSpec meshDesc;
    meshDesc.name = "Tri";
    meshDesc.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    meshDesc.polygonVertexIndex = {0, 1, ~2};
    FbxDocument document = MakeFbxMeshScene({meshDesc}, 7400, "test");
    FbxRecord& geometry = const_cast<FbxRecord&>(*document.root.Find("Objects")->Find("Geometry"));
    for (FbxRecord& child : geometry.children)
        if (child.name == name) child.values[0] = packed;
    return WriteFbxBinary(document, {7400, false});
}

// Repeats the fixture with read limits of 512 control points and 512 polygon vertices. They apply
// only to files opened through OpenLimited, because the inherited open helpers do not pass the
// settings.
class FbxBudgetTest : public FbxReaderTest {
  protected:
    void SetUp() override
    {
        // Has to run first, since the settings object is created from the manager made there.
        FbxReaderTest::SetUp();
        settings = FbxIOSettings::Create(manager, "IOSRoot");
        settings->SetReadLimits({512, 512});
    }
    bool OpenLimited(const std::vector<std::uint8_t>& bytes)
    {
        return importer->InitializeFromMemory(bytes.data(), bytes.size(), settings) && importer->Import(scene);
    }
    FbxIOSettings* settings = nullptr;
};

TEST_F(FbxBudgetTest, MeshesDeclaringMoreThanTheLimitsAreNeverDecoded)
{
    // 1 Mi elements each from streams of a few KB: 8 MiB of doubles, 4 MiB of ints.
    const std::vector<std::uint8_t> doubles = FbxDeflateZeros(std::uint64_t{8} << 20);
    const std::vector<std::uint8_t> ints = FbxDeflateZeros(std::uint64_t{4} << 20);
    // Confirms that the stream is tiny next to the 8 MiB it expands to; otherwise the test would
    // not show a small file making a large claim.
    ASSERT_LT(doubles.size(), 10000u);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int controlPoints, polygonVertices;
        const char* expected;
    };
    // The count of doubles is one below 1 Mi to make it divisible by three: 1048575 / 3 = 349525
    // control points.
    const Case cases[] = {
        {"control points", TriangleWithPacked("Vertices", FbxPackedArray('d', (1u << 20) - 1, doubles)), 349525, 3,
         "349525 control points and 3 polygon vertices, more than the 512 and 512"},
        {"polygon vertices", TriangleWithPacked("PolygonVertexIndex", FbxPackedArray('i', 1u << 20, ints)), 3, 1 << 20,
         "3 control points and 1048576 polygon vertices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene = FbxScene::Create(manager, "test");
        // The counter keeps running across meshes and tests, so only differences from a value
        // taken just before are meaningful.
        const std::uint64_t before = FbxBytesDecoded();
        ASSERT_TRUE(OpenLimited(c.file)) << Error();
        FbxMesh* mesh = FirstMesh();
        ASSERT_NE(mesh, nullptr);
        // The counts come from the declarations, so a caller can refuse the mesh for free.
        EXPECT_EQ(mesh->GetControlPointsCount(), c.controlPoints);
        EXPECT_EQ(mesh->GetPolygonVertexCount(), c.polygonVertices);
        EXPECT_EQ(FbxBytesDecoded(), before);
        // Asking for the geometry anyway decodes nothing and says why.
        EXPECT_EQ(mesh->GetPolygonCount(), 0);
        // Once decoding is refused the mesh acts as if it were empty, and queries give their usual
        // out-of-range answers. GetDecodeError is what tells this apart from a mesh that really
        // has no polygons.
        EXPECT_EQ(mesh->GetPolygonVertex(0, 0), -1);
        EXPECT_EQ(mesh->GetControlPointAt(0)[0], 0.0);
        EXPECT_NE(mesh->GetDecodeError().find(c.expected), std::string::npos) << mesh->GetDecodeError();
        EXPECT_EQ(FbxBytesDecoded(), before);
    }
}

TEST_F(FbxBudgetTest, DecodingStopsAtTheFirstArrayThatCannotFit)
{
    // A small mesh whose UV layer declares 1 Mi coordinates, followed by a normal layer.
    const std::vector<std::uint8_t> doubles = FbxDeflateZeros(std::uint64_t{8} << 20);
    const std::vector<std::uint8_t> file = TriangleWith({
        FbxMakeRecord("LayerElementUV", {FbxInt(0, 'I')},
                      {FbxMakeRecord("MappingInformationType", {FbxText("ByPolygonVertex")}),
                       FbxMakeRecord("ReferenceInformationType", {FbxText("Direct")}),
                       FbxMakeRecord("UV", {FbxPackedArray('d', 1u << 20, doubles)})}),
        FbxMakeRecord("LayerElementNormal", {FbxInt(0, 'I')},
                      {FbxMakeRecord("MappingInformationType", {FbxText("ByPolygonVertex")}),
                       FbxMakeRecord("ReferenceInformationType", {FbxText("Direct")}),
                       FbxMakeRecord("Normals", {FbxReals(std::vector<double>(9, 1.0))})}),
    });
    const std::uint64_t before = FbxBytesDecoded();
    ASSERT_TRUE(OpenLimited(file)) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    // The polygon array itself is within the limits, but one layer that does not fit leaves the
    // whole mesh without polygons. No partly decoded mesh is handed out.
    EXPECT_EQ(mesh->GetPolygonCount(), 0);
    EXPECT_EQ(mesh->GetElementNormal(0), nullptr);
    // The limit of 1024 matches two coordinates for each of the 512 polygon vertices allowed.
    EXPECT_NE(mesh->GetDecodeError().find("UV holds 1048576 values, more than the 1024"), std::string::npos)
        << mesh->GetDecodeError();
    // Only the arrays before it were decoded: 9 + 3 values kept at 8 bytes each.
    EXPECT_EQ(FbxBytesDecoded() - before, 12u * 8);
}

TEST_F(FbxBudgetTest, ArraysNoMeshAsksForAreNeverDecoded)
{
    // Sixteen 8 Mi-element arrays beside a triangle: 128 MiB of elements in a file of about 130 KB.
    const std::vector<std::uint8_t> bytes = FbxDeflateZeros(std::uint64_t{1} << 23);
    std::vector<FbxRecord> extra;
    for (int i = 0; i < 16; ++i)
        extra.push_back(FbxMakeRecord("LayerElementSmoothing", {FbxInt(i, 'I')},
                                      {FbxMakeRecord("Smoothing", {FbxPackedArray('b', 1u << 23, bytes)})}));
    const std::vector<std::uint8_t> file = TriangleWith(std::move(extra));
    // Keeps the premise true: the file must stay small while the arrays it declares are huge.
    EXPECT_LT(file.size(), 200000u);
    const std::uint64_t before = FbxBytesDecoded();
    ASSERT_TRUE(OpenLimited(file)) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    // The triangle decodes normally in spite of its oversized neighbours, because only arrays the
    // mesh needs count. The total is again 9 coordinates and 3 corners at 8 bytes each.
    ASSERT_EQ(mesh->GetPolygonCount(), 1);
    EXPECT_EQ(mesh->GetControlPointAt(2)[1], 1.0);
    EXPECT_EQ(FbxBytesDecoded() - before, 12u * 8);
}

TEST_F(FbxBudgetTest, BrokenStreamInTheMeshIsFoundWhenDecoded)
{
    const std::vector<std::uint8_t> broken = {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff};
    // Opening succeeds because the stream is not inflated yet. The count of 3 control points below
    // is the declared 9 values divided by three.
    ASSERT_TRUE(OpenLimited(TriangleWithPacked("Vertices", FbxPackedArray('d', 9, broken)))) << Error();
    FbxMesh* mesh = FirstMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetControlPointsCount(), 3);
    EXPECT_EQ(mesh->GetPolygonCount(), 0);
    // The message starts with the array's name, so a user can tell which part of the geometry is
    // damaged.
    EXPECT_NE(mesh->GetDecodeError().find("Vertices: compressed array is not a valid zlib stream"), std::string::npos)
        << mesh->GetDecodeError();
}

TEST_F(FbxReaderTest, TextThatIsNotFbxIsRecognised)
{
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {"", "the file is empty"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "Unexpected file type: not an FBX file"},
        {"Kaydara FBX Binary", "Unexpected file type"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "neither a binary FBX file nor text"},
        {"Objects:  {\n}\n", "no FBXHeaderExtension with an FBXVersion"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 6100\n}\n", "Unsupported FBX version 6100"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 7400\n", "missing '}'"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nA: *5 {\n\ta: 1,2\n}\n",
         "line 6: array declares 5 values but holds 2"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nA: \"open\n", "string not closed"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n}\n", "'}' without a matching '{'"},
        {"FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nA: *2 {\n\ta: 1,\"x\"\n}\n", "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(OpenText(c.text));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
}

TEST_F(FbxReaderTest, FileProblemsAreNamed)
{
    ScopedWorkDir dir;
    EXPECT_FALSE(importer->Initialize("missing.fbx"));
    // The message repeats the name as it was passed in, and a missing file is told apart from a
    // path that is not a regular file.
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "File not found: missing.fbx");
    std::filesystem::create_directory("folder.fbx");
    EXPECT_FALSE(importer->Initialize("folder.fbx"));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "Not a regular file: folder.fbx");
    EXPECT_FALSE(importer->Initialize(""));
    // A null name is refused like an empty one and must not be dereferenced.
    EXPECT_FALSE(importer->Initialize(nullptr));
    EXPECT_STREQ(importer->GetStatus().GetErrorString(), "No file name given");
}

TEST_F(FbxReaderTest, ImporterIsReusableAndImportNeedsInitialize)
{
    // Nothing has been initialised yet, so Import fails and its message names the call that has to
    // come first.
    EXPECT_FALSE(importer->Import(scene));
    EXPECT_NE(Error().find("Initialize"), std::string::npos);
    ASSERT_TRUE(importer->Initialize(Fixture("cube.fbx").string().c_str()));
    EXPECT_FALSE(importer->Import(nullptr));
    // A second Initialize replaces the cube that was waiting to be imported: the mesh below has
    // the triangle's 3 control points, not the cube's 8.
    ASSERT_TRUE(importer->Initialize(Fixture("triangle_7500.fbx").string().c_str()));
    ASSERT_TRUE(importer->Import(scene));
    EXPECT_EQ(FirstMesh()->GetControlPointsCount(), 3);
    // The scene is handed over once: a second Import without Initialize fails.
    EXPECT_FALSE(importer->Import(FbxScene::Create(manager, "again")));
    // A failed Initialize after a good one leaves nothing to import.
    EXPECT_FALSE(importer->Initialize("no such file.fbx"));
    EXPECT_FALSE(importer->Import(scene));
    EXPECT_EQ(FirstMesh()->GetControlPointsCount(), 3); // the scene keeps what it had
}

TEST_F(FbxReaderTest, DestroyReleasesTheImporter)
{
    // Taken as a baseline because the fixture has already created objects of its own. Destroying
    // the second importer must lower the count at once, without waiting for the manager to go.
    const std::size_t before = manager->ObjectCount();
    FbxImporter* second = FbxImporter::Create(manager, "second");
    EXPECT_EQ(manager->ObjectCount(), before + 1);
    second->Destroy(false);
    EXPECT_EQ(manager->ObjectCount(), before);
}

} // namespace
