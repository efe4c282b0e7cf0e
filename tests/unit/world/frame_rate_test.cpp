// The player on the starting scene's ground and platforms, driven through UpdateWorld at fixed frame
// rates from 30 to 1000 frames per second: what the player does must not depend on the rate.
#include "unit/world/world_fixture.h"

using namespace world_test;

namespace {

constexpr std::size_t kSpinningPlatform = 3;
constexpr std::size_t kSlidingPlatform = 4;
constexpr std::size_t kRisingPlatform = 5;

// Centre of the player's body above a platform's centre when it stands on it: half the platform's
// height plus half the player's.
constexpr float kStandingHeight = 0.15f + 0.3f;

struct Rate {
    double fps;
};

class FrameRateTest : public WorldTest, public ::testing::WithParamInterface<Rate> {
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        BuildStartingScene();
        // The four cubes fall onto the platforms the player stands on here; put them out of the way.
        for (std::size_t i = 6; i < 10; ++i)
            SetEntityTransform(entities[i], TranslationMatrix(10.0f + 2.0f * static_cast<float>(i), 0.3f, 10.0f));
        FrameClock.frameTime = 1.0 / GetParam().fps;
    }

    int FramesFor(double seconds) const { return static_cast<int>(std::lround(seconds * GetParam().fps)); }

    static void PlacePlayer(float x, float y, float z)
    {
        SetEntityTransform(Player.entity, TranslationMatrix(x, y, z));
        // Also where the motion state is interpolated from, for frames that take no substep.
        Player.entity->body->setInterpolationWorldTransform(Player.entity->body->getWorldTransform());
        Player.entity->body->setLinearVelocity({0, 0, 0});
    }

    // A quick press: the jump key is down for two frames, pressed and then released, as the button
    // states go when key-down and key-up arrive in consecutive frames.
    static void TapJump()
    {
        keyboard.kJump.state = Pressed;
        UpdateWorld();
        keyboard.kJump.state = Released;
        UpdateWorld();
        keyboard.kJump.state = Up;
    }

    // Highest rise of the player's body above base() during the given time.
    template <typename Base> float PeakOver(double seconds, Base base)
    {
        float peak = -1e9f;
        for (int i = 0; i < FramesFor(seconds); ++i) {
            UpdateWorld();
            peak = std::max(peak, Origin(Player.entity).y() - base());
        }
        return peak;
    }
};

std::string RateName(const ::testing::TestParamInfo<Rate>& info)
{
    return "fps" + std::to_string(static_cast<int>(info.param.fps));
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateTest, ::testing::Values(Rate{30}, Rate{60}, Rate{144}, Rate{500}, Rate{1000}),
                         RateName);

TEST_P(FrameRateTest, WalkingTwoSecondsCoversFourMetres)
{
    PeakOver(0.5, [] { return 0.0f; }); // settle on the ground
    const btVector3 start = Origin(Player.entity);
    keyboard.kForward.state = Held;
    for (int i = 0; i < FramesFor(2.0); ++i) UpdateWorld();
    const btVector3 moved = Origin(Player.entity) - start;
    EXPECT_NEAR(moved.z(), 4.0, 0.04 * 2);
    EXPECT_NEAR(moved.x(), 0.0, 0.02);
    EXPECT_FALSE(Player.airborne);
}

TEST_P(FrameRateTest, EveryTapOnTheGroundJumpsOneAndAQuarterMetres)
{
    const auto ground = [] { return 0.3f; };
    PeakOver(0.5, ground);
    int jumps = 0;
    for (int tap = 0; tap < 20; ++tap) {
        SCOPED_TRACE(tap);
        ASSERT_FALSE(Player.airborne);
        TapJump();
        const float rise = PeakOver(1.3, ground);
        if (rise > 0.5f) {
            ++jumps;
            EXPECT_NEAR(rise, 1.25, 0.03 * 1.25);
        }
    }
    EXPECT_EQ(jumps, 20);
}

TEST_P(FrameRateTest, StandingOnTheRisingPlatformStaysGroundedAndTapsJump)
{
    const Entity* platform = entities[kRisingPlatform];
    PlacePlayer(3, 1 + kStandingHeight, 2); // where the platform is from the first frame on
    const auto top = [platform] { return Origin(platform).y() + kStandingHeight; };

    PeakOver(0.5, top); // lands on it
    int airborneFrames = 0;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < FramesFor(8.0); ++i) {
        UpdateWorld();
        airborneFrames += Player.airborne ? 1 : 0;
        const float gap = Origin(Player.entity).y() - top();
        lowest = std::min(lowest, gap);
        highest = std::max(highest, gap);
    }
    EXPECT_LE(airborneFrames, 3);
    EXPECT_GT(lowest, -0.01f);
    EXPECT_LT(highest, 0.03f); // Bullet carries it through a whole step of the platform's rise

    // Taps at every phase of the platform's cycle, each once the player has stood for a moment again.
    int jumps = 0;
    for (int tap = 0; tap < 20; ++tap) {
        for (int i = 0, standing = 0; i < FramesFor(1.0) && standing < FramesFor(0.1); ++i) {
            UpdateWorld();
            standing = Player.airborne ? 0 : standing + 1;
        }
        TapJump();
        if (PeakOver(1.3, top) > 0.5f) ++jumps;
    }
    EXPECT_EQ(jumps, 20);
    EXPECT_LT(std::abs(Origin(Player.entity).y() - top()), 0.03f); // still on it
}

