// The spawn command against the real physics world: cubes become entities at the player's position,
// and quantities or positions that would freeze or corrupt the world are refused with a clear line.
#include <gtest/gtest.h>

#include "console/console_commands.h"
#include "unit/console/console_test_support.h"
#include "unit/world/world_fixture.h"

namespace {

using world_test::IsFinite;
using world_test::Origin;

class SpawnCommand : public world_test::WorldTest {
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ClearConsoleBuffer();
    }
};

TEST_F(SpawnCommand, SpawnCubeThreeAddsThreeCubesAtThePlayer)
{
    const std::size_t before = entities.size();
    ASSERT_TRUE(ExecuteCommand(L"spawn cube 3"));
    ASSERT_EQ(entities.size(), before + 3);
    for (std::size_t i = before; i < entities.size(); ++i) {
        EXPECT_EQ(entities[i]->kind, Dynamic);
        EXPECT_EQ(entities[i]->shapeKind, Box);
        EXPECT_EQ(entities[i]->mass, 10.0f);
        EXPECT_EQ(Origin(entities[i]), Origin(Player.entity));
        EXPECT_TRUE(dynamicsWorld->getCollisionObjectArray().findLinearSearch(entities[i]->body) <
                    dynamicsWorld->getNumCollisionObjects());
    }
    const auto answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].level, 1);
    EXPECT_EQ(answers[0].text, L"Spawned 3 'cube' at coordinates 1.000000 0.300000 -1.000000");

    // The new cubes fall and come apart like any other body.
    RunFrames(120);
    for (std::size_t i = before; i < entities.size(); ++i) EXPECT_TRUE(IsFinite(GetEntityMatrix(entities[i])));
}

TEST_F(SpawnCommand, QuantitiesBeyondTheLimitAreRefusedAndSpawnNothing)
{
    const std::size_t before = entities.size();
    for (const wchar_t* line : {L"spawn cube 2147483647", L"spawn cube 101", L"spawn cube 5000 0 10 0"}) {
        ClearConsoleBuffer();
        EXPECT_FALSE(ExecuteCommand(line));
        EXPECT_EQ(entities.size(), before) << testing::PrintToString(std::wstring(line));
        const auto answers = ConsoleAnswers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].level, 3);
        EXPECT_EQ(answers[0].text, L"Spawn quantity cannot be more than 100");
    }
    // The limit itself is allowed, and the world still steps with the crowd in it.
    EXPECT_TRUE(ExecuteCommand(L"spawn cube 100 0 5 0"));
    EXPECT_EQ(entities.size(), before + 100);
    RunFrames(30);
    for (Entity* entity : entities) EXPECT_TRUE(IsFinite(GetEntityMatrix(entity)));
}

TEST_F(SpawnCommand, FarButFinitePositionsLeaveTheWorldSound)
{
    const std::size_t before = entities.size();
    EXPECT_TRUE(ExecuteCommand(L"spawn cube 1 1e30 0 0"));
    EXPECT_TRUE(ExecuteCommand(L"spawn cube 1 0 -1e30 0"));
    ASSERT_EQ(entities.size(), before + 2);
    RunFrames(30);
    // Whatever becomes of the far cubes, the rest of the world is not poisoned.
    for (std::size_t i = 0; i < before; ++i) EXPECT_TRUE(IsFinite(GetEntityMatrix(entities[i]))) << i;
}

} // namespace
