/*
 * Drives the player through simulated frames and checks the distance, velocity and ground state
 * that result against worked numbers. Most tests set key states or stick deltas on the shared
 * input objects, run whole frames and compare positions before and after. Where a whole frame
 * would blur the result, a test calls the player functions itself: StepPhysics makes the contacts,
 * CheckGround turns them into the airborne flag and the ground's velocity and spin, and MovePlayer
 * acts on those, so the calls must keep that order. On the ground MovePlayer sets velocities; in
 * the air it only adds a force.
 */
#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

using PlayerTest = WorldTest;

// ---- Walking, relative to the camera heading --------------------------------------------------------

struct WalkCase {
    const char* name;
    std::vector<InputButton*> keys;
    // Written to the pad's deltas on each frame; 1 is full deflection, and 0.5 gives half the
    // walking speed.
    float stickX, stickY;
    btVector3 velocity; // with the start-up camera: heading pi/2, forward is +z, left is -x
};

class WalkTest : public WorldTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, OneSecondOfInputCoversTheExpectedDistance)
{
    const WalkCase& c = GetParam();
    RunFrames(30); // the camera settles behind the player
    // The expected vectors hold for this heading only: forward is (cos, sin) of it in x and z, so
    // pi/2 gives +z. Stopping here keeps a camera fault from showing up as a walking fault.
    ASSERT_NEAR(Camera.heading, std::numbers::pi / 2, 1e-3);
    const btVector3 start = Origin(Player.entity);

    for (InputButton* key : c.keys) key->state = Held;
    // Sixty frames make one second, so the distance covered in metres can be compared directly
    // with the velocity in the table.
    for (int i = 0; i < 60; ++i) {
        // A pad reports its deflection as a delta every poll.
        gamepads[0].leftX.delta = c.stickX;
        gamepads[0].leftY.delta = c.stickY;
        UpdateWorld();
    }
    const btVector3 moved = Origin(Player.entity) - start;
    EXPECT_NEAR(moved.x(), c.velocity.x(), 0.05);
    EXPECT_NEAR(moved.y(), 0.0, 0.01);
    EXPECT_NEAR(moved.z(), c.velocity.z(), 0.05);
    EXPECT_FALSE(Player.airborne);
}

// Each axis gets 2 / sqrt(2), about 1.41, so the combined speed stays 2. Adding the two keys
// without normalising would give 2.83.
const float kDiagonal = 2.0f / std::sqrt(2.0f);

