#include "console/console_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "unit/console/console_test_support.h"
#include "platform/win32.h"
#include "world/player.h"

namespace {

// Drains the thread's whole message queue and tells whether WM_QUIT was in it. Messages are
// removed as they are read, so a second call returns false unless quit was posted again; the tests
// rely on this to check one command at a time.
bool TakeQuit()
{
    bool quit = false;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || msg.message == WM_QUIT;
    }
    return quit;
}

class Commands : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A quit message left in the queue by earlier code would be taken for the first command's.
        TakeQuit();
        // The registry is global, so it is copied and emptied; 'test' and 'cube' are then the only
        // known ids and 'tree' is sure to be unknown.
        savedTypes_ = objectTypes;
        objectTypes.clear();
        RegisterObjectType(L"test", RecordSpawn);
        RegisterObjectType(L"cube", RecordSpawn);
        SpawnCalls().clear();
        ClearConsoleBuffer();
        // The player stands at (5, 6, 7).
        motionState_ = std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), btVector3(5.0f, 6.0f, 7.0f)));
        player_ = std::make_unique<Entity>();
        player_->motionState = motionState_.get();
        savedPlayer_ = Player.entity;
        Player.entity = player_.get();
    }
    void TearDown() override
    {
        // Must happen before the fixture's members are destroyed, or the global would point at a
        // freed entity.
        Player.entity = savedPlayer_;
        objectTypes = savedTypes_;
        ClearConsoleBuffer();
        TakeQuit();
    }

  private:
    std::vector<ObjectType> savedTypes_;
    // Declared before player_, so it is destroyed after it and the entity's raw pointer stays
    // valid for the entity's whole life.
    std::unique_ptr<btDefaultMotionState> motionState_;
    std::unique_ptr<Entity> player_;
    Entity* savedPlayer_ = nullptr;
};

struct Case {
    const wchar_t* line;
    bool result;
    int level; // level of the one answer, -1 for no answer
    const wchar_t* answer;
    int spawns;    // calls of the spawn callback
    float x, y, z; // where they spawned
};

constexpr float P = 0.0f; // unused coordinates

