/*
 * Checks the geometry that the drawing primitives hand to the GPU, not pixels. The fixture
 * installs the fakes, an overlay camera for 1920 x 1080 and the plain program; a test draws, then
 * takes the recorded vertices through the world matrix recorded with them and compares bounds,
 * index order or winding. The two-dimensional calls take y downwards while world y points up, so
 * the caller's y appears negated in the expected values. The mesh tests follow the cached arrays
 * and GPU buffers through creation, repeated draws, release and failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/primitives.h"
#include "unit/graphics/fake_d3d.h"

namespace {

constexpr Float4 kRed{1, 0, 0, 1};
constexpr Float4 kBlue{0, 0, 1, 1};
constexpr Float4 kTint{0.5f, 0.5f, 0.5f, 1};

class PrimitivesTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        overlayView = IdentityMatrix();
        overlayView.m[3][2] = 1.0f;
        overlayProjection = OrthographicMatrix(1920, 1080, 0.001f, 10000.0f);
        UseProgram(plainProgram);
        // UseProgram is needed because FakeGraphics leaves no current program; whatever it logged
        // is dropped here, so that counts cover only the test's own calls.
        g.context.calls.clear();
    }
    // Each indexed draw's vertices placed in the world by the draw's own world matrix.
    static std::vector<Float3> WorldCorners(const RecordedDraw& draw, std::size_t count)
    {
        // The constants hold the matrix transposed; transposing it again gives the row-vector form
        // that Through expects.
        const Matrix world = TransposeMatrix(draw.constants.world);
        std::vector<Float3> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back(Through(world, draw.vertices[i].position));
        return out;
    }
    // The points must not be empty, since the iterators found are dereferenced. z is not checked.
    static void ExpectBounds(const std::vector<Float3>& points, float x0, float x1, float y0, float y1)
    {
        auto [minX, maxX] = std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
        auto [minY, maxY] = std::minmax_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
        EXPECT_NEAR(minX->x, x0, 1e-3f);
        EXPECT_NEAR(maxX->x, x1, 1e-3f);
        EXPECT_NEAR(minY->y, y0, 1e-3f);
        EXPECT_NEAR(maxY->y, y1, 1e-3f);
    }
    // Signed area on screen (y up) of each indexed triangle: negative means clockwise.
    static void ExpectClockwise(const RecordedDraw& draw)
    {
        // A snapshot of the shared buffer has 512 vertices, nearly all unwritten filler. Indices
        // must stay below 64; the highest one passed here is 40, in the ellipse.
        const auto corners = WorldCorners(draw, draw.vertices.size() < 64 ? draw.vertices.size() : 64);
        for (std::size_t t = 0; t + 2 < draw.indices.size(); t += 3) {
            const Float3 a = corners[draw.indices[t]], b = corners[draw.indices[t + 1]],
                         c = corners[draw.indices[t + 2]];
            // Twice the signed area: (0,0), (0,1), (1,0) gives 0 * 0 - 1 * 1 = -1, clockwise. The
            // zero-length line gives 0, which the check has to allow.
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            EXPECT_LE(area, 0.0f) << "triangle " << t / 3;
        }
    }
    FakeGraphics g;
};

TEST_F(PrimitivesTest, RectCoversFromItsCornerDownwards)
{
    DrawRect(&g.context, currentProgram, indexBuffer, constantBuffer, 10, 20, 100, 50, kRed, kTint);
    ASSERT_EQ(g.context.draws.size(), 1u);
    const RecordedDraw& draw = g.context.draws[0];
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.count, 6u);
    EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    EXPECT_EQ(draw.indices, (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2}));
    // Caller's y downwards: world y from -20 up to -20 + 50.
    ExpectBounds(WorldCorners(draw, 4), 10, 110, -20, 30);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(draw.vertices[i].color.x, 1.0f);
    // The tint travels in the constants and is not multiplied into the vertex colours, which keep
    // 1.0.
    EXPECT_EQ(draw.constants.color.x, 0.5f);
    ExpectClockwise(draw);
    // Vertices first, then indices, then the constants: three maps.
    EXPECT_EQ(g.context.Count("Map"), 3);
}

TEST_F(PrimitivesTest, FullScreenRectCoversTheWholeClipSpace)
{
    DrawRect(&g.context, currentProgram, indexBuffer, constantBuffer, -960, 540, 1920, 1080, kRed, kTint);
    // View first, then projection, because points are row vectors. World x of -960 to 960 divided
    // by 960, and y of -540 to 540 divided by 540, both give -1 to 1.
    const Matrix vp = MultiplyMatrices(overlayView, overlayProjection);
    std::vector<Float3> clip;
    for (const Float3& p : WorldCorners(g.context.draws[0], 4)) clip.push_back(Through(vp, p));
    ExpectBounds(clip, -1, 1, -1, 1);
}

TEST_F(PrimitivesTest, LineIsAQuadAlongTheSegmentWithAColourPerEnd)
{
    struct Case {
        float x1, y1, x2, y2;
        float minX, maxX, minY, maxY;
    } cases[] = {
        {0, 0, 100, 0, 0, 100, -2, 2},     // the documented case
        {0, 0, 0, 100, -2, 2, -100, 0},    // downwards on screen is -y in the world
        {50, 10, 50, 10, 50, 50, -12, -8}, // identical ends: zero length
    };
    for (const Case& c : cases) {
        g.context.draws.clear();
        DrawLine(&g.context, currentProgram, indexBuffer, constantBuffer, c.x1, c.y1, c.x2, c.y2, 4, kRed, kBlue,
                 kTint);
        ASSERT_EQ(g.context.draws.size(), 1u);
        const RecordedDraw& draw = g.context.draws[0];
        EXPECT_EQ(draw.indices, (std::vector<std::uint32_t>{0, 3, 2, 0, 1, 3}));
        const auto corners = WorldCorners(draw, 4);
        ExpectBounds(corners, c.minX, c.maxX, c.minY, c.maxY);
        // Start colour on the two vertices at the start point.
        for (int i = 0; i < 4; ++i) {
            // World y is minus the caller's, so adding y1 measures from the start point. A corner
            // lies half the width, 2, from its own end; 2.01 leaves room for rounding.
            const bool atStart = std::hypot(corners[i].x - c.x1, corners[i].y + c.y1) < 2.01f;
            const Float4 expected = i < 2 ? kRed : kBlue;
            EXPECT_EQ(draw.vertices[i].color.z, expected.z) << i;
            // With identical ends all four corners lie 2 from the start, so atStart cannot tell
            // the ends apart.
            if (c.x1 != c.x2 || c.y1 != c.y2) {
                EXPECT_EQ(atStart, i < 2) << i;
            }
        }
        ExpectClockwise(draw);
    }
}

TEST_F(PrimitivesTest, OutlineEdgesOverlapAtTheCorners)
{
    DrawRectOutline(&g.context, currentProgram, indexBuffer, constantBuffer, 0, 0, 100, 50, 2, kRed, kTint);
    ASSERT_EQ(g.context.draws.size(), 4u);
    // Each edge is 2 wide, 1 to each side, and reaches 1 past both ends: 0 to 100 becomes -1 to
    // 101, which fills the corner squares.
    ExpectBounds(WorldCorners(g.context.draws[0], 4), -1, 101, -1, 1);  // top
    ExpectBounds(WorldCorners(g.context.draws[1], 4), 99, 101, -1, 51); // right
    ExpectBounds(WorldCorners(g.context.draws[2], 4), -1, 101, 49, 51); // bottom
    ExpectBounds(WorldCorners(g.context.draws[3], 4), -1, 1, -1, 51);   // left
}

TEST_F(PrimitivesTest, EllipseIsAFortyTriangleFanWoundClockwise)
{
    DrawEllipse(&g.context, currentProgram, indexBuffer, constantBuffer, 100, 50, 30, 20, kRed, kTint);
    const RecordedDraw& draw = g.context.draws[0];
    EXPECT_EQ(draw.count, 120u);
    EXPECT_EQ(draw.indices[0], 1u);
    EXPECT_EQ(draw.indices[1], 2u);
    EXPECT_EQ(draw.indices[2], 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(draw.indices.end() - 3, draw.indices.end()),
              (std::vector<std::uint32_t>{40, 1, 0}));
    // Vertex 41 repeats the first rim vertex, but the last triangle closes with index 1 instead,
    // so 41 never appears among the 40 * 3 indices.
    EXPECT_EQ(std::count(draw.indices.begin(), draw.indices.end(), 41u), 0);
    EXPECT_NEAR(draw.vertices[41].position.x, draw.vertices[1].position.x, 1e-6f);
    EXPECT_NEAR(draw.vertices[41].position.y, draw.vertices[1].position.y, 1e-6f);
    ExpectBounds(WorldCorners(draw, 42), 70, 130, -70, -30);
    ExpectClockwise(draw);
}

TEST_F(PrimitivesTest, BoxUsesTheSceneMatricesAndTheCurrentProgram)
{
    objectWorld = TranslationMatrix(5, 0, 0);
    sceneView = IdentityMatrix();
    sceneProjection = IdentityMatrix();
    DrawBox({1, 2, 3}, kRed, kTint);
    const RecordedDraw& draw = g.context.draws[0];
    EXPECT_EQ(draw.count, 36u);
    // The sizes are half extents: x runs from 5 - 1 to 5 + 1 and y from -2 to 2.
    ExpectBounds(WorldCorners(draw, 8), 4, 6, -2, 2);
    // Every face is seen from outside as clockwise: the indices give outward normals.
    const auto corners = WorldCorners(draw, 8);
    for (std::size_t t = 0; t < 36; t += 3) {
        const Float3 a = corners[draw.indices[t]], b = corners[draw.indices[t + 1]], c = corners[draw.indices[t + 2]];
        const Float3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        // Left-handed: clockwise seen from outside gives u x v pointing outwards.
        const Float3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        // Subtracting 5 undoes the world translation, so the triangle's centre is measured from
        // the middle of the box; a normal that points outwards has a positive dot product with it.
        const Float3 centre{(a.x + b.x + c.x) / 3 - 5, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_GT(n.x * centre.x + n.y * centre.y + n.z * centre.z, 0.0f) << "triangle " << t / 3;
    }
    // FakeGraphics does not restore objectWorld, so it is reset here for the tests that follow.
    objectWorld = IdentityMatrix();
}

TEST_F(PrimitivesTest, MeshArraysAreBuiltOnceAndNeverReadPastTheirEnd)
{
    Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.indices = {0, 2, 1};
    DrawMesh(mesh, kTint);
    const Vertex* first = mesh.gpuVertices.get();
    EXPECT_EQ(g.context.draws[0].count, 3u);
    EXPECT_EQ(g.context.draws[0].vertices[1].position.x, 1.0f);
    EXPECT_EQ(g.context.draws[0].vertices[1].color.w, 1.0f);
    // Later changes do not reach the GPU; the counts never pass the cached arrays.
    mesh.positions.push_back({5, 5, 5});
    // There are now six indices, one naming a fourth vertex, while the cached arrays still hold
    // three of each; the second draw must therefore still count 3.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 3});
    DrawMesh(mesh, kTint);
    EXPECT_EQ(mesh.gpuVertices.get(), first);
    EXPECT_EQ(g.context.draws[1].count, 3u);
    ReleaseMeshArrays(mesh);
    EXPECT_FALSE(mesh.gpuVertices);
    EXPECT_FALSE(mesh.gpuIndices);
}

TEST_F(PrimitivesTest, MeshesDrawThroughTheirOwnBuffersWhateverTheirSize)
{
    // Over the shared 512-entry buffers: 2,000 vertices, 6,000 indices.
    Mesh mesh;
    for (int i = 0; i < 2000; ++i) mesh.positions.push_back({static_cast<float>(i), 0, 0});
    // The modulo wraps the last triangle, t = 1999, to 1999, 0, 1, so index 5999 holds 1 and none
    // points past the vertex array.
    for (std::uint32_t t = 0; t < 2000; ++t)
        mesh.indices.insert(mesh.indices.end(), {t, (t + 1) % 2000, (t + 2) % 2000});
    ASSERT_TRUE(CreateMeshBuffers(mesh));
    ASSERT_EQ(g.device.buffers.size(), 2u);
    // The vertex buffer is created first, the index buffer second. These references stay valid
    // when later buffers are added, because the device keeps each one in its own allocation.
    FakeBuffer& vertices = *g.device.buffers[0];
    FakeBuffer& indices = *g.device.buffers[1];
    EXPECT_EQ(vertices.desc.ByteWidth, 2000u * sizeof(Vertex));
    EXPECT_EQ(vertices.desc.BindFlags, D3D11_BIND_VERTEX_BUFFER);
    EXPECT_EQ(indices.desc.ByteWidth, 6000u * 4);
    EXPECT_EQ(indices.desc.BindFlags, D3D11_BIND_INDEX_BUFFER);
    // Made once from the cached arrays: nothing is uploaded per draw.
    EXPECT_EQ(vertices.desc.Usage, D3D11_USAGE_IMMUTABLE);
    EXPECT_EQ(indices.desc.Usage, D3D11_USAGE_IMMUTABLE);

    ::testing::internal::CaptureStderr();
    DrawMesh(mesh, kTint);
    DrawMesh(mesh, kTint);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // no failure report
    ASSERT_EQ(g.context.draws.size(), 2u);
    for (const RecordedDraw& draw : g.context.draws) {
        EXPECT_EQ(draw.count, 6000u);
        ASSERT_EQ(draw.indices.size(), 6000u);
        EXPECT_EQ(draw.indices[5999], 1u);
        ASSERT_EQ(draw.vertices.size(), 2000u);
        EXPECT_EQ(draw.vertices[1999].position.x, 1999.0f);
        EXPECT_EQ(draw.vertices[1999].color.w, 1.0f);
        EXPECT_EQ(draw.constants.color.x, kTint.x);
    }
    EXPECT_EQ(vertices.maps + indices.maps, 0);
    // The shared buffers are left as they were and bound again for the next primitive.
    EXPECT_EQ(g.indices.bytes, std::vector<unsigned char>(2048, 0xAB));
    EXPECT_EQ(g.context.indexBuffer, &g.indices);
    EXPECT_EQ(g.context.vertexBuffer, &g.plain.vertexBuffer);
    DrawRect(&g.context, currentProgram, indexBuffer, constantBuffer, 0, 0, 1, 1, kRed, kTint);
    // 512 vertices show that this draw read the plain program's buffer again and not the mesh's
    // 2000.
    EXPECT_EQ(g.context.draws.back().vertices.size(), 512u);
    EXPECT_EQ(g.context.draws.back().vertices[0].color.x, kRed.x);

    // Released with the arrays (a new model): the next draw makes new buffers from the new arrays.
    ReleaseMeshArrays(mesh);
    EXPECT_FALSE(mesh.vertexBuffer);
    // Three indices of 4 bytes make the 12-byte buffer below. The device keeps released buffers,
    // so the new pair sits at positions 2 and 3, made by DrawMesh without a call to
    // CreateMeshBuffers here.
    mesh.indices.resize(3);
    DrawMesh(mesh, kTint);
    ASSERT_EQ(g.device.buffers.size(), 4u);
    EXPECT_EQ(g.device.buffers[3]->desc.ByteWidth, 12u);
    EXPECT_EQ(g.context.draws.back().count, 3u);
}

TEST_F(PrimitivesTest, AMeshWhoseBuffersCannotBeMadeIsReportedAndNotDrawn)
{
    Mesh mesh;
    mesh.positions.assign(3, {0, 0, 0});
    mesh.indices = {0, 1, 2};
    g.device.createResult = E_OUTOFMEMORY;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CreateMeshBuffers(mesh));
    // Drawing does not try again every frame: one report, no draw.
    DrawMesh(mesh, kTint);
    DrawMesh(mesh, kTint);
    const std::string boxes = ::testing::internal::GetCapturedStderr();
    // Looks for a second report after the first. With no report at all, npos + 1 wraps to 0 and
    // this passes too, so the next check is what requires one.
    EXPECT_EQ(boxes.find("message box", boxes.find("message box") + 1), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("Unable to create model vertex buffer."), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("(0x8007000E)"), std::string::npos) << boxes;
    EXPECT_TRUE(g.context.draws.empty());
}

} // namespace
