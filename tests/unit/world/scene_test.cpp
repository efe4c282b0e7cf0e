/*
 * Checks the starting scene, the platform animation, what a frame advances in each game state, and
 * spawning and resetting. BuildStartingScene adds eight entities to the ground and player that the
 * fixture provides, and the tests then find them by position in the shared entity list: 3 to 5 are
 * the platforms and 6 to 9 the falling cubes. A change in build order therefore breaks tests well
 * beyond the one that checks the order. The platforms follow one shared clock, kept in radians,
 * which AnimatePlatforms advances.
 */
#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

using SceneTest = WorldTest;

struct SceneEntityCase {
    std::int32_t kind;
    btVector3 origin;
    btVector3 size;
    float mass;
    // Left unset in the player's row, so it must not be read there; the loop below skips that
    // index.
    btVector3 inertia;
};

TEST_F(SceneTest, StartingSceneHoldsTenEntitiesInOrder)
{
    BuildStartingScene();
    // Sizes are half extents. A solid box has an inertia of m / 3 * (a * a + b * b) per axis, here
    // 10 / 3 * (0.09 + 0.09) = 0.6.
    const btVector3 platform(0.45f, 0.15f, 0.45f), cube(0.3f, 0.3f, 0.3f), none(0, 0, 0), cubeInertia(0.6f, 0.6f, 0.6f);
    const SceneEntityCase expected[] = {
        {Static, {0, -1, 0}, {0, 1, 0}, 0, none},        {Character, {1, 0.3f, -1}, {0.1f, 0.3f, 0.1f}, 100, {}},
        {StaticCcd, {-3, 1, -1}, {0.3f, 2, 5}, 0, none}, {Kinematic, {0, 0.5f, 0}, platform, 0, none},
        {Kinematic, {3, 1, 0}, platform, 0, none},       {Kinematic, {3, 2, 2}, platform, 0, none},
        {Dynamic, {0, 6, 0}, cube, 10, cubeInertia},     {Dynamic, {0, 40, 0}, cube, 10, cubeInertia},
        {Dynamic, {0, 80, 0}, cube, 10, cubeInertia},    {Dynamic, {3, 4, 2}, cube, 10, cubeInertia},
    };
    // Has to stop the test on a mismatch, since the loop runs over the entities and a longer list
    // would read past the end of the expected rows.
    ASSERT_EQ(entities.size(), std::size(expected));
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(i);
        const SceneEntityCase& e = expected[i];
        EXPECT_EQ(entities[i]->kind, e.kind);
        EXPECT_EQ(entities[i]->shapeKind, i == 0 ? Plane : i == 1 ? Cylinder : Box);
        EXPECT_EQ(Origin(entities[i]), e.origin);
        EXPECT_EQ(entities[i]->size, e.size);
        EXPECT_EQ(entities[i]->mass, e.mass);
        EXPECT_EQ(entities[i]->spawnTransform.getBasis(), btMatrix3x3::getIdentity());
        if (i != 1) {
            EXPECT_NEAR((entities[i]->localInertia - e.inertia).length(), 0, 1e-5);
        }
        EXPECT_EQ(entities[i]->world, dynamicsWorld);
    }
    EXPECT_EQ(dynamicsWorld->getNumCollisionObjects(), 11); // and the sensor sphere
}

TEST_F(SceneTest, QuarterCyclePutsThePlatformsInPlace)
{
    BuildStartingScene();
    AnimatePlatforms(1.0); // pi/2 per second
    EXPECT_DOUBLE_EQ(platformClock, std::numbers::pi / 2);

    // The clock is the turning angle, and at pi/2 its cosine is 0 and its sine 1. Matrices here
    // keep the translation in the last row, so the first row says where the platform's +x axis
    // points: to -z.
    const Matrix spin = GetEntityMatrix(entities[3]);
    const float expected[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0.5f, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(spin.m[r][c], expected[r][c], 1e-6) << r << "," << c;
    // One platform has moved 1 m along z from (3, 1, 0), the other 1.5 m down from (3, 2, 2).
    EXPECT_NEAR((Origin(entities[4]) - btVector3(3, 1, 1)).length(), 0, 1e-6);
    EXPECT_NEAR((Origin(entities[5]) - btVector3(3, 0.5f, 2)).length(), 0, 1e-6);
    // The body itself is moved at once, with no physics step in between.
    EXPECT_EQ(entities[4]->body->getWorldTransform().getOrigin(), Origin(entities[4]));
    // The animation must leave the spawn transform alone: it still says z 0 while the platform is
    // at z 1.
    EXPECT_EQ(entities[4]->spawnTransform.getOrigin(), btVector3(3, 1, 0));
}

struct ClockCase {
    const char* name;
    // The clock values are in radians and the frame time in seconds; one second adds pi/2.
    double start, frameTime, after;
};

class ClockTest : public WorldTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, ClockWrapsToZeroNotByTwoPi)
{
    BuildStartingScene();
    platformClock = GetParam().start;
    AnimatePlatforms(GetParam().frameTime);
    EXPECT_NEAR(platformClock, GetParam().after, 1e-12);
}

