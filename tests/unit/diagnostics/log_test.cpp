#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <utility>
#include <vector>
#include <string>
#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/settings.h"
#include "console/console_buffer.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "platform/text/text_convert.h"
#include "test_support.h"

namespace {

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        DevConsole = DevConsoleRecord{};
        Settings = SettingsRecord{};
    }
    ScopedWorkDir dir;
};

TEST_F(LogTest, ContinuationsShareTheLineAndItsSingleStamp)
{
    OpenLogFile();
    WriteLog(L"---> START OF DEBUG CONSOLE <---\n", 0, true);
    WriteLog(L"Loading shaders...", 0, true);
    WriteLog(L" done!\n", 1, false);
    WriteLog(L"Loading fonts...", 0, true);
    LogErrorCode(E_FAIL);
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    const std::regex expected(R"(\[\d\d:\d\d:\d\d\] ---> START OF DEBUG CONSOLE <---\n)"
                              R"(\[\d\d:\d\d:\d\d\] Loading shaders\.\.\. done!\n)"
                              R"(\[\d\d:\d\d:\d\d\] Loading fonts\.\.\.ERROR: 0x80004005\n)");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(LogTest, ReopeningEmptiesTheFile)
{
    OpenLogFile();
    WriteLog(L"first run\n", 0, true);
    CloseLogFile();
    OpenLogFile();
    WriteLog(L"second run\n", 0, true);
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    EXPECT_EQ(log.find("first run"), std::string::npos);
    EXPECT_NE(log.find("second run"), std::string::npos);
}

TEST_F(LogTest, EveryWriteReachesTheConsoleBufferWithItsLevelCode)
{
    OpenLogFile();
    WriteLog(L"Loading shaders...", 0, true);
    WriteLog(L" done!\n", 1, false);
    WriteLog(L"no colour\n", 7, true);
    CloseLogFile();
    ASSERT_EQ(DevConsole.lines.size(), 2u);
    EXPECT_EQ(DevConsole.lines[0], L"&#00Loading shaders...&#01 done!");
    EXPECT_EQ(DevConsole.pendingLine, L"");
    EXPECT_EQ(DevConsole.lines[1], L"&#01no colour");
}

TEST_F(LogTest, UnopenableLogDropsFileWritesButKeepsTheOtherSinks)
{
    // A folder in the file's place cannot be opened for writing, even by root.
    std::filesystem::create_directory("log.txt");
    OpenLogFile();
    EXPECT_EQ(WriteLog(L"still here\n", 0, true), 0);
    CloseLogFile();
    EXPECT_TRUE(std::filesystem::is_directory("log.txt"));
    ASSERT_FALSE(DevConsole.lines.empty());
    EXPECT_EQ(DevConsole.lines.back(), L"&#00still here");
}

TEST_F(LogTest, NonAsciiTextIsWrittenAsUtf8)
{
    OpenLogFile();
    WriteLog(L"caf\u00e9 \u2713\n", 0, false);
    CloseLogFile();
    EXPECT_EQ(ReadFile("log.txt"), "caf\xC3\xA9 \xE2\x9C\x93\n");
}

#if !defined(_WIN32)
// Linux's log-file calls on POSIX files: descriptors, flock, FIFOs, permissions, size limits.
// With standard output closed at start, log.txt must not take descriptor 1: the terminal copy of
// every line would be written into the file too.
TEST_F(LogTest, ClosedStandardOutputIsNotTakenByTheLog)
{
    const int savedOut = ::dup(1);
    ASSERT_GE(savedOut, 0);
    ::close(1);
    Settings.Debug = true;
    AllocConsole(); // the terminal copy is on from here; later calls only report it exists
    OpenLogFile();
    WriteLog(L"Loading shaders...", 0, true);
    WriteLog(L" done!\n", 1, false);
    CloseLogFile();
    const bool stdoutOpen = ::fcntl(1, F_GETFD) != -1;
    ::dup2(savedOut, 1);
    ::close(savedOut);
    EXPECT_TRUE(stdoutOpen) << "a closed standard output is filled before the log opens";
    const std::regex expected(R"(\[\d\d:\d\d:\d\d\] Loading shaders\.\.\. done!\n)");
    const std::string log = ReadFile("log.txt");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

// A second game in the same folder finds log.txt locked: the first game's log stays whole and the
// second writes its own file named after its process id.
TEST_F(LogTest, LockedLogIsLeftToItsOwnerAndAnotherFileIsWritten)
{
    WriteFile("log.txt", "first game's line\n");
    const int owner = ::open("log.txt", O_WRONLY | O_APPEND);
    ASSERT_GE(owner, 0);
    ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
    testing::internal::CaptureStderr();
    OpenLogFile();
    const std::string terminal = testing::internal::GetCapturedStderr();
    WriteLog(L"second game's line\n", 0, true);
    CloseLogFile();
    const std::string own = "log." + std::to_string(::getpid()) + ".txt";
    EXPECT_NE(terminal.find(own), std::string::npos) << terminal;
    EXPECT_EQ(ReadFile("log.txt"), "first game's line\n");
    EXPECT_NE(ReadFile(own).find("second game's line\n"), std::string::npos);

    // Once the first game is gone, log.txt is the log again and is emptied as usual.
    ::close(owner);
    OpenLogFile();
    WriteLog(L"third game's line\n", 0, true);
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    EXPECT_EQ(log.find("first game's line"), std::string::npos) << log;
    EXPECT_NE(log.find("third game's line"), std::string::npos) << log;
}

// The file is emptied only by its lock holder; a writer that empties it behind the game's back no
// longer leaves a hole of NUL bytes before the game's next line.
TEST_F(LogTest, EmptiedBehindTheGamesBackLeavesNoHole)
{
    OpenLogFile();
    WriteLog(L"a line that is long enough to leave a visible hole behind it\n", 0, true);
    ASSERT_EQ(::truncate("log.txt", 0), 0);
    WriteLog(L"closing line\n", 0, true);
    CloseLogFile();
    const std::string log = ReadFile("log.txt");
    EXPECT_EQ(log.find('\0'), std::string::npos);
    EXPECT_NE(log.find("closing line\n"), std::string::npos);
}

// log.txt that cannot be the log: the start never waits for it (a FIFO without a reader would
// block an ordinary open for good, one with a reader would take every line), standard error says
// why once, and the game's other sinks go on.
TEST_F(LogTest, UnwritableLogIsReportedOnceAndNeverWaitedFor)
{
    struct Case {
        const char* name;
        void (*make)();
        const char* said;
    };
    const Case cases[] = {
        {"folder", [] { std::filesystem::create_directory("log.txt"); }, "log.txt cannot be written: Is a directory\n"},
        {"FIFO", [] { ::mkfifo("log.txt", 0644); }, "log.txt cannot be written: not a regular file\n"},
        {"device", [] { std::filesystem::create_symlink("/dev/null", "log.txt"); },
         "log.txt cannot be written: not a regular file\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("log.txt");
        c.make();
        testing::internal::CaptureStderr();
        OpenLogFile();
        WriteLog(L"first\n", 0, true);
        WriteLog(L"second\n", 0, true);
        CloseLogFile();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name;
        EXPECT_NE(DevConsole.lines.back().find(L"second"), std::wstring::npos) << c.name;
    }
}

// Makes the folder refuse new files, for root too (which writes into a read-only folder): the
// immutable flag where the file system has one. False when neither works here.
bool RefuseWrites(const std::filesystem::path& folder, bool refuse)
{
    if (::geteuid() != 0) return ::chmod(folder.c_str(), refuse ? 0555 : 0755) == 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = refuse ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Environment variables set for one test, put back after it.
class ScopedEnvironment {
  public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A working folder that refuses log.txt: the log goes to the user's state folder, its first line
// and standard error say where and why, and so does the developer console.
TEST_F(LogTest, RefusingFolderLogsToTheUsersStateFolder)
{
    std::filesystem::create_directory("game");
    const std::filesystem::path home = dir.path() / "home";
    const std::filesystem::path state = dir.path() / "state";
    struct Case {
        const char* name;
        const char* xdgStateHome; // null: unset
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"XDG_STATE_HOME", state.c_str(), state / "korvel" / "log.txt"},
        {"unset: ~/.local/state", nullptr, home / ".local" / "state" / "korvel" / "log.txt"},
        {"relative XDG_STATE_HOME is ignored", "state", home / ".local" / "state" / "korvel" / "log.txt"},
    };
    if (!RefuseWrites("game", true)) GTEST_SKIP() << "no folder here can refuse writes";
    for (const Case& c : cases) {
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(state);
        DevConsole = DevConsoleRecord{};
        ScopedEnvironment environment;
        environment.Set("HOME", home.c_str());
        environment.Set("XDG_STATE_HOME", c.xdgStateHome);
        std::filesystem::current_path(dir.path() / "game");
        testing::internal::CaptureStderr();
        OpenLogFile();
        WriteLog(L"---> START OF DEBUG CONSOLE <---\n", 0, true);
        CloseLogFile();
        const std::string said = testing::internal::GetCapturedStderr();
        std::filesystem::current_path(dir.path());
        // Root meets the immutable flag, others the read-only folder.
        const std::string reason = "log.txt cannot be written in the working folder (" +
                                   std::string(std::strerror(::geteuid() == 0 ? EPERM : EACCES)) + "): ";
        EXPECT_EQ(said, reason + "the log is " + c.expected.string() + "\n") << c.name;
        const std::string unstamped =
            std::regex_replace(ReadFile(c.expected), std::regex(R"((^|\n)\[\d\d:\d\d:\d\d\] )"), "$1");
        EXPECT_EQ(unstamped, reason + "this log is " + c.expected.string() + "\n---> START OF DEBUG CONSOLE <---\n")
            << c.name;
        ASSERT_FALSE(DevConsole.lines.empty()) << c.name;
        EXPECT_NE(DevConsole.lines.front().find(Utf8ToWide("this log is " + c.expected.string())), std::wstring::npos)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "game" / "log.txt")) << c.name;
    }
    RefuseWrites(dir.path() / "game", false);
}

// Neither the working folder nor the user's folder takes the log: said once, as before.
TEST_F(LogTest, ReadOnlyFolderIsReported)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    WriteFile("not-a-folder", "");
    ScopedEnvironment environment;
    environment.Set("XDG_STATE_HOME", (dir.path() / "not-a-folder").c_str());
    ::chmod(".", 0555);
    testing::internal::CaptureStderr();
    OpenLogFile();
    WriteLog(L"line\n", 0, true);
    CloseLogFile();
    ::chmod(".", 0755);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "log.txt cannot be written: Permission denied\n");
}

