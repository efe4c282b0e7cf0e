// libFuzzer target: any bytes as config.ini through the private-profile reader and the whole
// configuration load, then the reader's queries with small buffers and the number conversions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "platform/win32.h"

// The configuration asks for the desktop's size; a fixed 1920 x 1080 display stands in for SDL's.
HWND GetDesktopWindow()
{
    return nullptr;
}

BOOL GetWindowRect(HWND, RECT* rect)
{
    *rect = RECT{0, 0, 1920, 1080};
    return TRUE;
}

// The settings are read through the journal, which can also post the quit; nothing here quits.
void PostQuitMessage(int) {}

// The journal keeps a replay's window alive through the queue; there is no replay and no window here.
BOOL PeekMessageW(MSG*, HWND, UINT, UINT, UINT)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG*)
{
    return 0;
}

namespace {

std::string paths[2];

void Setup()
{
    // Debug=1 in an input would copy every log write to the terminal.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    const std::string base = "/tmp/korvel-ini-fuzz-" + std::to_string(::getpid());
    paths[0] = base + "-a.ini";
    paths[1] = base + "-b.ini";
    std::atexit([] {
        std::remove(paths[0].c_str());
        std::remove(paths[1].c_str());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    // The reader keeps the parsed file until its path, size or time changes: alternate two paths
    // so that every input is parsed.
    static int turn = 0;
    const std::string& path = paths[turn ^= 1];
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const std::wstring widePath(path.begin(), path.end());
    configurationPath = widePath.c_str();

    Settings = SettingsRecord{};
    LoadConfiguration();
    // What the camera multiplies with must stay finite whatever the file says.
    if (!std::isfinite(Settings.mSensibility) || !std::isfinite(Settings.xSensibility) ||
        !std::isfinite(Settings.RenderDistance1) || !std::isfinite(Settings.RenderDistance2) ||
        !std::isfinite(Settings.aspectRatio))
        __builtin_trap();
    // The rectangle's far edges saturate instead of wrapping.
    const auto edge = [](std::int64_t position, std::int64_t extent) {
        const std::int64_t e = position + extent;
        return e > INT32_MAX ? INT32_MAX : e < INT32_MIN ? INT32_MIN : e;
    };
    if (Settings.windowRect.right != edge(Settings.WindowX, Settings.WindowWidth) ||
        Settings.windowRect.bottom != edge(Settings.WindowY, Settings.WindowHeight))
        __builtin_trap();

    // The queries with buffers too small for their values, and the conversions on what they return.
    // (Each query looks at the file's time and size first, which costs a system call.)
    for (const wchar_t* section : {L"display", L"controls", L""}) {
        for (const wchar_t* key : {L"WindowWidth", L"mSensibility", L""}) {
            for (DWORD bufferSize : {1u, 7u}) {
                wchar_t buffer[32];
                const DWORD n =
                    GetPrivateProfileStringW(section, key, L"default", buffer, bufferSize, configurationPath);
                if (n >= bufferSize || buffer[n] != L'\0') __builtin_trap();
                int value = 0;
                StrToIntExW(buffer, STIF_SUPPORT_HEX, &value);
                volatile double sink = _wtof(buffer);
                (void)sink;
            }
            GetPrivateProfileIntW(section, key, -7, configurationPath);
        }
    }
    DevConsole.lines.clear();
    DevConsole.pendingLine.clear();
    configurationPath = L"./config.ini";
    return 0;
}
