/*
 * Checks what one frame sends to the context: the clears and bindings of BeginFrame, the grid and
 * overlay passes, and the Bullet debug drawer. The fixture swaps in FakeGraphics and sets the
 * settings and matrices for a 1280 x 720 overlay; a test then sets the state or clock it needs,
 * calls a pass and reads the recorded draws. Settings, GameState, FrameClock and pausePhase are
 * process-wide, so the fixture saves or resets them around each test.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "app/game_state.h"
#include "app/settings.h"
#include "graphics/debug_drawer.h"
#include "graphics/frame.h"
#include "unit/graphics/fake_d3d.h"

namespace {

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        savedSettings = Settings;
        savedState = GameState;
        savedClock = FrameClock;
        Settings.ResolutionX = 1280;
        Settings.ResolutionY = 720;
        overlayView = IdentityMatrix();
        // Row vectors carry translation in the last row, so this moves z = 0 to z = 1, between the
        // near plane at 0.001 and the far plane at 10000.
        overlayView.m[3][2] = 1.0f;
        overlayProjection = OrthographicMatrix(1280, 720, 0.001f, 10000.0f);
        sceneView = IdentityMatrix();
        sceneProjection = IdentityMatrix();
        identityMatrix = IdentityMatrix();
        pausePhase = 0.0;
    }
    // Runs while g is still alive; the graphics globals are dealt with afterwards by its
    // destructor.
    void TearDown() override
    {
        Settings = savedSettings;
        GameState = savedState;
        FrameClock = savedClock;
        pausePhase = 0.0;
    }
    FakeGraphics g;
    SettingsRecord savedSettings;
    std::int32_t savedState = 0;
    FrameClockRecord savedClock;
};

TEST_F(FrameTest, BeginFrameClearsToDarkBlueAndFarDepthAndRebindsTheSharedBuffers)
{
    // FakeGraphics has bound both already. Clearing them first means the checks below hold only if
    // BeginFrame binds them itself.
    g.context.constants = nullptr;
    g.context.indexBuffer = nullptr;
    BeginFrame();
    EXPECT_EQ(g.context.clearColor, (std::vector<float>{0.0f, 0.2f, 0.4f, 0.0f}));
    EXPECT_EQ(g.context.clearDepth, 1.0f);
    EXPECT_EQ(g.context.constants, &g.constants);
    EXPECT_EQ(g.context.indexBuffer, &g.indices);
}

TEST_F(FrameTest, GridPassDrawsSevenBlackSegmentsWithDepthOnAndTheTestProgram)
{
    DrawGridPass();
    EXPECT_EQ(currentProgram, &testProgram);
    ASSERT_EQ(g.context.draws.size(), 7u);
    // Three lines along z, three along x, then an upright mark 0.5 high at the origin; the order
    // of drawing is part of the check.
    const Float3 ends[7][2] = {{{-2, 0, -2}, {-2, 0, 2}}, {{0, 0, -2}, {0, 0, 2}}, {{2, 0, -2}, {2, 0, 2}},
                               {{-2, 0, -2}, {2, 0, -2}}, {{-2, 0, 0}, {2, 0, 0}}, {{-2, 0, 2}, {2, 0, 2}},
                               {{0, 0, 0}, {0, 0.5f, 0}}};
    for (int i = 0; i < 7; ++i) {
        const RecordedDraw& draw = g.context.draws[i];
        EXPECT_FALSE(draw.indexed);
        EXPECT_EQ(draw.count, 2u);
        EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
        EXPECT_EQ(draw.depthState, &g.depthOn);
        for (int end = 0; end < 2; ++end) {
            EXPECT_EQ(draw.vertices[end].position.x, ends[i][end].x) << i;
            EXPECT_EQ(draw.vertices[end].position.y, ends[i][end].y) << i;
            EXPECT_EQ(draw.vertices[end].position.z, ends[i][end].z) << i;
            EXPECT_EQ(draw.vertices[end].color.x, 0.0f);
            EXPECT_EQ(draw.vertices[end].color.w, 1.0f);
        }
        EXPECT_EQ(draw.constants.color.x, 1.0f);
    }
}

TEST_F(FrameTest, QuitPromptDarkensTheWholeScreenWithDepthOff)
{
    GameState = QuitPrompt;
    DrawOverlayPass();
    EXPECT_EQ(currentProgram, &plainProgram);
    ASSERT_EQ(g.context.draws.size(), 1u);
    const RecordedDraw& draw = g.context.draws[0];
    EXPECT_EQ(draw.depthState, &g.depthOff);
    EXPECT_EQ(draw.vertices[0].color.w, 0.25f);
    EXPECT_EQ(draw.vertices[0].color.x, 0.0f);
    // Corner (-640, 360) downwards by 720: world x -640..640, y -360..360.
    const Matrix world = TransposeMatrix(draw.constants.world);
    // Vertices 0 and 2 are opposite corners. The caller's y of 360 becomes world -360, and adding
    // the height of 720 gives 360.
    const Float3 low = Through(world, draw.vertices[0].position);
    const Float3 high = Through(world, draw.vertices[2].position);
    EXPECT_EQ(low.x, -640.0f);
    EXPECT_EQ(low.y, -360.0f);
    EXPECT_EQ(high.x, 640.0f);
    EXPECT_EQ(high.y, 360.0f);
}

TEST_F(FrameTest, PausePhaseAdvancesTwiceTheFrameTimeAndRestartsPastPi)
{
    // The steps share one pausePhase, so their order matters: 0 + 2 * 0.5 gives 1.0, then 2.0 and
    // 3.0; 4.0 passes pi and restarts at exactly 0, with no remainder carried over. The Starting
    // step advances from 0 to 0.5.
    struct Step {
        std::int32_t state;
        double frameTime;
        double phase;
    } steps[] = {
        {Paused, 0.5, 1.0},    {Paused, 0.5, 2.0},   {Paused, 0.5, 3.0}, {Paused, 0.5, 0.0}, // 4.0 > pi
        {Paused, 0.25, 0.5},   {Playing, 0.25, 0.0},                                         // playing resets
        {Starting, 0.25, 0.5},                                                               // other states keep it
    };
    for (const Step& s : steps) {
        GameState = s.state;
        FrameClock.frameTime = s.frameTime;
        DrawOverlayPass();
        EXPECT_DOUBLE_EQ(pausePhase, s.phase);
    }
    EXPECT_TRUE(g.context.draws.empty());
}

TEST_F(FrameTest, DebugDrawerDrawsEachSegmentAtOnceWithBulletsColours)
{
    UseProgram(plainProgram);
    DXDebugDrawer drawer;
    drawer.setDebugMode(btIDebugDraw::DBG_DrawWireframe);
    drawer.drawLine({0, 0, 0}, {1, 2, 3}, {2.0f, -0.5f, 0.25f});
    drawer.drawLine({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ASSERT_EQ(g.context.draws.size(), 2u);
    const auto& one = g.context.draws[0];
    EXPECT_EQ(one.vertices[1].position.z, 3.0f);
    // Unclamped, alpha 1, both ends alike.
    EXPECT_EQ(one.vertices[0].color.x, 2.0f);
    EXPECT_EQ(one.vertices[1].color.y, -0.5f);
    EXPECT_EQ(one.vertices[1].color.w, 1.0f);
    EXPECT_EQ(g.context.draws[1].vertices[0].color.x, 1.0f);
    EXPECT_EQ(g.context.draws[1].vertices[1].color.y, 1.0f);
    // These three calls add no draw: the count stays at the two segments above.
    drawer.drawSphere(btVector3(0, 0, 0), 1, btVector3(1, 1, 1));
    drawer.drawTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, 1);
    drawer.drawContactPoint({0, 0, 0}, {0, 1, 0}, 0, 1, {1, 1, 1});
    EXPECT_EQ(g.context.draws.size(), 2u);
}

TEST_F(FrameTest, DebugDrawerDrawsAWorldsSphereAsLinesAndNothingInModeZero)
{
    UseProgram(plainProgram);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btSphereShape sphere(1.0f);
    btCollisionObject object;
    object.setCollisionShape(&sphere);
    world.addCollisionObject(&object);
    DXDebugDrawer drawer;
    world.setDebugDrawer(&drawer);
    drawer.setDebugMode(0);
    world.debugDrawWorld();
    EXPECT_TRUE(g.context.draws.empty());
    drawer.setDebugMode(btIDebugDraw::DBG_DrawWireframe);
    world.debugDrawWorld();
    // Bullet decides how many segments a sphere gets, so only a lower bound is checked.
    EXPECT_GT(g.context.draws.size(), 8u);
    for (const auto& draw : g.context.draws) EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    // Locals are destroyed in reverse order, the object before the world, so the world must let go
    // of its pointer first.
    world.removeCollisionObject(&object);
}

} // namespace
