// The dialog programs that show a message box where SDL cannot: stand-ins on PATH record their runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "platform/linux/win32/sdl_window.h"
#include "test_support.h"

namespace {

class DialogBoxTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A display SDL can always open; the dialog programs are only tried where one answers.
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        std::filesystem::create_directory("bin");
        ::setenv("PATH", (dir.path() / "bin").c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

    // A stand-in that records its name and the text it got, then ends as the shell line says.
    void StandIn(const std::string& name, const std::string& ending)
    {
        const std::filesystem::path file = dir.path() / "bin" / name;
        WriteFile(file,
                  "#!/bin/sh\necho " + name + " >> '" + (dir.path() / "runs.txt").string() + "'\n" + ending + "\n");
        ::chmod(file.c_str(), 0755);
    }
    std::string Runs() { return ReadFile(dir.path() / "runs.txt"); }

    ScopedWorkDir dir;
    std::string savedPath;
};

TEST_F(DialogBoxTest, ABoxTheUserClosedWasShownAndIsNotShownAgain)
{
    struct Case {
        const char* zenity; // how the stand-in zenity ends; null: not installed
        bool shown;
        const char* runs;
    };
    const Case cases[] = {
        {"exit 0", true, "zenity\n"},                 // OK pressed
        {"exit 1", true, "zenity\n"},                 // Esc or the close button
        {nullptr, true, "kdialog\n"},                 // not installed: the next one
        {"kill -SEGV $$", true, "zenity\nkdialog\n"}, // crashed before showing anything
        {"exit 255", true, "zenity\nkdialog\n"},      // its own error
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir.path() / "bin");
        std::filesystem::create_directory(dir.path() / "bin");
        std::filesystem::remove(dir.path() / "runs.txt");
        if (c.zenity) StandIn("zenity", c.zenity);
        StandIn("kdialog", "exit 1");
        StandIn("xmessage", "exit 0");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ShowDialogBox("Error", "Shaders initialization failed!"), c.shown) << c.zenity;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.zenity;
        EXPECT_EQ(Runs(), c.runs) << (c.zenity ? c.zenity : "no zenity");
    }
}

TEST_F(DialogBoxTest, XmessageIsTheLastAndNoneLeavesTheTextToTheCaller)
{
    StandIn("xmessage", "/bin/cat > '" + (dir.path() / "text.txt").string() + "'; exit 1");
    EXPECT_TRUE(ShowDialogBox("Error", "line one\nline two"));
    EXPECT_EQ(Runs(), "xmessage\n");
    EXPECT_EQ(ReadFile(dir.path() / "text.txt"), "line one\nline two");

    std::filesystem::remove(dir.path() / "bin" / "xmessage");
    EXPECT_FALSE(ShowDialogBox("Error", "nobody shows this"));
}

TEST_F(DialogBoxTest, WithoutADisplayNoDialogProgramIsTried)
{
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    StandIn("zenity", "exit 1");
    EXPECT_FALSE(ShowDialogBox("Error", "no display"));
    EXPECT_EQ(Runs(), "");
}

} // namespace
