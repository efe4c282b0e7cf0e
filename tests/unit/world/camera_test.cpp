/*
 * Checks how the camera turns its settings and input into a view, from the smoothing function
 * alone up to whole frames in the fixture's world. Tests write the shared orbit, zoom, field of
 * view, mouse and settings globals, then call UpdateCamera or RunFrames and read the results back.
 * Those results follow one path: limited orbit values give the eye and focus goals, smoothing
 * moves the eye and focus towards them, and a collision ray may pull the view's eye closer.
 * Several tests switch the wobble off, because then one update reaches the goal exactly.
 */
#include <bit>

#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

using CameraTest = WorldTest;

// Brings the camera's vectors into Bullet's type, for its subtraction, length and exact
// comparison.
btVector3 Bt(Float3 v)
{
    return {v.x, v.y, v.z};
}

// ---- ApproachGoal -----------------------------------------------------------------------------------

struct ApproachCase {
    const char* name;
    // The part of the way still left after one second is about 1 - factor: 0.9999999 leaves
    // roughly one ten-millionth.
    double factor;
    double frameTime;
    double covered; // fraction of the distance covered in one call
};

class ApproachTest : public ::testing::TestWithParam<ApproachCase> {};

TEST_P(ApproachTest, CoversTheExpectedFraction)
{
    const ApproachCase& c = GetParam();
    // The axes differ on purpose: x has 100 to go, y nothing and z 200. The same fraction must be
    // covered on each, so the point moves along a straight line.
    const Float3 p = ApproachGoal({0, 10, -100}, {100, 10, 100}, c.factor, c.frameTime);
    EXPECT_NEAR(p.x, 100 * c.covered, 0.01);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_NEAR(p.z, -100 + 200 * c.covered, 0.02);
}