// Walking speed is 2 and sprinting doubles it. A direction shorter than 1 scales the speed, so
// half a stick gives 1, but a longer one is cut to length 1: a key plus a full stick adds up to 2
// and still moves at 2.
INSTANTIATE_TEST_SUITE_P(
    Inputs, WalkTest,
    ::testing::Values(
        WalkCase{"forward", {&keyboard.kForward}, 0, 0, {0, 0, 2}},
        WalkCase{"backward", {&keyboard.kBackward}, 0, 0, {0, 0, -2}},
        WalkCase{"left", {&keyboard.kLeft}, 0, 0, {-2, 0, 0}}, WalkCase{"right", {&keyboard.kRight}, 0, 0, {2, 0, 0}},
        WalkCase{"sprint", {&keyboard.kForward, &keyboard.kSprint}, 0, 0, {0, 0, 4}},
        WalkCase{"diagonal_normalised", {&keyboard.kForward, &keyboard.kLeft}, 0, 0, {-kDiagonal, 0, kDiagonal}},
        WalkCase{"opposite_keys_cancel", {&keyboard.kForward, &keyboard.kBackward}, 0, 0, {0, 0, 0}},
        WalkCase{"half_stick_up", {}, 0, 0.5f, {0, 0, 1}}, WalkCase{"full_stick_right", {}, 1.0f, 0, {2, 0, 0}},
        WalkCase{"stick_and_key_capped", {&keyboard.kForward}, 0, 1.0f, {0, 0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, WalkingFollowsTheCameraHeading)
{
    orbitYaw = 0; // the camera looks along +x
    RunFrames(30);
    ASSERT_NEAR(Camera.heading, 0, 1e-3);
    const btVector3 start = Origin(Player.entity);
    keyboard.kForward.state = Held;
    RunFrames(60);
    const btVector3 moved = Origin(Player.entity) - start;
    // The same key moved the player along +z at heading pi/2; at heading 0 the direction is (cos
    // 0, sin 0), which is +x.
    EXPECT_NEAR(moved.x(), 2, 0.05);
    EXPECT_NEAR(moved.z(), 0, 0.05);
}

TEST_F(PlayerTest, BodyTurnsTowardTheDirectionOfTravel)
{
    RunFrames(5);
    keyboard.kRight.state = Held; // +x, a quarter turn from the body's +z
    RunFrames(60);
    // The body's own forward axis is +z, so rotating it by the orientation gives the facing. The z
    // tolerance is wider because a small angle error shows almost fully in z and hardly in x: 0.1
    // rad off gives about 0.995 in x but 0.1 in z.
    const btVector3 facing = quatRotate(Player.entity->body->getOrientation(), btVector3(0, 0, 1));
    EXPECT_NEAR(facing.x(), 1, 0.01);
    EXPECT_NEAR(facing.z(), 0, 0.1);
}

TEST_F(PlayerTest, ConsoleStopsTheKeysButNotTheStick)
{
    DevConsole.open = true;
    const btVector3 start = Origin(Player.entity);
    keyboard.kForward.state = Held;
    keyboard.kJump.state = Held;
    RunFrames(60);
    EXPECT_FALSE(Player.moveEnabled);
    EXPECT_NEAR((Origin(Player.entity) - start).length(), 0, 0.01);

    // The key is released so that the movement measured next can come from the stick alone.
    keyboard.kForward.state = Up;
    for (int i = 0; i < 60; ++i) {
        gamepads[0].leftY.delta = 1;
        UpdateWorld();
    }
    // A full stick covers about 2 m in a second, so 1.5 proves real walking without depending on
    // the exact start.
    EXPECT_GT(Origin(Player.entity).z() - start.z(), 1.5);
}

// ---- Jumping -----------------------------------------------------------------------------------

TEST_F(PlayerTest, JumpStartsAtFiveMetresPerSecondAndRisesAboutOneAndAQuarterMetres)
{
    RunFrames(30);
    keyboard.kForward.state = Held;
    RunFrames(30);
    const float groundY = Origin(Player.entity).y();

    keyboard.kJump.state = Pressed;
    // This frame is run call by call so that the launch velocity can be read before physics
    // changes it. After the frame's four substeps gravity would already have cut 5 to 5 - 10 * 4 /
    // 240, about 4.83.
    AnimatePlatforms(kFrame);
    UpdatePlayer();
    const btVector3 launch = Player.entity->body->getLinearVelocity();
    EXPECT_FLOAT_EQ(launch.y(), 5.0f);
    EXPECT_NEAR(launch.z(), 0.3 * 2.0, 1e-4); // 30 % of the walking speed
    StepPhysics(kFrame);
    UpdateCamera(kFrame);

    keyboard.kJump.state = Up;
    keyboard.kForward.state = Up;
    float peak = groundY;
    bool wasAirborne = false;
    // The flight lasts about 2 * 5 / 10 = 1 s, so 90 frames, or 1.5 s, cover the landing as well.
    for (int i = 0; i < 90; ++i) {
        UpdateWorld();
        peak = std::max(peak, Origin(Player.entity).y());
        wasAirborne |= Player.airborne;
    }
    EXPECT_TRUE(wasAirborne);
    // The height of a jump is v * v / (2 * g) = 25 / 20 = 1.25; the tolerance takes up the error
    // of stepping in substeps.
    EXPECT_NEAR(peak - groundY, 1.25, 0.05);
    EXPECT_FALSE(Player.airborne); // landed
    EXPECT_NEAR(Origin(Player.entity).y(), groundY, 0.01);
}

TEST_F(PlayerTest, NoJumpInTheAir)
{
    SetEntityTransform(Player.entity, TranslationMatrix(1, 3, -1));
    RunFrames(2);
    ASSERT_TRUE(Player.airborne);
    keyboard.kJump.state = Held;
    RunFrames(1);
    // Still falling. A jump would have set the vertical speed to +5, and one frame of gravity
    // could not turn that negative.
    EXPECT_LT(Player.entity->body->getLinearVelocity().y(), 0);
}

TEST_F(PlayerTest, InTheAirOnlyTheAirForcePushes)
{
    SetEntityTransform(Player.entity, TranslationMatrix(1, 10, -1));
    RunFrames(2);
    ASSERT_TRUE(Player.airborne);
    // Clears the fall speed gained in the two frames, so that what is read below comes from this
    // one push.
    Player.entity->body->setLinearVelocity({0, 0, 0});
    CheckGround();
    MovePlayer({0, 0, 1}, 4.0f); // the sprint speed does not matter in the air
    // The force has to be read before the step, because Bullet clears the accumulated forces at
    // the end of stepSimulation. Gravity is not in the sum yet either, as Bullet adds it during
    // the step.
    EXPECT_EQ(Player.entity->body->getTotalForce(), btVector3(0, 0, 500));
    EXPECT_EQ(Player.entity->body->getLinearVelocity(), btVector3(0, 0, 0));
    StepPhysics(kFrame);
    // 500 N on 100 kg for 4 substeps of 1/240 s.
    EXPECT_NEAR(Player.entity->body->getLinearVelocity().z(), 5.0 / 60.0, 1e-4);
}

// ---- Turning toward the direction of travel ------------------------------------------------------

struct TurnCase {
    const char* name;
    Float3 direction;
    float speed;
    // Stands in for a turning support; the spin is put into Player directly, with the ground
    // itself at rest.
    float groundSpin;
    float spin; // resulting angular velocity about y, with the body facing +z
};

class TurnTest : public WorldTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, SpinsAtTenTimesTheRemainingAngleOnTheGround)
{
    const TurnCase& c = GetParam();
    // Contacts are only refreshed inside a substep. Without this step CheckGround could find no
    // ground, and MovePlayer would push with a force instead of setting the velocities checked
    // below.
    StepPhysics(kFrame);
    CheckGround();
    ASSERT_FALSE(Player.airborne);
    // Has to come after CheckGround, which writes the ground spin itself and would overwrite this
    // value.
    Player.groundSpin = {0, c.groundSpin, 0};
    MovePlayer(c.direction, c.speed);
    const btVector3 w = Player.entity->body->getAngularVelocity();
    EXPECT_NEAR(w.y(), c.spin, 1e-4);
    EXPECT_EQ(w.x(), 0);
    EXPECT_EQ(w.z(), 0);
    const btVector3 v = Player.entity->body->getLinearVelocity();
    // The length of the direction scales the speed but not the turn: half a stick at speed 2 moves
    // at 1, yet spins as fast as a full one.
    EXPECT_NEAR(v.x(), c.direction.x * c.speed, 1e-5);
    EXPECT_EQ(v.y(), 0); // standing cancels vertical speed
    EXPECT_NEAR(v.z(), c.direction.z * c.speed, 1e-5);
}

constexpr float kPi = std::numbers::pi_v<float>;

// A quarter turn leaves pi/2, so the spin is 10 * pi/2, about 15.7 rad/s, positive toward +x and
// negative toward -x. Straight behind could go either way and must come out as +pi. With no
// direction or no speed there is nothing to turn toward, and just the ground's spin remains.
INSTANTIATE_TEST_SUITE_P(Directions, TurnTest,
                         ::testing::Values(TurnCase{"ahead", {0, 0, 1}, 2, 0, 0},
                                           TurnCase{"right_quarter", {1, 0, 0}, 2, 0, 10 * kPi / 2},
                                           TurnCase{"left_quarter", {-1, 0, 0}, 2, 0, -10 * kPi / 2},
                                           TurnCase{"behind_counts_positive", {0, 0, -1}, 2, 0, 10 * kPi},
                                           TurnCase{"no_direction", {0, 0, 0}, 2, 0, 0},
                                           TurnCase{"no_speed", {1, 0, 0}, 0, 0, 0},
                                           TurnCase{"carried_by_ground_spin", {0, 0, 0}, 2, 2, 2},
                                           TurnCase{"half_stick_turns_fully", {0.5f, 0, 0}, 2, 0, 10 * kPi / 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Ground ---------------------------------------------------------------------------------------

struct SlopeCase {
    const char* name;
    float degrees;
    bool ground;
};

class SlopeTest : public WorldTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, SteeperThan36DegreesIsNotGround)
{
    // A wide static slab tilted about z, high above the ground plane, with the player dropped onto it.
    const float angle = GetParam().degrees * std::numbers::pi_v<float> / 180;
    const btTransform tilted(btQuaternion(btVector3(0, 0, 1), angle), btVector3(0, 10, 0));
    Entity* slab = CreateEntityWithInertia(Static, Box, 0, {4, 0.5f, 4}, new btDefaultMotionState(tilted), {0, 0, 0},
                                           dynamicsWorld);
    entities.push_back(slab);
    // Sizes are half extents, so the flat slab's top is at 10.5 and the player comes to rest at
    // 10.8. The 0.4 m drop takes about 0.28 s, or 17 frames, which is why counting starts at frame
    // 20.
    SetEntityTransform(Player.entity, TranslationMatrix(0, 11.2f, 0));
    int groundedFrames = 0;
    for (int i = 0; i < 30; ++i) {
        UpdateWorld();
        if (i >= 20) groundedFrames += Player.airborne ? 0 : 1;
    }
    // Together the two checks ask for all ten counted frames or none. A flickering result such as
    // 4 fails for either kind of slope.
    EXPECT_EQ(groundedFrames > 0, GetParam().ground);
    EXPECT_EQ(groundedFrames == 10, GetParam().ground);
}

// 30 and 40 degrees lie on either side of the 36 degree limit.
INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest,
                         ::testing::Values(SlopeCase{"flat", 0, true}, SlopeCase{"deg30", 30, true},
                                           SlopeCase{"deg40", 40, false}, SlopeCase{"deg60", 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, NoContactAtAllIsAirborne)
{
    SetEntityTransform(Player.entity, TranslationMatrix(1, 20, -1));
    StepPhysics(kFrame);
    CheckGround();
    EXPECT_TRUE(Player.airborne);
    EXPECT_EQ(Player.groundVelocity.x, 0);
    EXPECT_EQ(Player.groundSpin.y, 0);
}

// A support turning at 2 rad/s about its axis, 1 m from the player: a platform turned by its transform
// (Bullet learns its speed only in the step), or a body turning at that speed.
class TurningSupportTest : public WorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TurningSupportTest, CarriesThePlayerAlongTheChordOfTheComingStep)
{
    const bool kinematic = GetParam();
    const btTransform start(btQuaternion::getIdentity(), {0, 5, -1});
    Entity* slab = kinematic
                       ? CreateEntityWithInertia(Kinematic, Box, 0, {2, 0.5f, 2}, new btDefaultMotionState(start),
                                                 {0, 0, 0}, dynamicsWorld)
                       : CreateEntity(Dynamic, Box, 1000, {2, 0.5f, 2}, new btDefaultMotionState(start), dynamicsWorld);
    entities.push_back(slab);
    // The slab's top is at 5.5 and the player's half height is 0.3, so 5.79 sinks it by 1 cm and
    // the first step already finds a contact.
    SetEntityTransform(Player.entity, TranslationMatrix(1, 5.79f, -1));
    StepPhysics(kFrame);
    // The time the coming step will simulate is a whole number of substeps, so it can differ from
    // the frame time by up to one substep. The expected velocity is worked out from this value,
    // not from kFrame.
    const double step = NextStepTime(kFrame);
    ASSERT_NEAR(step, kFrame, 1.0 / 240 + 1e-6);
    // With a step of 1/60 s the angle is 1/30 rad. The point 1 m out on +x moves to (cos, 0,
    // -sin), and that displacement divided by the step is about (-0.033, 0, -2.0). The small
    // inward part keeps the player on the circle.
    const double angle = 2 * step;
    if (kinematic) {
        Matrix turned = TranslationMatrix(0, 5, -1);
        turned.m[0][0] = turned.m[2][2] = static_cast<float>(std::cos(angle));
        turned.m[0][2] = -static_cast<float>(std::sin(angle));
        turned.m[2][0] = static_cast<float>(std::sin(angle));
        SetEntityTransform(slab, turned);
    } else {
        // The first step let the slab fall and react to the player, so its pose and speeds are set
        // again to leave a pure turn of 2 rad/s.
        slab->body->setWorldTransform(start);
        slab->body->setLinearVelocity({0, 0, 0});
        slab->body->setAngularVelocity({0, 2, 0});
    }
    // A spin unlike the support's, so that the last check can tell that CheckGround cleared it.
    Player.entity->body->setAngularVelocity({0, 7, 0});

    CheckGround();
    EXPECT_FALSE(Player.airborne);
    // Along the tangent this would be (0, 0, -2).
    EXPECT_NEAR(Player.groundVelocity.x, (std::cos(angle) - 1) / step, 1e-3);
    EXPECT_NEAR(Player.groundVelocity.y, 0, 1e-3);
    EXPECT_NEAR(Player.groundVelocity.z, -std::sin(angle) / step, 1e-3);
    EXPECT_NEAR(Player.groundSpin.y, 2, 1e-3);
    EXPECT_EQ(Player.entity->body->getAngularVelocity(), btVector3(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Supports, TurningSupportTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "kinematic" : "dynamic"); });

TEST_F(PlayerTest, StandingOnTheSpinningPlatformCarriesThePlayerRound)
{
    BuildStartingScene();
    // On the spinning platform (top at y 0.65), 0.3 m from its axis along +x.
    SetEntityTransform(Player.entity, TranslationMatrix(0.3f, 0.95f, 0));
    Player.entity->spawnTransform = Player.entity->body->getWorldTransform();
    RunFrames(60); // a quarter turn: +x goes to -z
    const btVector3 p = Origin(Player.entity);
    EXPECT_FALSE(Player.airborne);
    EXPECT_NEAR(p.x(), 0.0, 0.05);
    EXPECT_NEAR(p.z(), -0.3, 0.05);
    EXPECT_NEAR(p.y(), 0.95, 0.02);
    // The platform turns pi/2 in a second, and the player must report that same rate as its ground
    // spin.
    EXPECT_NEAR(Player.groundSpin.y, std::numbers::pi / 2, 0.05);
}

} // namespace
