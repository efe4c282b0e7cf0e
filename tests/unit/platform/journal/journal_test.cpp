// The journal: a recorded run's answers come back in a replay, a replay that leaves the recording says
// so, and hostile journal files are refused with a clear message and exit code 2.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_format.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"
#include "test_support.h"

namespace {

// Sections become strings so that they can be joined with + and passed to WriteFile. The range
// constructor keeps zero bytes, which a conversion from a C string would cut at.
std::string Bytes(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A start-up section with one setting, then frames of one clock reading each.
std::string SmallJournal(int frames, bool withEnd = true, std::uint64_t hash = 0x1234)
{
    std::vector<std::uint8_t> payload;
    JournalRecord setting;
    setting.kind = JournalRecordKind::ProfileInt;
    setting.section = U"game";
    setting.key = U"Debug";
    setting.values[0] = 1;
    AppendJournalRecord(payload, setting);
    std::string file = Bytes(EncodeJournalHeader()) + Bytes(EncodeJournalSection(JournalSection::StartUp, payload, 1));
    for (int i = 0; i < frames; ++i) {
        payload.clear();
        JournalRecord clock;
        clock.kind = JournalRecordKind::Clock;
        // Frame i, counted from 0, reads 100 + 16 * i, so three frames give 100, 116 and 132.
        // Tests that replay this journal rely on the formula.
        clock.values[0] = 100 + 16 * i;
        AppendJournalRecord(payload, clock);
        file += Bytes(EncodeJournalSection(JournalSection::Frame, payload, 1));
    }
    // Without the end section the file looks like one from a killed run: its frames can be
    // replayed, but there is no frame count or world hash to check against.
    if (withEnd) file += Bytes(EncodeJournalEnd(static_cast<std::uint64_t>(frames), hash));
    return file;
}

// A frame section as bytes, with a head that claims what the test says.
std::string RawSection(char kind, std::uint64_t length, std::uint64_t count, const std::string& payload,
                       bool rightSum = true)
{
    // The head is the kind byte, then length and count in groups of seven bits, lowest first, with
    // the top bit set while more follow: 300 becomes 0xAC 0x02. Both numbers are written as given,
    // whatever the payload really holds, which lets a test claim too much.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(kind)};
    for (std::uint64_t v : {length, count}) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    // The checksum is the low 32 bits of the 64-bit hash, stored lowest byte first. It covers the
    // payload that is really there and not the head, so a false length or count still comes with a
    // matching sum and has to be caught by another check.
    auto sum = static_cast<std::uint32_t>(Fnv1a64(payload.data(), payload.size()));
    if (!rightSum) sum ^= 1;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return Bytes(out) + payload;
}

// The capture has to start before the run and be collected right after it, since googletest allows
// one standard error capture at a time. The exit code is kept aside so that collecting the text
// cannot disturb it.
int RunWithStderr(const std::vector<std::string>& words, std::string* err)
{
    testing::internal::CaptureStderr();
    const int code = RunKorvel(words);
    *err = testing::internal::GetCapturedStderr();
    return code;
}

} // namespace

// Both halves make the same calls in the same order, because a replay answers from the next event
// in the recording. Between them the settings, clock and message queue are changed, so an answer
// taken from the live machine would differ from the recorded one.
TEST(JournalTest, ReplayGivesTheRecordedAnswersNotTheLiveOnes)
{
    ScopedWorkDir dir;
    WriteFile("config.ini", "[game]\nDebug=1\n[controls]\nmSensibility=.25\n");
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Record, "run.journal", false, &error)) << error;
    SetClockOverride(500);
    EXPECT_EQ(JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini"), 1u);
    wchar_t text[32];
    // The result counts characters without the terminator: \".25\" gives 3. During the replay the
    // section is gone from the file, so a live read would fall back to \".5\" and give 2.
    EXPECT_EQ(JournalGetPrivateProfileStringW(L"controls", L"mSensibility", L".5", text, 32, L"./config.ini"), 3u);
    ASSERT_TRUE(JournalBeginFrame());
    EXPECT_EQ(JournalClockMilliseconds(), 500);
    PostMessageW(nullptr, WM_KEYDOWN, 0x50, 7);
    MSG msg{};
    ASSERT_TRUE(JournalPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    // An empty queue is an answer too. It is asked for here so that the replay has to report the
    // end of the messages at the same point.
    EXPECT_FALSE(JournalPeekMessage(&msg));
    EXPECT_TRUE(JournalFlag([] { return true; }));
    const std::int64_t recordedTime = JournalWallTime();
    XINPUT_STATE pad{};
    // Whether a pad is connected depends on the machine, so the result is kept and compared with
    // the replay's, not with a fixed value.
    const DWORD padResult = JournalXInputGetState(1, &pad);
    std::uint64_t idle = 0, kernel = 0, user = 0;
    EXPECT_TRUE(JournalSystemTimes(
        [&] {
            idle = 11, kernel = 22, user = 33;
            return TRUE;
        },
        idle, kernel, user));
    EXPECT_EQ(JournalGetTickCount(), 500u);
    JournalEndFrame();
    EXPECT_EQ(FinishJournal(0xABCDEF), "journal: 1 frames, world 0000000000abcdef");

    // Another folder's settings, another clock, nothing queued: the replay answers as the run did.
    WriteFile("config.ini", "[game]\nDebug=0\n");
    SetClockOverride(9000);
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "run.journal", true, &error)) << error;
    EXPECT_EQ(JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini"), 1u);
    EXPECT_EQ(JournalGetPrivateProfileStringW(L"controls", L"mSensibility", L".5", text, 32, L"./config.ini"), 3u);
    EXPECT_STREQ(text, L".25");
    ASSERT_TRUE(JournalBeginFrame());
    EXPECT_EQ(JournalClockMilliseconds(), 500);
    ASSERT_TRUE(JournalPeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 0x50u);
    EXPECT_EQ(msg.lParam, 7);
    EXPECT_FALSE(JournalPeekMessage(&msg));
    EXPECT_TRUE(JournalFlag([] { return false; }));
    EXPECT_EQ(JournalWallTime(), recordedTime);
    XINPUT_STATE replayedPad{};
    EXPECT_EQ(JournalXInputGetState(1, &replayedPad), padResult);
    // Cleared so that the recorded 11, 22 and 33 have to be filled in again. The weights 1, 10 and
    // 100 in the sum below make exchanged values visible: the right order gives 3531.
    idle = kernel = user = 0;
    bool asked = false;
    EXPECT_TRUE(JournalSystemTimes(
        [&] {
            asked = true;
            return FALSE;
        },
        idle, kernel, user));
    EXPECT_FALSE(asked) << "a replay does not ask the machine";
    EXPECT_EQ(idle + kernel * 10 + user * 100, 11u + 220u + 3300u);
    EXPECT_EQ(JournalGetTickCount(), 500u);
    JournalEndFrame();
    // The run quits where the recording did, to the same world: nothing to say.
    testing::internal::CaptureStderr();
    EXPECT_EQ(FinishJournal(0xABCDEF), "journal: 1 frames, world 0000000000abcdef");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(JournalExitCode(), 0);
    SetClockOverride(-1);
    // The journal calls take no handle, so the open journal is state shared by the whole process.
    // Switching to Off keeps later tests from getting their answers out of this one.
    OpenJournal(JournalMode::Off, "", false, &error);
}