// The expected fraction is 1 - (1 - factor)^(time / factor). A factor of 1 gives 0 to a positive
// power, so nothing is left and the goal is reached at once. A time of 0 gives a power of 0, so
// everything is left and the point stays.
INSTANTIATE_TEST_SUITE_P(
    Factors, ApproachTest,
    ::testing::Values(ApproachCase{"no_lag_jumps", 1.0, 1.0 / 60, 1.0},
                      ApproachCase{"eye_at_60fps", 0.9999999, 1.0 / 60, 1 - std::pow(1e-7, (1.0 / 60) / 0.9999999)},
                      ApproachCase{"zero_time_stays", 0.9999999, 0.0, 0.0},
                      ApproachCase{"recentre_one_second", 0.99999, 1.0, 1 - std::pow(1e-5, 1 / 0.99999)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApproachGoal, EyeCoversAboutAQuarterOfTheWayInOneFrameAt60)
{
    // 1e-7 to the power 1/60 is about 0.764, which leaves 0.236 covered.
    const Float3 p = ApproachGoal({0, 0, 0}, {1, 0, 0}, 0.9999999, 1.0 / 60);
    EXPECT_NEAR(p.x, 0.236, 0.002);
}

TEST(ApproachGoal, RemainingFractionDoesNotDependOnTheFrameRate)
{
    Float3 fast{0, 0, 0}, slow{0, 0, 0};
    // Both loops add up to one second. Each step multiplies what is left by a power of the same
    // base, so the exponents add up and the number of steps does not matter.
    for (int i = 0; i < 120; ++i) fast = ApproachGoal(fast, {1, 0, 0}, 0.9999999, 1.0 / 120);
    for (int i = 0; i < 30; ++i) slow = ApproachGoal(slow, {1, 0, 0}, 0.9999999, 1.0 / 30);
    EXPECT_NEAR(fast.x, slow.x, 1e-4);
}

// ---- Start-up positions and orbit -------------------------------------------------------------------

TEST_F(CameraTest, SettlesBehindThePlayerLookingAlongPlusZ)
{
    // The head is 0.26 above the entity's origin. It is taken before the frames run, so the checks
    // below also need the player to stay where it is.
    const btVector3 head = Origin(Player.entity) + btVector3(0, 0.26f, 0);
    RunFrames(1);
    EXPECT_NEAR((Bt(Camera.eyeGoal) - (head + btVector3(0, 0, -2))).length(), 0, 1e-6);
    EXPECT_NEAR((Bt(Camera.focusGoal) - (head + btVector3(0, 0, 2))).length(), 0, 1e-6);
    EXPECT_EQ(Camera.eyeSmoothing, 0.9999999);
    EXPECT_EQ(Camera.focusSmoothing, 0.99999999);
    // The goals are right after one frame, but the smoothed eye and focus need time to close in on
    // them.
    RunFrames(120);
    EXPECT_NEAR((Bt(Camera.eye) - (head + btVector3(0, 0, -2))).length(), 0, 1e-3);
    EXPECT_NEAR((Bt(Camera.focus) - (head + btVector3(0, 0, 2))).length(), 0, 1e-3);
    // The heading is an angle from +x towards +z, so looking along +z is a quarter turn.
    EXPECT_NEAR(Camera.heading, std::numbers::pi / 2, 1e-4);
    // Nothing stands between head and eye: the view uses the smoothed eye.
    EXPECT_NEAR((ViewEye(sceneView) - Bt(Camera.eye)).length(), 0, 1e-4);
}

// With the wobble off the smoothing factor is 1, which covers the whole distance in one call. The
// positions can therefore be compared exactly and not within a tolerance.
TEST_F(CameraTest, WithoutWobbleTheCameraFollowsAtOnce)
{
    Settings.CameraWobble = false;
    RunFrames(1);
    EXPECT_EQ(Camera.eyeSmoothing, 1.0);
    EXPECT_EQ(Bt(Camera.eye), Bt(Camera.eyeGoal));
    EXPECT_EQ(Bt(Camera.focus), Bt(Camera.focusGoal));
}

struct OrbitCase {
    const char* name;
    float yaw, pitch, zoom;
    btVector3 eyeOffset; // from the head
};

class OrbitTest : public WorldTest, public ::testing::WithParamInterface<OrbitCase> {};

TEST_P(OrbitTest, EyeSitsZoomTimesRadiusFromTheHead)
{
    Settings.CameraWobble = false;
    orbitYaw = GetParam().yaw;
    orbitPitch = GetParam().pitch;
    zoom = GetParam().zoom;
    SetEntityTransform(Player.entity, TranslationMatrix(20, 0.3f, 20)); // clear of the wall and platforms
    UpdateCamera(kFrame);
    const btVector3 head = Origin(Player.entity) + btVector3(0, 0.26f, 0);
    const btVector3 offset = Bt(Camera.eye) - head;
    EXPECT_NEAR(offset.x(), GetParam().eyeOffset.x(), 1e-4);
    EXPECT_NEAR(offset.y(), GetParam().eyeOffset.y(), 1e-4);
    EXPECT_NEAR(offset.z(), GetParam().eyeOffset.z(), 1e-4);
}

// The distance is zoom * (1 + zoom^2): zoom 1 gives 2, zoom 2 gives 10, and 0.05 is first raised
// to 0.2, giving 0.2 * 1.04 = 0.208. Pitch is measured from straight up along the line of sight,
// so a small pitch looks up and puts the eye below the head.
INSTANTIATE_TEST_SUITE_P(
    Parameters, OrbitTest,
    ::testing::Values(
        OrbitCase{"start", std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, 1, {0, 0, -2}},
        OrbitCase{"yaw0_looks_along_x", 0, std::numbers::pi_v<float> / 2, 1, {-2, 0, 0}},
        OrbitCase{"zoom_2", std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, 2, {0, 0, -10}},
        OrbitCase{
            "zoom_clamped_low", std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2, 0.05f, {0, 0, -0.208f}},
        OrbitCase{"pitch_clamped_low", 0, 0.0f, 1, {-2 * std::sin(0.1f), -2 * std::cos(0.1f), 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    float pitchIn, zoomIn, fovIn;
    float pitchOut, zoomOut, fovOut;
};

class LimitTest : public WorldTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, ClampsTheOrbitParameters)
{
    const LimitCase& c = GetParam();
    orbitPitch = c.pitchIn;
    zoom = c.zoomIn;
    fovScale = c.fovIn;
    Camera.lookEnabled = false; // the limits apply without input too
    UpdateCamera(kFrame);
    EXPECT_FLOAT_EQ(orbitPitch, c.pitchOut);
    EXPECT_FLOAT_EQ(zoom, c.zoomOut);
    EXPECT_FLOAT_EQ(fovScale, c.fovOut);
}

// Pitch stays between 0.1 and pi - 0.1, since at 0 or pi the camera would look straight up or
// down. Zoom has a lower limit of 0.2 and passes 50 unchanged, and the field of view scale stays
// between 0.1 and 3.9.
INSTANTIATE_TEST_SUITE_P(Values, LimitTest,
                         ::testing::Values(LimitCase{"inside", 1, 1, 1, 1, 1, 1},
                                           LimitCase{"low", -5, 0, 0, 0.1f, 0.2f, 0.1f},
                                           LimitCase{"high", 4, 50, 10, 3.041592652f, 50, 3.9f},
                                           LimitCase{"pitch_pi", std::numbers::pi_v<float>, 1, 1, 3.041592652f, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mouse movement turns the camera by 0.005 radians per count times the sensitivity, here 0.01. The
// wheel and the zoom use a fixed 0.0015 per count, which the sensitivity does not change.
TEST_F(CameraTest, MouseOrbitsAndZoomsWithTheRightButton)
{
    Settings.mSensibility = 2.0f;
    mouse.x.delta = 100;
    mouse.y.delta = 50;
    mouse.wheel.delta = 120;
    UpdateCamera(kFrame);
    EXPECT_NEAR(orbitYaw, std::numbers::pi / 2 - 100 * 0.01, 1e-5);
    EXPECT_NEAR(orbitPitch, std::numbers::pi / 2 + 50 * 0.01, 1e-5);
    EXPECT_FLOAT_EQ(zoom, 1);
    EXPECT_NEAR(fovScale, 1 - 120 * 0.0015, 1e-6);

    // The deltas are still set from above, so this second update sees the same movement. With the
    // right button held, y goes to the zoom, 1 + 50 * 0.0015 = 1.075, and the orbit stays still.
    mouse.right.state = Held;
    const float yaw = orbitYaw, pitch = orbitPitch;
    UpdateCamera(kFrame);
    EXPECT_FLOAT_EQ(orbitYaw, yaw);
    EXPECT_FLOAT_EQ(orbitPitch, pitch);
    EXPECT_NEAR(zoom, 1 + 50 * 0.0015, 1e-6);
}

TEST_F(CameraTest, InvertedAxesAndLookDisabled)
{
    Settings.InvertMouseXAxis = true;
    mouse.x.delta = 100;
    UpdateCamera(kFrame);
    // Inverting turns the sign of the yaw change: the same movement now adds 0.5 where it would
    // have subtracted it.
    EXPECT_NEAR(orbitYaw, std::numbers::pi / 2 + 100 * 0.005, 1e-5);

    Camera.lookEnabled = false;
    // With looking enabled, 500 wheel counts would take the scale from 1 to 0.25.
    mouse.wheel.delta = 500;
    const float yaw = orbitYaw;
    UpdateCamera(kFrame);
    EXPECT_FLOAT_EQ(orbitYaw, yaw);
    EXPECT_FLOAT_EQ(fovScale, 1);
}

TEST_F(CameraTest, HeldMiddleButtonRecentresOnThePlayer)
{
    zoom = 3;
    fovScale = 2;
    mouse.middle.state = Pressed; // a fresh press does not count
    UpdateCamera(kFrame);
    EXPECT_FLOAT_EQ(zoom, 3);
    mouse.middle.state = Held;
    UpdateCamera(kFrame);
    EXPECT_FLOAT_EQ(zoom, 1);
    EXPECT_FLOAT_EQ(fovScale, 1);
    // The focus aims at the entity's origin here and not at the head 0.26 above it.
    EXPECT_EQ(Bt(Camera.focusGoal), Origin(Player.entity));
    // A slower factor than the usual 0.99999999: in 1/60 s it covers about 17% of the way and not
    // 26%.
    EXPECT_EQ(Camera.focusSmoothing, 0.99999);
}

TEST_F(CameraTest, ProjectionFollowsTheFieldOfViewScale)
{
    fovScale = 2;
    UpdateCamera(kFrame);
    // A scale of 2 stands for a vertical angle of pi / 2, so the half angle is pi / 4 and h comes
    // out as about 1.
    const float h = std::cos(std::numbers::pi_v<float> / 4) / std::sin(std::numbers::pi_v<float> / 4);
    EXPECT_NEAR(sceneProjection.m[1][1], h, 1e-6);
    EXPECT_NEAR(sceneProjection.m[0][0], h / Settings.aspectRatio, 1e-6);
    // This is the next float above 1. It is compared by its bits because EXPECT_FLOAT_EQ would
    // accept a plain 1 as well.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sceneProjection.m[2][2]), 0x3F800001u);
    EXPECT_EQ(sceneProjection.m[2][3], 1.0f);
    // Puts the near plane at 0.001: there z * m[2][2] + m[3][2] is 0, the smallest depth.
    EXPECT_FLOAT_EQ(sceneProjection.m[3][2], -sceneProjection.m[2][2] * 0.001f);
}

// ---- The collision ray ----------------------------------------------------------------------------

TEST_F(CameraTest, PullsInInFrontOfTheWall)
{
    BuildStartingScene();
    Settings.CameraWobble = false;
    // The player 0.7 m in front of the wall's face (x = -2.7), the camera looking along +x from behind it.
    SetEntityTransform(Player.entity, TranslationMatrix(-2.0f, 0.3f, -1));
    orbitYaw = 0;
    // The orbit puts the eye 2 behind the head, at x = -4, on the far side of the wall. The ray
    // from the head meets the face at -2.7, and the view's eye stops 0.1 before it, at -2.6. Only
    // the view is pulled in; Camera.eye keeps its place.
    UpdateCamera(kFrame);
    const btVector3 head(-2.0f, 0.56f, -1);
    EXPECT_NEAR(Camera.eye.x, -4.0f, 1e-4); // the smoothed eye stays behind the wall
    const btVector3 eye = ViewEye(sceneView);
    EXPECT_NEAR(eye.x(), -2.7 + 0.1, 1e-3);
    EXPECT_NEAR(eye.y(), head.y(), 1e-3);
    EXPECT_NEAR(eye.z(), head.z(), 1e-3);

    // Turned away from the wall the view eye is the smoothed eye again.
    orbitYaw = std::numbers::pi_v<float>;
    UpdateCamera(kFrame);
    EXPECT_NEAR((ViewEye(sceneView) - Bt(Camera.eye)).length(), 0, 1e-4);
    EXPECT_NEAR(Camera.eye.x, 0.0f, 1e-4);
}

// ---- The target -------------------------------------------------------------------------------------

struct TargetCase {
    const char* name;
    std::int32_t selected;
    std::size_t target;
};

class TargetTest : public WorldTest, public ::testing::WithParamInterface<TargetCase> {};

// The index is read as unsigned and reduced by the length of the list, here 10, so 25 picks entry
// 5. A signed remainder would turn -1 into -1, which is outside the list.
TEST_P(TargetTest, SelectedIndexIsTakenModuloTheListAsUnsigned)
{
    BuildStartingScene();
    Settings.CameraWobble = false;
    selectedEntityIndex = GetParam().selected;
    RunFrames(1);
    // The target's position is read after the frame, since the entity may have moved during it.
    const btVector3 head = Origin(entities[GetParam().target]) + btVector3(0, 0.26f, 0);
    EXPECT_NEAR((Bt(Camera.eyeGoal) - (head + btVector3(0, 0, -2))).length(), 0, 1e-4);
    // A view matrix with a NaN or an infinity in it would not show in the goal check above.
    EXPECT_TRUE(IsFinite(sceneView));
}

INSTANTIATE_TEST_SUITE_P(Indices, TargetTest,
                         ::testing::Values(TargetCase{"player", 1, 1}, TargetCase{"past_the_end", 25, 5},
                                           TargetCase{"minus_one", -1, 5},             // 4294967295 mod 10
                                           TargetCase{"most_negative", INT32_MIN, 8}), // 2147483648 mod 10
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