// A write that fails later (a full disk; here the file size limit) is said once, not per line.
TEST_F(LogTest, FailingWritesAreReportedOnce)
{
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStderr();
    OpenLogFile();
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int i = 0; i < 10; ++i) WriteLog(L"a line of the log that soon fills the allowed size\n", 0, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    CloseLogFile();
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "log.txt cannot be written: File too large\n");
    EXPECT_EQ(ReadFile("log.txt").size(), 64u);
}

// The second game says where it logs only when that file opened; otherwise that it has none.
TEST_F(LogTest, SecondGameWithoutAFileOfItsOwnSaysSo)
{
    WriteFile("log.txt", "first game's line\n");
    const int owner = ::open("log.txt", O_WRONLY | O_APPEND);
    ASSERT_GE(owner, 0);
    ASSERT_EQ(::flock(owner, LOCK_EX | LOCK_NB), 0);
    const std::string own = "log." + std::to_string(::getpid()) + ".txt";
    std::filesystem::create_directory(own);
    testing::internal::CaptureStderr();
    OpenLogFile();
    WriteLog(L"second game's line\n", 0, true);
    CloseLogFile();
    ::close(owner);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "log.txt is in use by another game in this folder: this one has no log file (" + own +
                  ": Is a directory)\n");
    EXPECT_EQ(ReadFile("log.txt"), "first game's line\n");
}
#endif