// The recording half takes the message but never asks for its report. The replay can still deliver
// the bytes, so the report has to be stored when the message is taken, not when it is read.
TEST(JournalTest, RawInputReportsComeBackThroughTheJournalsHandles)
{
    ScopedWorkDir dir;
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Record, "keys.journal", false, &error)) << error;
    RAWINPUT report{};
    report.header.dwType = RIM_TYPEKEYBOARD;
    report.data.keyboard.VKey = 0x57;
    report.data.keyboard.Message = WM_KEYDOWN;
    PostMessageW(nullptr, WM_INPUT, 0, reinterpret_cast<LPARAM>(StoreRawInputReport(report)));
    ASSERT_TRUE(JournalBeginFrame());
    MSG msg{};
    ASSERT_TRUE(JournalPeekMessage(&msg));
    JournalEndFrame();
    FinishJournal(1);
    ResetRawInput(); // the live reports are gone

    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "keys.journal", true, &error)) << error;
    ASSERT_TRUE(JournalBeginFrame());
    ASSERT_TRUE(JournalPeekMessage(&msg));
    ASSERT_EQ(msg.message, WM_INPUT);
    UINT size = 0;
    const auto handle = reinterpret_cast<HRAWINPUT>(msg.lParam);
    // With a null buffer the call returns 0 and puts the needed byte count in size. The buffer
    // below is allocated from that number.
    EXPECT_EQ(JournalGetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), 0u);
    ASSERT_GE(size, sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD));
    std::vector<std::uint8_t> buffer(size);
    // Four bytes cannot hold the report, and the call answers with the all-ones error value. A
    // separate variable is used so that size keeps the right count for the next call.
    UINT small = 4;
    EXPECT_EQ(JournalGetRawInputData(handle, RID_INPUT, buffer.data(), &small, sizeof(RAWINPUTHEADER)),
              static_cast<UINT>(-1));
    ASSERT_EQ(JournalGetRawInputData(handle, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)), size);
    RAWINPUT back{};
    // RAWINPUT holds a union whose mouse member is larger than the keyboard one, so a keyboard
    // report may be shorter than the struct. The smaller of both sizes keeps the copy inside the
    // buffer as well as inside the struct.
    std::memcpy(&back, buffer.data(), std::min<std::size_t>(size, sizeof back));
    EXPECT_EQ(back.header.dwType, RIM_TYPEKEYBOARD);
    EXPECT_EQ(back.data.keyboard.VKey, 0x57);
    EXPECT_EQ(back.data.keyboard.Message, WM_KEYDOWN);
    JournalEndFrame();
    testing::internal::CaptureStderr();
    FinishJournal(1);
    testing::internal::GetCapturedStderr();
    OpenJournal(JournalMode::Off, "", false, &error);
}

