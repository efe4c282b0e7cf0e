#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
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

TEST(ResultTextTest, SystemTextsAndFallbacks)
{
    struct Case {
        std::uint32_t code;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0x80004005u, L"Unspecified error"},
        {0x80070057u, L"The parameter is incorrect."},
        {0x80070002u, L"The system cannot find the file specified."},
        {0x8007000Eu, L"Not enough memory resources are available to complete this operation."},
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
    EXPECT_EQ(boxes,
              "message box [Error]: Unable to compile shader from file.\\nError code: Unspecified error (0x80004005)\n"
              "message box [Error]: Unable to create font wrapper for font \"Arial\".\\nError code: The parameter is "
              "incorrect. (0x80070057)\n");
    EXPECT_NE(ReadFile("log.txt").find("Loading shaders...ERROR: 0x80004005\nERROR: 0x80070057\n"), std::string::npos);
}

} // namespace
