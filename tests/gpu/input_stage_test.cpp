// The input start-up stage inside the real start-up: a registration failure ends it with the
// stage's box and the error in log.txt.
#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "platform/rawinput.h"
#include "platform/test_hooks.h"
#include "test_support.h"

namespace {

TEST(InputStage, RegistrationFailureEndsStartUp)
{
    ScopedWorkDir dir;
    WriteFile(dir.path() / "config.ini", "[display]\nWindowWidth=320\nWindowHeight=240\n[game]\nDebug=0\n");
    SetRawInputRegistrationFailure(ERROR_ACCESS_DENIED);
    testing::internal::CaptureStderr();
    const bool started = InitializeApplication(nullptr, SW_SHOW);
    const std::string boxes = testing::internal::GetCapturedStderr();
    SetRawInputRegistrationFailure(0);

    EXPECT_FALSE(started);
    EXPECT_NE(boxes.find("message box [Error]: HID objects registration failed! Program will now terminate."),
              std::string::npos)
        << boxes;
    const std::string log = ReadFile(dir.path() / "log.txt");
    // The stage's open line is completed by the code, once by the stage and once by start-up.
    EXPECT_NE(log.find("Initializing RID objects...ERROR: 0x80070005\nERROR: 0x80070005\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Entering main loop..."), std::string::npos);
}

} // namespace