TEST(JournalTest, AReplayThatLeavesTheRecordingSaysWhereAndFails)
{
    ScopedWorkDir dir;
    WriteFile("frames.journal", SmallJournal(3));
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "frames.journal", true, &error)) << error;
    // The start-up section holds this one setting, and it has to be used up first. Otherwise the
    // replay would leave the recording before frame 1 and the message would name another place.
    EXPECT_EQ(JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini"), 1u);
    ASSERT_TRUE(JournalBeginFrame());
    testing::internal::CaptureStderr();
    // The recording read the clock here, this run reads a tick count.
    JournalGetTickCount();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("frames.journal"), std::string::npos) << said;
    EXPECT_NE(said.find("in frame 1"), std::string::npos) << said;
    EXPECT_NE(said.find("tick count"), std::string::npos) << said;
    JournalEndFrame();
    // Two recorded frames are left, but after a mismatch no further frame begins: the answers
    // would no longer belong to the questions.
    EXPECT_FALSE(JournalBeginFrame());
    FinishJournal(0);
    EXPECT_EQ(JournalExitCode(), 3);

    // The same frames to a different world.
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "frames.journal", true, &error)) << error;
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(JournalBeginFrame());
        EXPECT_EQ(JournalClockMilliseconds(), 100 + 16 * i);
        JournalEndFrame();
    }
    testing::internal::CaptureStderr();
    // SmallJournal stored 0x1234 as the final hash. All three frames matched, so the hash alone
    // makes this replay fail.
    FinishJournal(0x999);
    const std::string world = testing::internal::GetCapturedStderr();
    EXPECT_NE(world.find("different world"), std::string::npos) << world;
    EXPECT_EQ(JournalExitCode(), 3);
    OpenJournal(JournalMode::Off, "", false, &error);
}

TEST(JournalTest, ACutJournalReplaysItsWholeFramesAndSaysItEndedEarly)
{
    ScopedWorkDir dir;
    const std::string whole = SmallJournal(5, false);
    // Killed while the sixth frame was written: part of its section follows the five.
    const std::string part = RawSection('F', 40, 2, "abc");
    // The partial section is 10 bytes: kind, length, count, four checksum bytes and \"abc\".
    // Dropping one leaves 2 payload bytes where the head claims 40, so the cut falls inside the
    // payload and not on a section border.
    WriteFile("cut.journal", whole + part.substr(0, part.size() - 1));
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "cut.journal", true, &error)) << error;
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    int frames = 0;
    testing::internal::CaptureStderr();
    // The loop ends when the next section is incomplete, and the message about the early end is
    // written by that last call. This is why the capture surrounds the whole loop.
    while (JournalBeginFrame()) {
        JournalClockMilliseconds();
        JournalEndFrame();
        ++frames;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, 5);
    EXPECT_NE(said.find("ended early: the recording stops after frame 5"), std::string::npos) << said;
    // The frames are there, the world is not checked: no line of a replay that matched, a status of its own.
    EXPECT_EQ(FinishJournal(7), "journal: 5 frames, world 0000000000000007, the journal ends there without its end, "
                                "not checked");
    EXPECT_EQ(JournalExitCode(), kJournalIncomplete);
    OpenJournal(JournalMode::Off, "", false, &error);
}

