// The world's hash: each part of the state a replay must reproduce changes it when changed alone.
#include <functional>

#include "world/world_hash.h"
#include "world_fixture.h"

namespace world_test {
namespace {

btRigidBody* LastBody()
{
    // Needs a non-empty list whose last entry is not null; SetUp asserts both before a case runs.
    return entities.back()->body;
}

struct HashCase {
    const char* name;
    std::function<void()> change;
};
void PrintTo(const HashCase& c, std::ostream* os)
{
    *os << c.name;
}

// TEST_F and TEST_P share this fixture. A TEST_F body must not call GetParam(), as it runs without
// a parameter.
class WorldHashTest : public WorldTest, public ::testing::WithParamInterface<HashCase> {
  protected:
    void SetUp() override
    {
        // The base comes first: it clears the console's lines and pending line, so text set before
        // it would be lost, and it builds the bodies asserted below.
        WorldTest::SetUp();
        DevConsole.lines = {L"&#00first line", L"&#02second line"};
        DevConsole.pendingLine = L"&#01pending";
        DevConsole.input = L"spawn cube";
        // With two entities or more, the first-body and last-body cases change different entities,
        // so a hash that stops after the first is noticed.
        ASSERT_GE(entities.size(), 2u);
        ASSERT_NE(LastBody(), nullptr);
    }
};

TEST_F(WorldHashTest, SameStateSameHash)
{
    EXPECT_EQ(WorldHash(), WorldHash());
}

TEST_P(WorldHashTest, ChangesWhenTheFieldAloneChanges)
{
    // The world is rebuilt for each case, so the difference comes from this one change and not
    // from earlier cases.
    const std::uint64_t before = WorldHash();
    GetParam().change();
    EXPECT_NE(WorldHash(), before) << GetParam().name;
}

// The smallest step of a float: a replay that is off by one bit is another world.
float Nudge(float value)
{
    // Steps upwards for values below 1e9: 1.0 becomes about 1.00000012, and 0 becomes the smallest
    // positive denormal, not 0 again.
    return std::nextafter(value, 1e9f);
}

btVector3 NudgeX(const btVector3& v)
{
    return {Nudge(v.x()), v.y(), v.z()};
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WorldHashTest,
    ::testing::Values(
        HashCase{"first_body_origin",
                 [] {
                     // getWorldTransform() returns a reference, so the body itself is changed,
                     // without a simulation step that would alter other fields too.
                     btTransform& t = entities.front()->body->getWorldTransform();
                     t.setOrigin(NudgeX(t.getOrigin()));
                 }},
        HashCase{"last_body_origin",
                 [] {
                     btTransform& t = LastBody()->getWorldTransform();
                     t.setOrigin(NudgeX(t.getOrigin()));
                 }},
        HashCase{"body_rotation",
                 [] {
                     btTransform& t = LastBody()->getWorldTransform();
                     t.getBasis()[2] = NudgeX(t.getBasis()[2]);
                 }},
        HashCase{"linear_velocity", [] { LastBody()->setLinearVelocity(NudgeX(LastBody()->getLinearVelocity())); }},
        HashCase{"angular_velocity", [] { LastBody()->setAngularVelocity(NudgeX(LastBody()->getAngularVelocity())); }},
        HashCase{"entity_count", [] { entities.push_back(nullptr); }},
        HashCase{"camera_look_enabled", [] { Camera.lookEnabled = !Camera.lookEnabled; }},
        HashCase{"camera_eye", [] { Camera.eye.y = Nudge(Camera.eye.y); }},
        HashCase{"camera_eye_goal", [] { Camera.eyeGoal.z = Nudge(Camera.eyeGoal.z); }},
        HashCase{"camera_eye_smoothing", [] { Camera.eyeSmoothing = 0.5; }},
        HashCase{"camera_focus", [] { Camera.focus.x = Nudge(Camera.focus.x); }},
        HashCase{"camera_focus_goal", [] { Camera.focusGoal.y = Nudge(Camera.focusGoal.y); }},
        HashCase{"camera_focus_smoothing", [] { Camera.focusSmoothing = 0.5; }},
        HashCase{"camera_heading", [] { Camera.heading = Nudge(Camera.heading); }},
        HashCase{"orbit_yaw", [] { orbitYaw = Nudge(orbitYaw); }},
        HashCase{"orbit_pitch", [] { orbitPitch = Nudge(orbitPitch); }}, HashCase{"zoom", [] { zoom = Nudge(zoom); }},
        HashCase{"field_of_view", [] { fovScale = Nudge(fovScale); }},
        HashCase{"game_state", [] { GameState = Paused; }},
        HashCase{"selected_entity", [] { selectedEntityIndex += 1; }},
        HashCase{"console_open", [] { DevConsole.open = true; }},
        HashCase{"console_line_text", [] { DevConsole.lines[0].back() = L'E'; }},
        HashCase{"console_line_added", [] { DevConsole.lines.push_back(L""); }},
        // The same letters split across lines otherwise.
        HashCase{"console_lines_split",
                 [] {
                     // Joined together, both versions give the same characters, so the hash
                     // differs only if it also takes in where a line ends.
                     DevConsole.lines = {L"&#00first line&#02", L"second line"};
                 }},
        HashCase{"console_pending_line", [] { DevConsole.pendingLine += L"x"; }},
        HashCase{"console_typed_text", [] { DevConsole.input = L"spawn cubes"; }}),
    [](const ::testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace world_test
