// The debug overlay through a recording context over a real physics world: the wireframe, each
// entity's velocity and spin lines and marker, the player's contact normals, and the panel that
// F6 and F7 select.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/window.h"
#include "graphics/debug_overlay.h"
#include "unit/graphics/draw_recorder.h"
#include "unit/world/world_fixture.h"

namespace {

void ExpectPoint(Float3 actual, Float3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
}

void ExpectColour(Float4 actual, Float4 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

class DebugOverlay : public world_test::WorldTest {
  protected:
    void SetUp() override
    {
        // The base fixture goes first, so that the resolution, toggles and camera set below are
        // not overwritten by it. TearDown runs in the opposite order.
        WorldTest::SetUp();
        Settings.ResolutionX = 1280;
        Settings.ResolutionY = 720;
        DebugToggles = DebugTogglesRecord{};
        LookFrom({0.0f, 1.0f, -5.0f}, {0.0f, 0.0f, 0.0f});
    }
    void TearDown() override
    {
        DebugToggles = DebugTogglesRecord{};
        WorldTest::TearDown();
    }
    static void LookFrom(Float3 eye, Float3 target)
    {
        // Writes the scene matrices directly, without the game's camera. The lines are drawn with
        // them and the markers are projected through them, so a test calls this before it draws.
        sceneView = LookAtMatrix(eye, target, {0, 1, 0});
        sceneProjection = PerspectiveMatrix(std::numbers::pi_v<float> / 4, 16.0f / 9.0f, 0.001f, 10000.0f);
    }
    // How many segments the world's own wireframe has right now.
    std::size_t WireframeSegments()
    {
        // Drawing the world puts one recorded draw per segment into the list. The count is taken
        // and the list cleared, so the overlay drawn next starts at index 0 with the same
        // wireframe. Call it after the test has set up the world, as the number depends on the
        // world's state.
        UseProgram(plainProgram);
        dynamicsWorld->debugDrawWorld();
        const std::size_t n = device.recorder.draws.size();
        device.recorder.draws.clear();
        return n;
    }
    static Float3 Origin(const Entity* e)
    {
        const Matrix m = GetEntityMatrix(e);
        // Matrices here act on row vectors, so the position is in the fourth row.
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }

    RecordingDevice device;
    // A reference to the live list, which grows with each draw. It has to be declared after
    // device, since members are initialised in order of declaration.
    const std::vector<RecordedDraw>& draws = device.recorder.draws;
};

TEST_F(DebugOverlay, PhysicsViewDrawsWireframeThenEachEntitysLinesAndMarker)
{
    Player.entity->body->setLinearVelocity({1, 2, 3});
    Player.entity->body->setAngularVelocity({0, 0, 4});
    const std::size_t wireframe = WireframeSegments();
    // If the wireframe were empty, the offsets below would not prove that it is drawn first.
    ASSERT_GT(wireframe, 0u);
    DebugToggles.showPhysics = true;
    DrawDebugOverlay();

    EXPECT_EQ(currentProgram, &plainProgram);
    // With the depth test off, the lines stay visible through solid geometry.
    for (const RecordedDraw& d : draws) EXPECT_EQ(d.depthState, device.depthOff);
    // Every entity here is in front of the camera: two lines and a marker each.
    ASSERT_EQ(draws.size(), wireframe + 3 * entities.size());
    const Matrix viewProjection = MultiplyMatrices(sceneView, sceneProjection);
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(i);
        const Float3 p = Origin(entities[i]);
        const btVector3 v = entities[i]->body->getLinearVelocity();
        const btVector3 w = entities[i]->body->getAngularVelocity();
        // Draws come in threes after the wireframe: velocity, spin, marker. The player is the
        // second entity, so its velocity line is at wireframe + 3, which the last check uses.
        const RecordedDraw& velocity = draws[wireframe + 3 * i];
        const RecordedDraw& spin = draws[wireframe + 3 * i + 1];
        const RecordedDraw& marker = draws[wireframe + 3 * i + 2];
        ASSERT_EQ(velocity.topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
        ASSERT_EQ(velocity.count, 2u);
        ExpectPoint(velocity.Points()[0], p);
        // Lines are a tenth of the vector long: the player's velocity (1, 2, 3) ends at an offset
        // of (0.1, 0.2, 0.3), its spin (0, 0, 4) at (0, 0, 0.4).
        ExpectPoint(velocity.Points()[1], {p.x + 0.1f * v.x(), p.y + 0.1f * v.y(), p.z + 0.1f * v.z()});
        ExpectColour(velocity.vertices[1].color, {0, 1, 0, 1});
        // Lines are drawn in world space with the scene's view, while the marker uses overlay
        // units on the screen.
        EXPECT_EQ(velocity.View().m[3][2], sceneView.m[3][2]);
        ExpectPoint(spin.Points()[1], {p.x + 0.1f * w.x(), p.y + 0.1f * w.y(), p.z + 0.1f * w.z()});
        ExpectColour(spin.vertices[0].color, {1, 0, 0, 1});
        // A red 10 x 10 square centred on the entity's screen position.
        const Float3 screen = ProjectToScreen(viewProjection, p, 1280, 720);
        const Bounds b = marker.Extent();
        EXPECT_NEAR(b.CentreX(), screen.x, 1e-3);
        // ProjectToScreen gives y downwards and the recorded vertices have it upwards, hence the
        // minus sign.
        EXPECT_NEAR(-b.CentreY(), screen.y, 1e-3);
        EXPECT_NEAR(b.right - b.left, 10, 1e-3);
        EXPECT_NEAR(b.high - b.low, 10, 1e-3);
        ExpectColour(marker.vertices[0].color, {1, 0, 0, 1});
    }
    // The player's velocity line really is 0.1 s of its motion.
    ExpectPoint(draws[wireframe + 3].Points()[1],
                {Origin(Player.entity).x + 0.1f, Origin(Player.entity).y + 0.2f, Origin(Player.entity).z + 0.3f});
}

TEST_F(DebugOverlay, EntityBehindTheCameraHasLinesButNoMarker)
{
    // Looking away from the player (at z = -1) from z = -3 towards -z: the ground's origin and
    // the player are both behind.
    LookFrom({0.0f, 0.3f, -3.0f}, {0.0f, 0.3f, -10.0f});
    const std::size_t wireframe = WireframeSegments();
    DebugToggles.showPhysics = true;
    DrawDebugOverlay();
    // Two draws per entity where the first test had three: lines behind the camera can be left to
    // clipping, but a projected marker would appear at a false place on the screen.
    EXPECT_EQ(draws.size(), wireframe + 2 * entities.size());
    for (std::size_t i = wireframe; i < draws.size(); ++i)
        EXPECT_EQ(draws[i].topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
}

TEST_F(DebugOverlay, PlayerContactNormalsRunFromBlackToRed)
{
    const std::size_t wireframe = WireframeSegments();
    btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 1, 0), 0.0f);
    // Bullet's constructor sets the local points, the normal and the distance, but not the world
    // position, so it is filled in by hand.
    point.m_positionWorldOnB = btVector3(0.5f, 0.25f, -1.0f);
    btManifoldPoint other = point;
    other.m_normalWorldOnB = btVector3(1, 0, 0);
    // The map keeps the addresses of these two local points, so it has to be emptied before the
    // test returns.
    contactPointsByObject[Player.entity->body] = {&point, &other};
    DebugToggles.showPhysics = true;
    DrawDebugOverlay();
    // The contact lines come last, after the lines and markers of the entities, and there is one
    // for each contact point.
    ASSERT_EQ(draws.size(), wireframe + 3 * entities.size() + 2);
    const RecordedDraw& normal = draws[draws.size() - 2];
    ExpectPoint(normal.Points()[0], {0.5f, 0.25f, -1.0f});
    // A normal is drawn 0.1 long from the contact point: y goes from 0.25 to 0.35. The second one
    // points along x, from 0.5 to 0.6.
    ExpectPoint(normal.Points()[1], {0.5f, 0.35f, -1.0f});
    ExpectColour(normal.vertices[0].color, {0, 0, 0, 1});
    ExpectColour(normal.vertices[1].color, {1, 0, 0, 1});
    ExpectPoint(draws.back().Points()[1], {0.6f, 0.25f, -1.0f});
    contactPointsByObject.clear();
}

TEST_F(DebugOverlay, PanelModeChoosesStatisticsOrInputViews)
{
    struct Case {
        bool showPanel;
        int mode;
        std::size_t minDraws, maxDraws;
        Float3 firstCentre; // of the first draw: x, y upwards
    };
    // The number of statistics draws is a range because the graph has one segment fewer than the
    // history has values: none for an empty history, 99 for a full one. The expected centre is
    // that of the frame bar's box, (380 + 580) / 2 = 480 and -(176 + 186) / 2 = -181. Mode 2 shows
    // a panel that draws nothing.
    const Case cases[] = {
        {false, 0, 0, 0, {}},
        {true, 0, 11 + 1 + 4 + 6, 11 + 1 + 99 + 4 + 6, {480, -181, 0}}, // panel box at the lower right
        {true, 1, 86 + 4 + 19, 86 + 4 + 19, {2200 * 0.107775f, 300 + 2200 * -0.0855f, 0}}, // Esc key
        {true, 2, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The draws of the previous case would otherwise be counted again.
        device.recorder.draws.clear();
        // showPhysics stays off as SetUp left it, so whatever is recorded comes from the panel.
        DebugToggles.showPanel = c.showPanel;
        DebugToggles.panelMode = c.mode;
        DrawDebugOverlay();
        // Asks the context and not a draw, because the depth state has to be off even in the cases
        // that draw nothing.
        EXPECT_EQ(device.recorder.depthState, device.depthOff);
        EXPECT_GE(draws.size(), c.minDraws);
        EXPECT_LE(draws.size(), c.maxDraws);
        // The position check needs a first draw to look at.
        if (draws.empty()) continue;
        EXPECT_NEAR(draws[0].Extent().CentreX(), c.firstCentre.x, 1e-3);
        EXPECT_NEAR(draws[0].Extent().CentreY(), c.firstCentre.y, 1e-3);
    }
}

} // namespace