// A frame head that claims more than the file holds (up to the largest section there is) reads as a
// killed game's cut: the replay says which frame claims what, and ends as a cut journal does.
TEST(JournalTest, AFrameClaimingMoreThanTheFileHoldsEndsTheReplayAsCut)
{
    ScopedWorkDir dir;
    // The claimed size is exactly the allowed maximum, so the size limit does not refuse it and
    // the shortage of bytes decides. One byte more than the maximum would be a different fault:
    // the hostile cases below show an oversized claim refused at opening.
    WriteFile("claims.journal", SmallJournal(2, false) + RawSection('F', kMaxSectionBytes, 1, "C"));
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "claims.journal", true, &error)) << error;
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    testing::internal::CaptureStderr();
    int frames = 0;
    while (JournalBeginFrame()) {
        JournalClockMilliseconds();
        JournalEndFrame();
        ++frames;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, 2);
    EXPECT_NE(said.find("after frame 2 (frame 3 claims 16777216 bytes where the file holds 1 more"), std::string::npos)
        << said;
    EXPECT_NE(FinishJournal(1).find("not checked"), std::string::npos);
    EXPECT_EQ(JournalExitCode(), kJournalIncomplete);
    OpenJournal(JournalMode::Off, "", false, &error);
}

#if !defined(_WIN32) // the full disk comes from a POSIX file size limit
// A full disk (here a file size limit) during a recording: the frames written are said, the line at
// the end says the journal is incomplete, and the status is not 0.
TEST(JournalTest, ARecordingThatLostFramesSaysSoAndFails)
{
    ScopedWorkDir dir;
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with EFBIG instead, the \"File too large\" expected below.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Record, "full.journal", false, &error)) << error;
    SetClockOverride(100);
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    // Enough frames first that the limit leaves room for the test's captured standard error.
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(JournalBeginFrame());
        // The first frame is left without a clock reading, so the recording also holds a frame
        // with no events. The replay loop further down has to skip the same call.
        if (i > 0) JournalClockMilliseconds();
        JournalEndFrame();
    }
    const auto written = static_cast<rlim_t>(std::filesystem::file_size("full.journal"));
    ASSERT_GT(written, 1000u);
    struct rlimit limit = before;
    // A frame takes at least 8 bytes here: kind, length, count, four checksum bytes and one or
    // more for the clock event. So 40 bytes hold at most 5 of the 20 frames to come. Just the soft
    // limit is lowered, because a process without privileges could not raise the hard one again.
    limit.rlim_cur = written + 40; // some frames more, not all
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(JournalBeginFrame());
        JournalClockMilliseconds();
        JournalEndFrame();
    }
    // Finished while the limit still applies, so that the end section cannot reach the file
    // either. The line counts the 420 frames played (400 + 20), not the fewer ones that were
    // stored.
    const std::string line = FinishJournal(0x42);
    const std::string said = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(said.find("journal 'full.journal' cannot be written (File too large): the recording stops after"),
              std::string::npos)
        << said;
    EXPECT_EQ(line.rfind("journal: 420 frames, world 0000000000000042, incomplete: the journal holds ", 0), 0u) << line;
    EXPECT_NE(line.find(" of them and no end (File too large)"), std::string::npos) << line;
    EXPECT_EQ(JournalExitCode(), kJournalIncomplete);
    // As many whole frames as the message said replay from the file.
    const std::size_t at = said.find("stops after ") + 12;
    // The search text \"stops after \" is 12 characters long, so the position is that of the
    // number, and stoi stops at the first character that is no digit.
    const int kept = std::stoi(said.substr(at));
    EXPECT_GT(kept, 400);
    EXPECT_LT(kept, 420);
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "full.journal", true, &error)) << error;
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    testing::internal::CaptureStderr();
    int frames = 0;
    while (JournalBeginFrame()) {
        // Has to mirror the recording: a clock reading in the first frame would find no event
        // there and end the replay as a mismatch.
        if (frames > 0) JournalClockMilliseconds();
        JournalEndFrame();
        ++frames;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, kept);
    OpenJournal(JournalMode::Off, "", false, &error);
}
#endif

