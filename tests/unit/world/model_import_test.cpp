/*
 * Loads FBX files with LoadModel and checks both the resulting mesh and the console lines the load
 * writes. The files are fixtures copied into a Models folder or scenes built in memory and written
 * there by the tests. SetUp resets the global console, opens the log and creates the global
 * importer objects; TearDown releases them for the next test. Failure tests start from a marked
 * mesh, so that an untouched mesh can be told from a replaced one. Because each logged line leaves
 * its level code to the next, a test clears the console before a further load whose lines it
 * compares.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/console_buffer.h"
#include "diagnostics/log.h"
#include "platform/fbx/fbx_writer.h"
#include "test_support.h"
#include "world/model_import.h"

namespace {

class ModelImportTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The console is a global that outlives a test, and the tests count its lines from zero.
        DevConsole = DevConsoleRecord{};
        std::filesystem::create_directory("Models");
        for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / "tests" / "fixtures" / "fbx"))
            if (entry.path().extension() == ".fbx")
                std::filesystem::copy_file(entry.path(), std::filesystem::path("Models") / entry.path().filename());
        OpenLogFile();
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_EQ(InitializeModelImport(), 0);
    }
    void TearDown() override
    {
        CloseLogFile();
        // SetUp may have failed before making them.
        if (fbxImporter) fbxImporter->Destroy(false);
        // The importer goes first, while the manager it was created with still exists. Both
        // globals are then cleared, since a later SetUp that fails early would otherwise leave
        // TearDown with pointers to destroyed objects.
        if (fbxManager) fbxManager->Destroy();
        fbxImporter = nullptr;
        fbxManager = nullptr;
    }

    // A mesh that LoadModel must leave alone when it fails.
    static Mesh Marked()
    {
        // Normals and texture coordinates stay empty, so the mark consists of one position and one
        // index.
        Mesh mesh;
        mesh.positions = {{9, 9, 9}};
        mesh.indices = {0};
        return mesh;
    }
    // Each write leaves its level code pending after its line end: start the next line clean.
    static void ClearConsole()
    {
        DevConsole.lines.clear();
        // Clearing the lines alone is not enough: after a success the pending code of that load
        // would stand in front of the next line's own code.
        DevConsole.pendingLine.clear();
    }
    static bool IsMarked(const Mesh& mesh)
    {
        // The size is tested first, which keeps positions[0] from being read on an empty list.
        return mesh.positions.size() == 1 && mesh.positions[0].x == 9 && mesh.indices == std::vector<std::uint32_t>{0};
    }
    static void WriteModel(const std::string& name, const FbxMeshSpec& meshDesc)
    {
        const auto bytes = WriteFbxBinary(MakeFbxMeshScene({meshDesc}, 7400, "test"), {7400, true});
        // Built from a range of bytes, so zero bytes in the binary file do not cut the string
        // short.
        WriteFile(std::filesystem::path("Models") / name, std::string(bytes.begin(), bytes.end()));
    }
    // Triangles over the first `points` control points, cycling through them.
    static FbxMeshSpec Triangles(int points, int triangles)
    {
        // FBX marks the last corner of a polygon by storing its bitwise complement. With 4 points,
        // triangle 1 gets the corners 3, 4 % 4 = 0 and ~(5 % 4) = ~1 = -2. The point count must be
        // above 0 if there are triangles, because it is the divisor. With 0 triangles the caller
        // gets bare points and can fill in its own corners.
        FbxMeshSpec meshDesc;
        meshDesc.name = "Big";
        for (int i = 0; i < points; ++i)
            meshDesc.vertices.insert(meshDesc.vertices.end(), {double(i), double(i % 7), 0.0});
        for (int t = 0; t < triangles; ++t)
            meshDesc.polygonVertexIndex.insert(meshDesc.polygonVertexIndex.end(),
                                               {(3 * t) % points, (3 * t + 1) % points, ~((3 * t + 2) % points)});
        return meshDesc;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans each
    // use of the relative paths Models and log.txt, and the log is closed before it goes.
    ScopedWorkDir dir;
};

TEST_F(ModelImportTest, StageCreatesTheSdkObjectsAndLogsNothing)
{
    // Fatal, because the checks below dereference these pointers.
    ASSERT_NE(fbxManager, nullptr);
    ASSERT_NE(fbxImporter, nullptr);
    ASSERT_NE(fbxManager->GetIOSettings(), nullptr);
    EXPECT_STREQ(fbxManager->GetIOSettings()->GetName(), "IOSRoot");
    EXPECT_STREQ(fbxImporter->GetName(), "");
    EXPECT_TRUE(DevConsole.lines.empty());
    EXPECT_EQ(ModelPath("chara.fbx"), "./Models/chara.fbx");
}

// What a file must load as. An empty list is a demand too: the mesh must have no such data, not
// merely go unchecked.
struct Expected {
    const char* file;
    std::vector<std::uint32_t> indices;
    std::vector<Float3> positions;
    std::vector<Float3> normals;
    std::vector<Float2> texCoords;
};

void ExpectMesh(const Mesh& mesh, const Expected& e)
{
    EXPECT_EQ(mesh.indices, e.indices);
    // A fatal check in a helper returns from the helper and not from the test, so the indexing
    // below is protected while the caller goes on to its next statement.
    ASSERT_EQ(mesh.positions.size(), e.positions.size());
    for (std::size_t i = 0; i < e.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(mesh.positions[i].x, e.positions[i].x) << i;
        EXPECT_FLOAT_EQ(mesh.positions[i].y, e.positions[i].y) << i;
        EXPECT_FLOAT_EQ(mesh.positions[i].z, e.positions[i].z) << i;
    }
    ASSERT_EQ(mesh.normals.size(), e.normals.size());
    for (std::size_t i = 0; i < e.normals.size(); ++i) {
        // An absolute tolerance, because EXPECT_FLOAT_EQ allows four units in the last place,
        // which is next to nothing around 0, where many normal components lie.
        EXPECT_NEAR(mesh.normals[i].x, e.normals[i].x, 1e-6) << i;
        EXPECT_NEAR(mesh.normals[i].y, e.normals[i].y, 1e-6) << i;
        EXPECT_NEAR(mesh.normals[i].z, e.normals[i].z, 1e-6) << i;
    }
    ASSERT_EQ(mesh.texCoords.size(), e.texCoords.size());
    for (std::size_t i = 0; i < e.texCoords.size(); ++i) {
        EXPECT_FLOAT_EQ(mesh.texCoords[i].x, e.texCoords[i].x) << i;
        EXPECT_FLOAT_EQ(mesh.texCoords[i].y, e.texCoords[i].y) << i;
    }
    EXPECT_TRUE(mesh.colors.empty());
}

// Expected values from how each fixture was built (make_fixtures.py, make_assimp_fixtures.sh and
// the hand-written ASCII file): winding reversed per triangle, u mirrored.
TEST_F(ModelImportTest, FixturesLoadAsBuilt)
{
    const std::vector<Float3> up3 = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Expected triangle{"triangle.fbx",
                            {2, 1, 0},
                            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                            up3,
                            // (0.25, 0.75) becomes (0.75, 0.75).
                            {{0.75f, 0.75f}, {0, 0}, {1, 1}}};
    // Reversal works on groups of three indices by swapping the first and the third: corners (0,
    // 2, 3) come out as 3, 2, 0. Texture coordinates follow the control points, with u becoming 1
    // - u and v kept.
    const Expected cases[] = {
        triangle,
        {"quad.fbx",
         {2, 1, 0, 3}, // the fourth index has no partner and stays
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
         {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {"no_uv.fbx", {2, 1, 0}, triangle.positions, up3, {}},
        {"two_meshes.fbx", triangle.indices, triangle.positions, triangle.normals, triangle.texCoords},
        {"triangle_ascii.fbx", triangle.indices, triangle.positions, triangle.normals, triangle.texCoords},
        {"triangle_7500.fbx", triangle.indices, triangle.positions, triangle.normals, triangle.texCoords},
        {"control_points_ascii.fbx",
         {2, 1, 0, 3, 2, 0},
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
         {{0.75f, 0.75f}, {0, 0}, {0.5f, 0.5f}, {0.75f, 0.75f}}},
        // Embedded base64 media are skipped.
        {"embedded_media_ascii.fbx", triangle.indices, triangle.positions, {}, {}},
        // Control point 5 does not exist but lies within the six corners: it stays at the origin.
        {"corner_past_points_ascii.fbx",
         {2, 1, 0, 5, 2, 0},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {},
         {}},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.file);
        Mesh mesh = Marked();
        // Stands for buffers left from an earlier mesh. They do not match the newly loaded lists,
        // so a successful load has to drop them along with the marked contents.
        mesh.gpuIndices = std::make_unique<std::uint32_t[]>(4);
        mesh.gpuVertices = std::make_unique<Vertex[]>(4);
        LoadModel(mesh, e.file);
        ExpectMesh(mesh, e);
        EXPECT_EQ(mesh.gpuIndices, nullptr);
        EXPECT_EQ(mesh.gpuVertices, nullptr);
    }
}

TEST_F(ModelImportTest, CubeIsCutToItsEightControlPoints)
{
    Mesh mesh;
    LoadModel(mesh, "cube.fbx");
    // Twelve triangles of three corners. Fatal, since the ranges below take six indices from the
    // front and three from the end.
    ASSERT_EQ(mesh.indices.size(), 36u);
    // The list is as long as the control points, not the 36 corners, so corners share positions
    // through the indices.
    EXPECT_EQ(mesh.positions.size(), 8u);
    EXPECT_EQ(mesh.normals.size(), 8u);
    EXPECT_TRUE(mesh.texCoords.empty());
    // make_fixtures.py's first two faces (0, 2, 1) and (0, 3, 2), reversed; the last (3, 4, 7).
    const std::vector<std::uint32_t> head(mesh.indices.begin(), mesh.indices.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{1, 2, 0, 2, 3, 0}));
    const std::vector<std::uint32_t> tail(mesh.indices.end() - 3, mesh.indices.end());
    EXPECT_EQ(tail, (std::vector<std::uint32_t>{7, 4, 3}));
    EXPECT_FLOAT_EQ(mesh.positions[6].x, 1);
    EXPECT_FLOAT_EQ(mesh.positions[0].z, -1);
}

TEST_F(ModelImportTest, SuccessIsLoggedWithTheVersionAtLevelFive)
{
    Mesh mesh;
    LoadModel(mesh, "triangle.fbx");
    ASSERT_EQ(DevConsole.lines.size(), 1u);
    EXPECT_EQ(DevConsole.lines[0], L"&#05Loaded FBX scene from file 'triangle.fbx' (FBX v7.4.0)");
    ClearConsole();
    LoadModel(mesh, "triangle_7500.fbx");
    ASSERT_EQ(DevConsole.lines.size(), 1u);
    EXPECT_EQ(DevConsole.lines[0], L"&#05Loaded FBX scene from file 'triangle_7500.fbx' (FBX v7.5.0)");
    // Closed before reading so that buffered text reaches the file. TearDown closes the log again,
    // so CloseLogFile has to accept a second call.
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    // The search text runs from the bracket to the line end, which shows that the file gets the
    // message without the level code seen in the console.
    EXPECT_NE(log.find("] Loaded FBX scene from file 'triangle.fbx' (FBX v7.4.0)\n"), std::string::npos) << log;
}

TEST_F(ModelImportTest, FailuresLeaveTheMeshAndLogTheirLine)
{
    WriteFile("Models/notes.fbx", "These are not the models you are looking for.\n");
    struct Case {
        const char* file;
        const wchar_t* line; // empty: only the success line
    };
    // The last row opens without trouble and logs the success line, yet the mesh stays as it was
    // because no mesh is found directly under the root.
    const Case cases[] = {
        {"", L"&#03Could not open FBX scene from null path!"},
        {"missing.fbx", L"&#03Call to FbxImporter::Initialize() failed! error: File not found: ./Models/missing.fbx"},
        {"notes.fbx",
         L"&#03Call to FbxImporter::Initialize() failed! error: Unexpected file type: not an FBX file (line 1: "
         L"expected ':' after 'These')"},
        // Root -> Group -> mesh: nothing directly under the root.
        {"nested.fbx", L"&#05Loaded FBX scene from file 'nested.fbx' (FBX v7.4.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClearConsole();
        Mesh mesh = Marked();
        LoadModel(mesh, c.file);
        EXPECT_TRUE(IsMarked(mesh));
        // A file that cannot be opened is named by its full path first (a game started elsewhere).
        const bool missing = std::string(c.file) == "missing.fbx";
        // The count is fatal because lines[0] and back() are read below, and back() on an empty
        // list is undefined.
        ASSERT_EQ(DevConsole.lines.size(), missing ? 2u : 1u);
        if (missing) {
            // Built from the current directory at run time, as the test's working folder is not
            // known in advance.
            const std::filesystem::path full = std::filesystem::current_path() / "Models" / "missing.fbx";
            EXPECT_EQ(DevConsole.lines[0], L"&#03File '" + full.wstring() + L"' cannot be opened!");
        }
        // The line before leaves its colour code on the next one, as every logged line does.
        EXPECT_EQ(DevConsole.lines.back(), (missing ? L"&#03" : L"") + std::wstring(c.line));
    }
}

TEST_F(ModelImportTest, CornerBeyondThePolygonVertexCountLeavesTheMesh)
{
    // Ten control points, one triangle on the last three: n = 3, so control point 7 is outside.
    // Then three control points and a corner naming control point 5: outside the file's points and n.
    for (const std::vector<std::int32_t>& corners : {std::vector<std::int32_t>{7, 8, ~9}, {0, 1, ~5}}) {
        // The first corner tells the two cases apart: 10 points for (7, 8, 9), 3 points for (0, 1,
        // 5).
        FbxMeshSpec meshDesc = Triangles(corners[0] == 7 ? 10 : 3, 0);
        meshDesc.polygonVertexIndex = corners;
        WriteModel("loose.fbx", meshDesc);
        ClearConsole();
        Mesh mesh = Marked();
        LoadModel(mesh, "loose.fbx");
        EXPECT_TRUE(IsMarked(mesh));
        // The "Loaded" line, then the model's name and why it is not drawn.
        ASSERT_EQ(DevConsole.lines.size(), 2u);
        // The message names the limit that was broken. Point 7 exists among the ten, so the corner
        // count of 3 is given as the reason; point 5 does not exist among three, so the number of
        // control points is given.
        const std::wstring expected =
            corners[0] == 7 ? L"&#05&#03Model 'loose.fbx' has a triangle whose corner uses control point 7, "
                              L"though it has 3 corners; not loaded"
                            : L"&#05&#03Model 'loose.fbx' has a triangle whose corner uses control point 5, "
                              L"though it has 3 control points; not loaded";
        EXPECT_EQ(DevConsole.lines[1], expected);
    }
}

// Meshes the renderer cannot draw as made load as they always did, and the log says which and why.
TEST_F(ModelImportTest, MeshesThatAreNotDrawnAsMadeAreNamed)
{
    FbxMeshSpec two = Triangles(3, 0);
    // A polygon of two corners: the complement on the 1 ends it.
    two.polygonVertexIndex = {0, ~1};
    WriteModel("two.fbx", two);
    FbxMeshSpec one = Triangles(3, 0);
    // ~0 is -1, a first corner that is also the last, hence a polygon with one corner.
    one.polygonVertexIndex = {~0};
    WriteModel("one.fbx", one);
    // Messages count polygons from 1 but control points from 0: with 4 control points the valid
    // ones are 0 to 3. These loads do succeed, so the complaint comes as the second line, after
    // the success line and behind its level code.
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"quad.fbx", L"&#05&#03Model 'quad.fbx' is not made of triangles (export it triangulated): polygon 1 has 4 "
                     L"corners; it is not drawn as made"},
        {"two.fbx", L"&#05&#03Model 'two.fbx' is not made of triangles (export it triangulated): polygon 1 has 2 "
                    L"corners; it is not drawn as made"},
        {"one.fbx", L"&#05&#03Model 'one.fbx' is not made of triangles (export it triangulated): polygon 1 has 1 "
                    L"corner; it is not drawn as made"},
        {"corner_past_points_ascii.fbx",
         L"&#05&#03Model 'corner_past_points_ascii.fbx' has a triangle whose corner uses "
         L"control point 5, though it has 4 control points; it is not drawn as made"},
    };
    for (const auto& [file, line] : cases) {
        SCOPED_TRACE(file);
        ClearConsole();
        Mesh mesh;
        LoadModel(mesh, file);
        ASSERT_EQ(DevConsole.lines.size(), 2u);
        EXPECT_EQ(DevConsole.lines[1], line);
    }
    // A model of triangles says nothing more.
    ClearConsole();
    Mesh mesh;
    LoadModel(mesh, "cube.fbx");
    EXPECT_EQ(DevConsole.lines.size(), 1u);
}

TEST_F(ModelImportTest, HostileModelsAreRefusedBeforeTheirArraysAreDecoded)
{
    // A triangle whose Vertices array declares 1 Mi control points in a few KB of zlib data.
    const std::vector<std::uint8_t> zeros = FbxDeflateZeros(std::uint64_t{24} << 20);
    FbxDocument document = MakeFbxMeshScene({Triangles(3, 1)}, 7400, "test");
    // Find returns a pointer to const. The cast is well defined because document itself is not
    // const, and the reference stays valid for the second half as long as the record lists around
    // it are not resized.
    FbxRecord& geometry = const_cast<FbxRecord&>(*document.root.Find("Objects")->Find("Geometry"));
    // The numbers agree with each other: 3 * 2^20 doubles of 8 bytes are the 24 * 2^20 zero bytes
    // packed above, and at three doubles per point they declare 2^20 = 1048576 control points.
    for (FbxRecord& child : geometry.children)
        if (child.name == "Vertices") child.values[0] = FbxPackedArray('d', 3u << 20, zeros);
    const std::vector<std::uint8_t> bytes = WriteFbxBinary(document, {7400, false});
    EXPECT_LT(bytes.size(), 50000u);
    WriteFile("Models/hostile.fbx", std::string(bytes.begin(), bytes.end()));
    // A running total, so the test compares it before and after the load. An unchanged value shows
    // that the size was judged from the declared count, without unpacking the array.
    const std::uint64_t before = FbxBytesDecoded();
    Mesh mesh = Marked();
    LoadModel(mesh, "hostile.fbx");
    EXPECT_TRUE(IsMarked(mesh));
    EXPECT_EQ(FbxBytesDecoded(), before);
    ASSERT_EQ(DevConsole.lines.size(), 2u);
    EXPECT_EQ(DevConsole.lines[1],
              L"&#05&#03Model 'hostile.fbx' is too large to draw: 1048576 positions and 3 indices (at most " +
                  std::to_wstring(kMaxModelPositions) + L" and " + std::to_wstring(kMaxModelIndices) +
                  L"); not loaded");

    // A broken stream in a mesh that fits: found when the mesh is extracted, and said.
    const std::vector<std::uint8_t> broken = {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff};
    // Nine doubles are three control points, which passes the size limit, so the load gets as far
    // as unpacking the stream and fails there.
    for (FbxRecord& child : geometry.children)
        if (child.name == "Vertices") child.values[0] = FbxPackedArray('d', 9, broken);
    const std::vector<std::uint8_t> corrupt = WriteFbxBinary(document, {7400, false});
    WriteFile("Models/corrupt.fbx", std::string(corrupt.begin(), corrupt.end()));
    ClearConsole();
    // The mesh is still the marked one, since the refused load before left it alone.
    LoadModel(mesh, "corrupt.fbx");
    EXPECT_TRUE(IsMarked(mesh));
    ASSERT_EQ(DevConsole.lines.size(), 2u);
    // rfind with position 0 matches at the start or not at all, so this is a prefix test; whatever
    // detail follows the prefix is left open.
    EXPECT_EQ(DevConsole.lines[1].rfind(L"&#05&#03Model 'corrupt.fbx' could not be read: geometry 'Big': Vertices: "
                                        L"compressed array is not a valid zlib stream",
                                        0),
              0u)
        << std::string(DevConsole.lines[1].begin(), DevConsole.lines[1].end());
}

TEST_F(ModelImportTest, ModelsOfAnySizeLoadUpToTheLimitAndLargerOnesAreRefusedOnce)
{
    struct Case {
        const char* file;
        int points, triangles;
        bool loads;
    };
    // The limit is 1,000,000 indices. 333,333 triangles would need 999,999 and fit, while one more
    // needs 1,000,002. That row has 3 positions, so the index count alone causes the refusal.
    const Case cases[] = {
        {"small.fbx", 512, 170, true},         // 510 indices; positions cut to the 510 used
        {"many_points.fbx", 6000, 2000, true}, // 6,000 positions and indices: over the shared buffers
        {"many_indices.fbx", 3, 20000, true},  // 3 positions, 60,000 indices
        {"over_limit.fbx", 3, 333334, false},  // 1,000,002 indices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteModel(c.file, Triangles(c.points, c.triangles));
        ClearConsole();
        Mesh mesh = Marked();
        LoadModel(mesh, c.file);
        EXPECT_EQ(!IsMarked(mesh), c.loads);
        if (c.loads) {
            EXPECT_EQ(mesh.indices.size(), static_cast<std::size_t>(c.triangles) * 3);
            // Triangles cycles through the points, so with 512 points and 510 corners the last two
            // points are never used and 510 positions remain. With 3 points and 60,000 corners the
            // 3 points are the smaller number.
            EXPECT_EQ(mesh.positions.size(), static_cast<std::size_t>(std::min(c.points, c.triangles * 3)));
            EXPECT_EQ(DevConsole.lines.size(), 1u);
        } else {
            ASSERT_EQ(DevConsole.lines.size(), 2u);
            // The limits are spelled out as digits here, so a change of kMaxModelPositions or
            // kMaxModelIndices needs a change of this text as well.
            EXPECT_EQ(DevConsole.lines[1], L"&#05&#03Model '" + std::wstring(c.file, c.file + std::strlen(c.file)) +
                                               L"' is too large to draw: 3 positions and 1000002 indices (at most "
                                               L"1000000 and 1000000); not loaded")
                << std::string(DevConsole.lines[1].begin(), DevConsole.lines[1].end());
        }
    }
}

TEST_F(ModelImportTest, MeshWithoutPolygonsGivesEmptyLists)
{
    WriteModel("points.fbx", Triangles(4, 0));
    FbxScene* scene = FbxScene::Create(fbxManager, "myScene");
    // The import steps are called one by one in the order they depend on each other: the scene is
    // filled first, then its meshes are collected, then one is extracted.
    ASSERT_TRUE(ImportScene(fbxManager, fbxImporter, scene, "points.fbx"));
    const std::vector<FbxMesh*> meshes = CollectMeshes(scene);
    ASSERT_EQ(meshes.size(), 1u);
    std::optional<Mesh> mesh = ExtractMesh(meshes[0]);
    // A mesh without polygons is a valid result with empty lists and not a failure, which an empty
    // optional would signal. Its four control points do not appear because no corner uses them.
    ASSERT_TRUE(mesh.has_value());
    EXPECT_TRUE(mesh->positions.empty());
    EXPECT_TRUE(mesh->indices.empty());
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_TRUE(mesh->texCoords.empty());
    EXPECT_TRUE(CollectMeshes(nullptr).empty());
}

TEST_F(ModelImportTest, CharacterModelFitsAndStandsUp)
{
    // SetUp copies the test fixtures, and this model lives in the Models folder of the source tree
    // instead.
    std::filesystem::copy_file(SourceDir() / "Models" / "chara.fbx", "Models/chara.fbx");
    Mesh mesh;
    LoadModel(mesh, "chara.fbx");
    ASSERT_EQ(DevConsole.lines.size(), 1u);
    EXPECT_EQ(DevConsole.lines[0], L"&#05Loaded FBX scene from file 'chara.fbx' (FBX v7.4.0)");
    ASSERT_FALSE(mesh.positions.empty());
    EXPECT_LE(mesh.positions.size(), kMaxModelPositions);
    // 510 indices are 170 triangles, far below the general index limit.
    EXPECT_LE(mesh.indices.size(), 510u);
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
    // The start values lie outside the model's extent, so the first position replaces them; the
    // check for an empty list above guarantees that there is one.
    float low = 1e9f, high = -1e9f, front = 1e9f, back = -1e9f;
    for (const Float3& p : mesh.positions) {
        // The renderer stands the model's +x up.
        low = std::min(low, p.x);
        high = std::max(high, p.x);
        // Forward is -y, so the smallest y is the front. With a front of -60 and a back of 40, for
        // instance, the last check compares -60 with -40 and passes.
        front = std::min(front, p.y);
        back = std::max(back, p.y);
    }
    // The model's origin has to be at its lowest point along x, with the top between 365 and 385
    // units.
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_NEAR(high, 375.0f, 10.0f);
    // The feet reach further forward (-y) than the heels reach back.
    EXPECT_LT(front, -back);
}

} // namespace