// 6.0 + 0.157 stays below two pi, about 6.283, and is kept. 6.2 + 0.157 = 6.357 passes it and
// becomes 0, not the remainder 0.074. A 10 s frame adds 15.7, more than two turns, and also ends
// at 0.
INSTANTIATE_TEST_SUITE_P(Values, ClockTest,
                         ::testing::Values(ClockCase{"advances", 1.0, 0.5, 1.0 + std::numbers::pi / 4},
                                           ClockCase{"just_below", 6.0, 0.1, 6.0 + 0.1 * std::numbers::pi / 2},
                                           ClockCase{"reaches_two_pi", 6.2, 0.1, 0.0},
                                           ClockCase{"long_frame", 0.0, 10.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, MissingPlatformsAreLeftAlone)
{
    AnimatePlatforms(1.0); // only the ground and the player exist
    EXPECT_EQ(Origin(entities[0]), btVector3(0, -1, 0));
    EXPECT_EQ(Origin(entities[1]), btVector3(1, 0.3f, -1));
}

// ---- UpdateWorld by state ---------------------------------------------------------------------------

struct StateCase {
    const char* name;
    std::int32_t state;
    bool consoleOpen;
    bool worldMoves;
    bool cameraMoves;
    // Compared with the flags only in states that rewrite them. In the other rows it just sets the
    // flags' starting value and says that the yaw stays put.
    bool inputEnabled;
};

class UpdateWorldTest : public WorldTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(UpdateWorldTest, StateDecidesWhatAdvances)
{
    const StateCase& c = GetParam();
    BuildStartingScene();
    RunFrames(1);
    Player.moveEnabled = Camera.lookEnabled = !c.inputEnabled; // must be rewritten where the state says so
    GameState = c.state;
    DevConsole.open = c.consoleOpen;
    // Every state gets the same mouse movement, so whether the yaw changes depends on the state
    // and the console alone.
    mouse.x.delta = 100;
    const double clock = platformClock;
    const btVector3 cube = Origin(entities[6]);
    const float yaw = orbitYaw;
    const Matrix view = sceneView;

    UpdateWorld();

    // The clock stands for the platforms and the falling cube for the physics. Exact comparison is
    // right here, because a stopped world must not change at all.
    EXPECT_EQ(platformClock != clock, c.worldMoves);
    EXPECT_EQ(Origin(entities[6]) != cube, c.worldMoves);
    EXPECT_EQ(orbitYaw != yaw, c.cameraMoves && c.inputEnabled);
    // The view can change while the yaw does not: with the console open in play, the mouse is
    // ignored but the camera is still updated.
    EXPECT_EQ(std::memcmp(&view, &sceneView, sizeof view) != 0, c.cameraMoves);
    if (c.state == Playing) {
        EXPECT_EQ(Player.moveEnabled, c.inputEnabled);
    }
    if (c.cameraMoves) {
        EXPECT_EQ(Camera.lookEnabled, c.inputEnabled);
    }
}

// The console acts differently by state. In play it only cuts off input while world and camera go
// on; in pause, where the camera can otherwise still orbit, it stops the camera too.
INSTANTIATE_TEST_SUITE_P(States, UpdateWorldTest,
                         ::testing::Values(StateCase{"playing", Playing, false, true, true, true},
                                           StateCase{"playing_console_open", Playing, true, true, true, false},
                                           StateCase{"paused", Paused, false, false, true, true},
                                           StateCase{"paused_console_open", Paused, true, false, false, false},
                                           StateCase{"quit_prompt", QuitPrompt, false, false, false, false},
                                           StateCase{"starting", Starting, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Spawning and resetting -------------------------------------------------------------------------

TEST_F(SceneTest, SpawningThreeCubesAddsThreeAtOnePlace)
{
    BuildStartingScene();
    EXPECT_TRUE(SpawnObject(3, 1.5f, 2, -0.5f, L"cube"));
    ASSERT_EQ(entities.size(), 13u);
    // New entities go to the end of the list, after the ten of the scene. No step has run yet, so
    // the overlapping cubes have not pushed each other apart and the positions match exactly.
    for (std::size_t i = 10; i < 13; ++i) {
        EXPECT_EQ(Origin(entities[i]), btVector3(1.5f, 2, -0.5f));
        EXPECT_EQ(entities[i]->kind, Dynamic);
        EXPECT_EQ(entities[i]->mass, 10.0f);
        EXPECT_EQ(entities[i]->size, btVector3(0.3f, 0.3f, 0.3f));
    }
}

std::wstring ConsoleText()
{
    std::wstring all;
    // The line break keeps a search from matching text that runs from one line into the next.
    for (const std::wstring& line : DevConsole.lines) all += line + L"\n";
    return all;
}

TEST_F(SceneTest, SpawningTestWritesToTheConsoleAndCreatesNothing)
{
    // True means that the id was recognised, not that an entity was made.
    EXPECT_TRUE(SpawnObject(2, 0, 0, 0, L"test"));
    EXPECT_EQ(entities.size(), 2u);
    const std::wstring text = ConsoleText();
    const auto first = text.find(L"callback test");
    ASSERT_NE(first, std::wstring::npos);
    // Searching from just past the first match proves a second message, one for each of the two
    // requested.
    EXPECT_NE(text.find(L"callback test", first + 1), std::wstring::npos);
}

TEST_F(SceneTest, IdsAreCaseSensitive)
{
    EXPECT_FALSE(SpawnObject(1, 0, 0, 0, L"Cube"));
    EXPECT_EQ(entities.size(), 2u);
    EXPECT_NE(ConsoleText().find(L"Unrecognized object id: 'Cube'"), std::wstring::npos);
    EXPECT_FALSE(SpawnBuiltinObject(L"sphere", 0, 0, 0));
}

TEST_F(SceneTest, ResetAllPutsTheStartingSceneBack)
{
    BuildStartingScene();
    keyboard.kForward.state = Held;
    RunFrames(180);
    keyboard.kForward.state = Up;
    // These two checks make sure that the player and a cube have really left their places, so that
    // the reset has something to undo.
    ASSERT_GT(Origin(Player.entity).z(), 1.0f);
    ASSERT_LT(Origin(entities[6]).y(), 5.0f);

    ResetAllEntities();
    const btVector3 spawn[] = {{0, 6, 0}, {0, 40, 0}, {0, 80, 0}, {3, 4, 2}};
    for (int i = 0; i < 4; ++i) {
        Entity* cube = entities[6 + i];
        EXPECT_EQ(Origin(cube), spawn[i]);
        EXPECT_EQ(cube->body->getLinearVelocity(), btVector3(0, 0, 0));
        // Bullet does not simulate sleeping bodies. A cube that had come to rest would otherwise
        // hang at its spawn point instead of falling again.
        EXPECT_TRUE(cube->body->isActive());
    }
    EXPECT_EQ(Origin(Player.entity), btVector3(1, 0.3f, -1));
    RunFrames(30);
    EXPECT_LT(Origin(entities[6]).y(), 6.0f); // falling again
    EXPECT_LT(Origin(entities[7]).y(), 40.0f);
}

// ---- Robustness -------------------------------------------------------------------------------------

TEST_F(SceneTest, CubesSpawnedInsideThePlayerByTheWallLeaveTheCameraFinite)
{
    BuildStartingScene();
    SetEntityTransform(Player.entity, TranslationMatrix(-2.55f, 0.3f, -1)); // touching the wall
    // All 300 cubes overlap each other and the player, which gives the solver very large
    // corrections to make right beside the wall.
    ASSERT_TRUE(SpawnObject(300, -2.55f, 0.3f, -1, L"cube"));
    keyboard.kLeft.state = Held; // walking into the wall (-x)
    for (int i = 0; i < 120; ++i) {
        selectedEntityIndex = i * 7919; // wanders over and past the list
        UpdateWorld();
        // Stops at the first bad frame, so the message names the frame where the values broke
        // down.
        ASSERT_TRUE(IsFinite(sceneView)) << "frame " << i;
        ASSERT_TRUE(std::isfinite(Camera.eye.x) && std::isfinite(Camera.focus.y) && std::isfinite(Camera.heading));
    }
}

} // namespace