// A WM_INPUT whose report is empty: asked for, it gives no bytes (and copies none from nowhere).

TEST(JournalTest, AnEmptyReportGivesNoBytes)
{
    ScopedWorkDir dir;
    std::vector<std::uint8_t> payload;
    JournalRecord message;
    message.kind = JournalRecordKind::Message;
    message.values = {WM_INPUT, 0, 0, 1, kReport, 0};
    AppendJournalRecord(payload, message);
    // With no frames and no end this is the header and the start-up section, to which the
    // hand-made frame and an end counting 1 frame with hash 5 are added. FinishJournal(5) below
    // matches that hash.
    const std::string startUp = SmallJournal(0, false);
    WriteFile("empty-report.journal",
              startUp + Bytes(EncodeJournalSection(JournalSection::Frame, payload, 1)) + Bytes(EncodeJournalEnd(1, 5)));
    std::string error;
    ASSERT_TRUE(OpenJournal(JournalMode::Replay, "empty-report.journal", true, &error)) << error;
    JournalGetPrivateProfileIntW(L"game", L"Debug", 0, L"./config.ini");
    ASSERT_TRUE(JournalBeginFrame());
    MSG msg{};
    ASSERT_TRUE(JournalPeekMessage(&msg));
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_INPUT));
    const auto handle = reinterpret_cast<HRAWINPUT>(msg.lParam);
    // Starts at a wrong value so that the 0 checked below must have been written by the call.
    UINT size = 99;
    EXPECT_EQ(JournalGetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)), 0u);
    EXPECT_EQ(size, 0u);
    RAWINPUT buffer{};
    // The buffer is large enough, so a result of 0 means that there was nothing to copy; a buffer
    // that is too small gives the all-ones value instead.
    size = sizeof buffer;
    EXPECT_EQ(JournalGetRawInputData(handle, RID_INPUT, &buffer, &size, sizeof(RAWINPUTHEADER)), 0u);
    JournalEndFrame();
    EXPECT_EQ(FinishJournal(5), "journal: 1 frames, world 0000000000000005");
    EXPECT_EQ(JournalExitCode(), 0);
    OpenJournal(JournalMode::Off, "", false, &error);
}

// A journal that is one of the game's files would destroy it: refused before anything is written,
// naming both, whatever the spelling (a symbolic link, ./, a hard link).
TEST(JournalTest, AJournalThatIsOneOfTheGamesFilesIsRefused)
{
    ScopedWorkDir dir;
    namespace fs = std::filesystem;
    WriteFile("log.txt", "the last run's log\n");
    WriteFile("config.ini", "[game]\nDebug=1\n");
    fs::create_directories("Shaders");
    fs::create_directories("Models/more");
    WriteFile("Shaders/main.hlsl", "shader");
    WriteFile("Models/more/chara.fbx", "model");
    // Stays empty. On POSIX systems the path sub/../log.txt resolves only if sub exists.
    fs::create_directories("sub");
    std::vector<std::pair<std::vector<std::string>, const char*>> refused = {
        {{"--record", "log.txt"}, "journal 'log.txt' is the same file as log.txt (the game's log)"},
        {{"--record", "./log.txt"}, "journal './log.txt' is the same file as log.txt (the game's log)"},
        {{"--record", "sub/../log.txt"}, "is the same file as log.txt (the game's log)"},
        {{"--record", "config.ini"}, "journal 'config.ini' is the same file as config.ini (the settings file)"},
        {{"--record", "Shaders/main.hlsl"}, "is the same file as Shaders/main.hlsl (a file the game reads)"},
        {{"--replay", "log.txt"}, "journal 'log.txt' is the same file as log.txt (the game's log)"},
    };
#if !defined(_WIN32) // links as a user makes them (Wine has no symbolic links)
    fs::create_symlink("log.txt", "link.journal");
    // A hard link has no target to follow and its name says nothing about the other one, so the
    // match needs the identity of the file itself. The model lies two folders deep, so subfolders
    // have to be searched too.
    fs::create_hard_link("Models/more/chara.fbx", "hard.journal");
    refused.push_back(
        {{"--record", "link.journal"}, "journal 'link.journal' is the same file as log.txt (the game's log)"});
    refused.push_back(
        {{"--record", "hard.journal"}, "is the same file as Models/more/chara.fbx (a file the game reads)"});
#endif
    for (const auto& [words, says] : refused) {
        SCOPED_TRACE(words[1]);
        std::string err;
        EXPECT_EQ(RunWithStderr(words, &err), 2);
        EXPECT_NE(err.find(says), std::string::npos) << err;
        EXPECT_NE(err.find("a journal needs a file of its own"), std::string::npos) << err;
    }
    // Opening a journal for recording empties the file, so unchanged contents show that the
    // refusal came before the opening.
    EXPECT_EQ(ReadFile("log.txt"), "the last run's log\n");
    EXPECT_EQ(ReadFile("config.ini"), "[game]\nDebug=1\n");
    EXPECT_EQ(ReadFile("Shaders/main.hlsl"), "shader");
    EXPECT_EQ(ReadFile("Models/more/chara.fbx"), "model");
#if !defined(_WIN32)
    // A dangling link that will become the log is the log too.
    fs::remove("log.txt");
    fs::create_symlink("log.txt", "later.journal");
    std::string err;
    EXPECT_EQ(RunWithStderr({"--record", "later.journal"}, &err), 2);
    EXPECT_NE(err.find("is the same file as log.txt (the game's log)"), std::string::npos) << err;
    // Opening the link for writing would have created its target, so the log must still be absent
    // after the refusal.
    EXPECT_FALSE(fs::exists("log.txt"));
#endif
}