TEST_F(Commands, AnswersAndEffects)
{
    // Without coordinates the player's position (5, 6, 7) is used. The quantity is read as far as
    // it is a number, so '3x' counts as 3, while 'abc' is refused and 99999999999 does not fit an
    // int. Coordinates need three full numbers: '1 2 3z' is refused, yet a further word after
    // three good ones is ignored. Commands and ids are case-sensitive, and a tab does not part
    // words, so it stays in the command name. Blank lines give no answer at all.
    const Case cases[] = {
        {L"spawn cube", true, 1, L"Spawned 1 'cube' at coordinates 5.000000 6.000000 7.000000", 1, 5, 6, 7},
        {L"   spawn    cube  ", true, 1, L"Spawned 1 'cube' at coordinates 5.000000 6.000000 7.000000", 1, 5, 6, 7},
        {L"spawn cube 3 1 2 3", true, 1, L"Spawned 3 'cube' at coordinates 1.000000 2.000000 3.000000", 3, 1, 2, 3},
        {L"spawn cube 2 -1.5 2.25 1e3 ignored", true, 1,
         L"Spawned 2 'cube' at coordinates -1.500000 2.250000 1000.000000", 2, -1.5f, 2.25f, 1000},
        {L"spawn test 2", true, 1, L"Spawned 2 'test' at coordinates 5.000000 6.000000 7.000000", 2, 5, 6, 7},
        {L"spawn cube 3x", true, 1, L"Spawned 3 'cube' at coordinates 5.000000 6.000000 7.000000", 3, 5, 6, 7},
        {L"spawn cube +2", true, 1, L"Spawned 2 'cube' at coordinates 5.000000 6.000000 7.000000", 2, 5, 6, 7},
        {L"spawn", false, 3, L"Missing object ID after command 'spawn'", 0, P, P, P},
        {L"spawn none", false, 3, L"What are you trying to accomplish there?", 0, P, P, P},
        {L"spawn nothing 3", false, 3, L"What are you trying to accomplish there?", 0, P, P, P},
        {L"spawn everything", false, 3, L"You'll have to be more specific", 0, P, P, P},
        {L"spawn cube 0", false, 3, L"Spawn quantity cannot be less then 1", 0, P, P, P},
        {L"spawn cube -4", false, 3, L"Spawn quantity cannot be less then 1", 0, P, P, P},
        {L"spawn cube abc", false, 3, L"'abc' is not a valid quantity", 0, P, P, P},
        {L"spawn cube 99999999999", false, 3, L"'99999999999' is out of range", 0, P, P, P},
        {L"spawn cube -2147483649", false, 3, L"'-2147483649' is out of range", 0, P, P, P},
        {L"spawn cube 2 1", false, 3, L"Unrecognized syntax: '1' - format is 'X Y Z'", 0, P, P, P},
        {L"spawn cube 2 1 2", false, 3, L"Unrecognized syntax: '1 2' - format is 'X Y Z'", 0, P, P, P},
        {L"spawn cube 2 1 2 3z", false, 3, L"Unrecognized syntax: '1 2 3z' - format is 'X Y Z'", 0, P, P, P},
        {L"spawn cube 2 a 2 3", false, 3, L"Unrecognized syntax: 'a 2 3' - format is 'X Y Z'", 0, P, P, P},
        {L"spawn tree", false, 3, L"Unrecognized object id: 'tree'", 0, P, P, P},
        {L"spawn Cube", false, 3, L"Unrecognized object id: 'Cube'", 0, P, P, P},
        {L"Spawn cube", false, 3, L"Unrecognized command: 'Spawn'", 0, P, P, P},
        {L"spawn\tcube", false, 3, L"Unrecognized command: 'spawn\tcube'", 0, P, P, P},
        {L"give", false, 3, L"Missing object ID after command 'give'", 0, P, P, P},
        {L"give sword", false, 3, L"Unrecognized object ID: 'sword'", 0, P, P, P},
        {L"help", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"remove x", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"loadmap", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"load", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"save", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"connect", false, 0, L"I haven't implemented this command yet...", 0, P, P, P},
        {L"HELP", false, 3, L"Unrecognized command: 'HELP'", 0, P, P, P},
        {L"\u0441\u043f\u0430\u0432\u043d", false, 3, L"Unrecognized command: '\u0441\u043f\u0430\u0432\u043d'", 0, P,
         P, P},
        {L"", false, -1, nullptr, 0, P, P, P},
        {L"      ", false, -1, nullptr, 0, P, P, P},
    };
    for (const Case& c : cases) {
        ClearConsoleBuffer();
        SpawnCalls().clear();
        EXPECT_EQ(ExecuteCommand(c.line), c.result) << c.line;
        const auto answers = ConsoleAnswers();
        if (c.answer == nullptr) {
            EXPECT_TRUE(answers.empty()) << c.line;
        } else {
            ASSERT_EQ(answers.size(), 1u) << c.line;
            EXPECT_EQ(answers[0].text, c.answer);
            EXPECT_EQ(answers[0].level, c.level) << c.line;
        }
        ASSERT_EQ(static_cast<int>(SpawnCalls().size()), c.spawns) << c.line;
        for (const SpawnCall& call : SpawnCalls()) {
            EXPECT_EQ(call.x, c.x) << c.line;
            EXPECT_EQ(call.y, c.y) << c.line;
            EXPECT_EQ(call.z, c.z) << c.line;
        }
        EXPECT_FALSE(TakeQuit()) << c.line;
    }
}

// The limit is checked before the id is looked up: 'spawn tree 5000' gets the quantity answer
// although 'tree' is not registered.
TEST_F(Commands, HugeQuantitiesAreRefused)
{
    // Two billion spawns would freeze the game and exhaust memory: one command spawns at most 100.
    for (const wchar_t* line : {L"spawn cube 2147483647", L"spawn test 101", L"spawn tree 5000"}) {
        ClearConsoleBuffer();
        SpawnCalls().clear();
        EXPECT_FALSE(ExecuteCommand(line)) << line;
        const auto answers = ConsoleAnswers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].text, L"Spawn quantity cannot be more than 100");
        EXPECT_EQ(answers[0].level, 3);
        EXPECT_TRUE(SpawnCalls().empty());
    }
    // The limit itself is allowed. The loop's last pass left SpawnCalls empty, so the 100 calls
    // counted here all come from this command.
    EXPECT_TRUE(ExecuteCommand(L"spawn cube 100"));
    EXPECT_EQ(SpawnCalls().size(), 100u);
}