TEST(ResultTextTest, SystemTextsAndFallbacks)
{
    if (UnderWine()) GTEST_SKIP() << "Wine's system texts are worded differently from Windows'";
    struct Case {
        std::uint32_t code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0x80004005u, L"Unspecified error"},
        {0x80070057u, L"The parameter is incorrect."},
        {0x80070002u, L"The system cannot find the file specified."},
        {0x8007000Eu, L"Not enough memory resources are available to complete this operation."},
        {0x800700DFu, L"The file size exceeds the limit allowed and cannot be saved."},
        {0x80040201u, L"IDispatch error #1"},
        {0x8004FFFFu, L"IDispatch error #65023"},
        {0x80040200u, L"Unknown error 0x80040200"},
        {0x80AB0001u, L"Unknown error 0x80AB0001"},
    };
    for (const Case& c : cases) {
        const auto text = ResultText(static_cast<HRESULT>(c.code));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text) << std::hex << c.code;
    }
}

TEST_F(LogTest, ReportFailureLogsTheCodeAndShowsTheBox)
{
    OpenLogFile();
    WriteLog(L"Loading shaders...", 0, true);
    testing::internal::CaptureStderr();
    ReportFailure(L"Unable to compile shader from file.\nError code: %s (0x%X)", E_FAIL);
    ReportFailure(L"Unable to create font wrapper for font \"%s\".\nError code: %s (0x%X)", E_INVALIDARG, L"Arial");
    const std::string boxes = testing::internal::GetCapturedStderr();
    CloseLogFile();
    // The system's texts for the codes (their wording is checked in ResultTextTest).
    EXPECT_EQ(boxes, "message box [Error]: Unable to compile shader from file.\\nError code: " +
                         WideToUtf8(*ResultText(E_FAIL)) +
                         " (0x80004005)\n"
                         "message box [Error]: Unable to create font wrapper for font \"Arial\".\\nError code: " +
                         WideToUtf8(*ResultText(E_INVALIDARG)) + " (0x80070057)\n");
    EXPECT_NE(ReadFile("log.txt").find("Loading shaders...ERROR: 0x80004005\nERROR: 0x80070057\n"), std::string::npos);
}

} // namespace