TEST_P(FrameRateTest, StandingOnTheSlidingPlatformIsCarriedAlong)
{
    const Entity* platform = entities[kSlidingPlatform];
    PlacePlayer(3, 1 + kStandingHeight, 0); // the platform's centre in the first frame
    PeakOver(0.2, [platform] { return Origin(platform).y() + kStandingHeight; }); // lands on it
    const float offset = Origin(Player.entity).z() - Origin(platform).z();
    int airborneFrames = 0;
    float worst = 0, lowestZ = 1e9f, highestZ = -1e9f;
    // Two whole slides to either end and back (one takes four seconds).
    for (int i = 0; i < FramesFor(8.0); ++i) {
        UpdateWorld();
        const btVector3 p = Origin(Player.entity), q = Origin(platform);
        airborneFrames += Player.airborne ? 1 : 0;
        worst = std::max(worst, std::abs(p.z() - q.z() - offset));
        lowestZ = std::min(lowestZ, p.z());
        highestZ = std::max(highestZ, p.z());
        if (p.y() < q.y()) {
            ADD_FAILURE() << "fell off after " << i << " frames";
            break;
        }
    }
    EXPECT_NEAR(highestZ - lowestZ, 2.0, 0.1); // carried a metre to either side...
    EXPECT_LT(worst, 0.03f);                   // ...without slipping on the platform
    EXPECT_LE(airborneFrames, 3);
    EXPECT_NEAR(Origin(Player.entity).x(), 3, 0.02);
}

// Signed angle about +y from a to b in the ground plane (positive from +x toward +z).
double TurnBetween(const btVector3& a, const btVector3& b)
{
    return std::atan2(a.x() * b.z() - a.z() * b.x(), a.x() * b.x() + a.z() * b.z());
}

// Where the platform's own +x axis points.
btVector3 PlatformAxis(const Entity* platform)
{
    const Matrix m = GetEntityMatrix(platform);
    return {m.m[0][0], 0, m.m[0][2]};
}

TEST_P(FrameRateTest, StandingStillOnTheSpinningPlatformKeepsItsRadius)
{
    const Entity* platform = entities[kSpinningPlatform];
    PlacePlayer(0.3f, 0.5f + kStandingHeight, 0);
    float worst = 0;
    double playerTurn = 0, platformTurn = 0;
    btVector3 lastPlayer = Origin(Player.entity);
    btVector3 lastAxis = PlatformAxis(platform);
    for (int i = 0; i < FramesFor(30.0); ++i) {
        UpdateWorld();
        const btVector3 p = Origin(Player.entity);
        worst = std::max(worst, std::abs(std::hypot(p.x(), p.z()) - 0.3f));
        playerTurn += TurnBetween(lastPlayer, btVector3(p.x(), 0, p.z()));
        platformTurn += TurnBetween(lastAxis, PlatformAxis(platform));
        lastPlayer = btVector3(p.x(), 0, p.z());
        lastAxis = PlatformAxis(platform);
        if (p.y() < 0.8f) {
            ADD_FAILURE() << "fell off after " << i << " frames";
            break;
        }
    }
    EXPECT_LT(worst, 0.03f);
    // Carried round with the platform, about a quarter turn a second.
    EXPECT_LT(platformTurn, -30 * std::numbers::pi / 2 * 0.95);
    EXPECT_NEAR(playerTurn, platformTurn, 0.1); // the first frame stands on nothing yet
}

TEST_P(FrameRateTest, BackAgainstTheWallTheViewEyeStaysOnThePlayersSide)
{
    Settings.CameraWobble = false;
    orbitYaw = 0;                 // the camera behind the player, looking along +x away from the wall
    PlacePlayer(-2.6f, 0.3f, -1); // the wall's face is at x = -2.7, the player's radius 0.1
    for (int i = 0; i < FramesFor(1.0); ++i) {
        UpdateWorld();
        const btVector3 eye = ViewEye(sceneView);
        ASSERT_GT(eye.x(), -2.7f) << "frame " << i;
        ASSERT_LT(eye.x(), Origin(Player.entity).x() + 0.01f) << "frame " << i;
    }
    EXPECT_NEAR(Camera.eye.x, Origin(Player.entity).x() - 2, 1e-3); // the smoothed eye stays behind
}

} // namespace