// One broken file and the part of the message that has to name its fault. The contents are a
// std::string because they may hold zero bytes; a literal with such bytes needs an explicit
// length.
struct HostileCase {
    const char* name;
    std::string contents; // written as the file unless the case makes something else
    const char* says;
};

TEST(JournalTest, HostileJournalsAreRefusedWithTheFileAndTheFault)
{
    const std::string good = SmallJournal(2);
    std::string versionTwo = good;
    // The version begins at byte 8 of the header and the reserved word at byte 12, which is where
    // the reserved word case below cuts it.
    versionTwo[8] = 2;
    std::string flipped = good;
    // The payload changes but its stored checksum does not. The offset counts back from the end of
    // the file, so it has to be adjusted if the encoding of the end section changes its size.
    flipped[flipped.size() - 17] ^= 0x40; // the last frame's clock reading
    const std::string header = Bytes(EncodeJournalHeader());
    const std::string startUp = SmallJournal(0, false).substr(header.size());
    // A case is valid up to its own fault, so that no earlier check refuses it first; RawSection's
    // matching checksums let the record cases get as far as the records. The two count cases need
    // separate limits: 10^12 events cannot fit in 12 bytes, while 300000 events do fit in 300000
    // bytes and break only the limit of 262144 a frame. The huge section claims 2^40 bytes and
    // holds one.
    const std::vector<HostileCase> cases = {
        {"empty", "", "is empty"},
        {"foreign", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR and more", "is not a Korvel journal"},
        {"text", "journal: 5 frames, world 0123456789abcdef\n", "is not a Korvel journal"},
        {"short", "KORVJ", "is not a Korvel journal"},
        {"other version", versionTwo, "format version 2; this Korvel reads version 1"},
        {"header only", header, "ends before the game started"},
        {"reserved word", header.substr(0, 12) + std::string("\0\0\1\0", 4) + startUp,
         "is corrupted: its header's reserved word is not zero"},
        {"10^12 events", header + startUp + RawSection('F', 12, 1000000000000ull, std::string(12, 'C')),
         "claims 1000000000000 events in 12 bytes"},
        {"more events than a frame holds", header + startUp + RawSection('F', 300000, 300000, std::string(300000, 'N')),
         "claims 300000 events (at most 262144 a frame)"},
        {"huge section", header + startUp + RawSection('F', 1ull << 40, 1, "C"), "claims 1099511627776 bytes"},
        {"checksum", flipped, "fails its checksum"},
        {"unknown record", header + startUp + RawSection('F', 2, 1, "Zz"), "unknown record (kind 0x5A)"},
        {"record beyond its section", header + startUp + RawSection('F', 2, 1, "M\x80"), "malformed record"},
        {"text longer than its section", header + RawSection('S', 4, 1, "I\xff\xff\x03"), "malformed record"},
        {"more bytes than events", header + startUp + RawSection('F', 3, 1, "NNN"), "more than its 1 events"},
        {"no start-up", header + RawSection('F', 1, 1, "N"), "does not begin where it should"},
        {"second start-up", header + startUp + startUp, "does not begin where it should"},
        {"after the end", good + "trailing", "goes on after its end"},
        {"end miscounts", header + startUp + Bytes(EncodeJournalEnd(9, 0)), "its end counts 9 frames"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedWorkDir dir;
        WriteFile("hostile.journal", c.contents);
        std::string err;
        // The generous time limit is there for the huge claims: a reader that looped over or
        // reserved what a head promises would not get through quickly.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunWithStderr({"--replay", "hostile.journal"}, &err), 2);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "no stall";
        EXPECT_NE(err.find("journal 'hostile.journal' "), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(JournalTest, JournalsThatAreNoFilesAreRefusedWithoutWaiting)
{
    ScopedWorkDir dir;
    std::filesystem::create_directory("folder.journal");
    std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"--replay", "folder.journal"}, "journal 'folder.journal' is a directory"},
        {{"--replay", "missing.journal"}, "journal 'missing.journal' does not exist"},
        {{"--record", "folder.journal"}, "journal 'folder.journal' is a directory"},
        {{"--record", "no/such/folder/x.journal"}, "journal 'no/such/folder/x.journal' cannot be written"},
    };
#if !defined(_WIN32) // FIFOs are POSIX
    // Opening a FIFO normally blocks until the other end is opened, and nobody does that here. A
    // plain open would hang the test, so the file type has to be found out without waiting, for
    // reading and for writing.
    ASSERT_EQ(::mkfifo("fifo.journal", 0600), 0);
    cases.push_back({{"--replay", "fifo.journal"}, "journal 'fifo.journal' is not a regular file"});
    cases.push_back({{"--record", "fifo.journal"}, "journal 'fifo.journal' is not a regular file"});
#endif
    for (const auto& [words, says] : cases) {
        SCOPED_TRACE(words[1]);
        std::string err;
        EXPECT_EQ(RunWithStderr(words, &err), 2);
        EXPECT_NE(err.find(says), std::string::npos) << err;
    }
}

TEST(JournalTest, TheCommandLine)
{
    // The other fields are checked in the error cases too, because parsing keeps what it
    // understood: \"--record a --fast\" still gives Record and fast, and with both modes given the
    // first one stays. A caller therefore has to look at the error before using the rest.
    struct Case {
        std::vector<std::string> words;
        JournalMode mode;
        bool fast, help;
        const char* error; // a part of the error, or "" for none
    };
    const std::vector<Case> cases = {
        {{}, JournalMode::Off, false, false, ""},
        {{"--record", "a.journal"}, JournalMode::Record, false, false, ""},
        {{"--replay", "a.journal", "--fast"}, JournalMode::Replay, true, false, ""},
        {{"--fast", "--replay", "a.journal"}, JournalMode::Replay, true, false, ""},
        {{"--help"}, JournalMode::Off, false, true, ""},
        {{"--record"}, JournalMode::Off, false, false, "--record needs a file name"},
        {{"--replay", ""}, JournalMode::Off, false, false, "--replay needs a file name"},
        {{"--record", "a", "--replay", "b"}, JournalMode::Record, false, false, "only one --record or --replay"},
        {{"--fast"}, JournalMode::Off, true, false, "--fast goes with --replay"},
        {{"--record", "a", "--fast"}, JournalMode::Record, true, false, "--fast goes with --replay"},
        {{"-x"}, JournalMode::Off, false, false, "unknown option '-x'"},
        {{"game.journal"}, JournalMode::Off, false, false, "unknown option 'game.journal'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.journalMode, c.mode);
        EXPECT_EQ(line.fast, c.fast);
        EXPECT_EQ(line.help, c.help);
        // An empty expectation means no error at all and is compared exactly. A search for \"\"
        // would succeed in any text and hide an unexpected error.
        if (*c.error) {
            EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
        } else {
            EXPECT_EQ(line.error, "");
        }
    }
    std::string err;
    // The same faults seen from outside: a wrong option gives status 2 with the usage on standard
    // error, while help that was asked for gives 0 and goes to standard output.
    EXPECT_EQ(RunWithStderr({"--bogus"}, &err), 2);
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(err.find("usage: korvel"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunKorvel({"--help"}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--replay FILE"), std::string::npos);
}