TEST_F(Commands, NonFiniteCoordinatesAreRefused)
{
    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it is refused like
    // 1e999, which overflows even a double.
    for (const wchar_t* coordinates : {L"1e999 0 0", L"0 nan 0", L"0 0 -inf", L"1e39 0 0"}) {
        ClearConsoleBuffer();
        SpawnCalls().clear();
        EXPECT_FALSE(ExecuteCommand(std::wstring(L"spawn cube 1 ") + coordinates));
        const auto answers = ConsoleAnswers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].text, std::wstring(L"'") + coordinates + L"' is out of range");
        EXPECT_TRUE(SpawnCalls().empty()) << coordinates;
    }
    // Large but finite positions are the player's business.
    EXPECT_TRUE(ExecuteCommand(L"spawn cube 1 1e30 0 0"));
}

TEST_F(Commands, FailingSpawnGivesNoFurtherAnswer)
{
    // Goes into the registry that TearDown restores, so the id is gone for the next test.
    RegisterObjectType(L"broken", FailSpawn);
    EXPECT_FALSE(ExecuteCommand(L"spawn broken 2"));
    // Both spawns are tried although the first one fails, and the command reports failure without
    // a 'Spawned' line.
    EXPECT_EQ(SpawnCalls().size(), 2u);
    EXPECT_TRUE(ConsoleAnswers().empty());
}

TEST_F(Commands, VeryLongLine)
{
    const std::wstring word(10000, L'x');
    EXPECT_FALSE(ExecuteCommand(word));
    auto answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, L"Unrecognized command: '" + word + L"'");

    ClearConsoleBuffer();
    // Far too many digits for an int must end in the range answer, quoted in full, and not in a
    // wrapped number or an exception.
    const std::wstring digits(10000, L'9');
    EXPECT_FALSE(ExecuteCommand(L"spawn cube " + digits));
    answers = ConsoleAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text, L"'" + digits + L"' is out of range");
}

TEST_F(Commands, QuitAndExitPostTheQuitMessage)
{
    for (const wchar_t* line : {L"quit", L"exit", L"  quit now"}) {
        ClearConsoleBuffer();
        // False does not mean failure here: quit and exit return it even though they work.
        EXPECT_FALSE(ExecuteCommand(line));
        EXPECT_TRUE(TakeQuit()) << line;
        EXPECT_TRUE(ConsoleAnswers().empty());
    }
    EXPECT_FALSE(ExecuteCommand(L"Quit"));
    EXPECT_FALSE(TakeQuit());
}

TEST_F(Commands, ClearConsoleEmptiesOnlyTheLines)
{
    for (const wchar_t* line : {L"cls", L"clearconsole"}) {
        for (int i = 0; i < 25; ++i) {
            AddConsoleText(0, L"line\n");
        }
        AddConsoleText(1, L"half");
        DevConsole.history = {L"help"};
        DevConsole.input = L"typing";
        EXPECT_EQ(DevConsole.scroll, 5.0f);
        EXPECT_FALSE(ExecuteCommand(line));
        EXPECT_TRUE(DevConsole.lines.empty());
        EXPECT_EQ(DevConsole.scroll, 0.0f);
        // Searched with find because the pending line also carries the colour code &#01 before the
        // text.
        EXPECT_NE(DevConsole.pendingLine.find(L"half"), std::wstring::npos);
        EXPECT_EQ(DevConsole.history.size(), 1u);
        EXPECT_EQ(DevConsole.input, L"typing");
        // The next line written is the first.
        AddConsoleText(0, L"\n");
        ASSERT_EQ(DevConsole.lines.size(), 1u);
        EXPECT_NE(DevConsole.lines[0].find(L"half"), std::wstring::npos);
        ClearConsoleBuffer();
    }
    DevConsole.history.clear();
    DevConsole.input.clear();
}

TEST_F(Commands, SpawnWithoutAPlayerUsesTheOrigin)
{
    // TearDown puts the earlier player back whatever the test leaves here.
    Player.entity = nullptr;
    EXPECT_TRUE(ExecuteCommand(L"spawn cube"));
    ASSERT_EQ(SpawnCalls().size(), 1u);
    EXPECT_EQ(SpawnCalls()[0].x, 0.0f);
    EXPECT_EQ(SpawnCalls()[0].y, 0.0f);
    EXPECT_EQ(SpawnCalls()[0].z, 0.0f);
}

} // namespace
