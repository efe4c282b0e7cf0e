/*
 * Checks the registry of spawnable object types through its global list, the calls recorded by the
 * test callbacks and the lines left in the console. The fixture empties all three before a test
 * and puts the saved type list back afterwards, so a test sees just the types it registers itself.
 */
#include "world/spawn_registry.h"

#include <gtest/gtest.h>

#include "unit/console/console_test_support.h"

namespace {

class SpawnRegistry : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved_ = objectTypes;
        objectTypes.clear();
        SpawnCalls().clear();
        ClearConsoleBuffer();
    }
    void TearDown() override
    {
        objectTypes = saved_;
        ClearConsoleBuffer();
    }

  private:
    std::vector<ObjectType> saved_;
};

TEST_F(SpawnRegistry, RegisterAppendsEvenDuplicates)
{
    EXPECT_TRUE(RegisterObjectType(L"test", RecordSpawn));
    EXPECT_TRUE(RegisterObjectType(L"cube", RecordSpawn));
    // The second "cube" fails on purpose: if a later registration replaced the earlier one, the
    // spawn at the end would return false.
    EXPECT_TRUE(RegisterObjectType(L"cube", FailSpawn));
    ASSERT_EQ(objectTypes.size(), 3u);
    EXPECT_EQ(objectTypes[0].id, L"test");
    EXPECT_EQ(objectTypes[1].id, L"cube");
    // The first registration of an id wins.
    EXPECT_TRUE(SpawnObject(1, 0, 0, 0, L"cube"));
}

TEST_F(SpawnRegistry, SpawnRunsTheCallbackCountTimesAtOnePosition)
{
    RegisterObjectType(L"cube", RecordSpawn);
    EXPECT_TRUE(SpawnObject(3, 1.0f, 2.0f, -3.0f, L"cube"));
    ASSERT_EQ(SpawnCalls().size(), 3u);
    for (const SpawnCall& call : SpawnCalls()) {
        EXPECT_EQ(call.id, L"cube");
        EXPECT_EQ(call.x, 1.0f);
        EXPECT_EQ(call.y, 2.0f);
        EXPECT_EQ(call.z, -3.0f);
    }
    EXPECT_TRUE(ConsoleAnswers().empty());
    EXPECT_FALSE(SpawnObject(0, 0, 0, 0, L"cube")) << "count 0: false";
    EXPECT_EQ(SpawnCalls().size(), 3u);
}

TEST_F(SpawnRegistry, ResultIsThatOfTheLastCall)
{
    RegisterObjectType(L"broken", FailSpawn);
    // A failing callback does not end the loop: with count 2 both calls are recorded.
    EXPECT_FALSE(SpawnObject(2, 0, 0, 0, L"broken"));
    EXPECT_EQ(SpawnCalls().size(), 2u);
}

TEST_F(SpawnRegistry, UnknownIdIsAnsweredInTheConsole)
{
    RegisterObjectType(L"cube", RecordSpawn);
    // Ids are compared with case, so "Cube" does not find "cube", and the message repeats the id
    // as typed.
    EXPECT_FALSE(SpawnObject(1, 0, 0, 0, L"Cube"));
    const auto answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, L"Unrecognized object id: 'Cube'");
    EXPECT_EQ(answers[0].level, 3);
    EXPECT_TRUE(SpawnCalls().empty());
}

TEST_F(SpawnRegistry, NullCallbackSpawnsNothing)
{
    RegisterObjectType(L"empty", nullptr);
    EXPECT_FALSE(SpawnObject(2, 0, 0, 0, L"empty"));
}

} // namespace
