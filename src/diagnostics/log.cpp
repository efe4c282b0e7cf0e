#include "diagnostics/log.h"

#include <ctime>
#include <fstream>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "platform/windows/text_convert.h"
#include "platform/windows/win32.h"

namespace {
// Not open before start-up; a failed open leaves it failed and every write is dropped.
std::ofstream Logger;
} // namespace

void OpenLogFile()
{
    if (Logger.is_open()) Logger.close();
    Logger.clear();
    Logger.open("log.txt", std::ios::out | std::ios::trunc | std::ios::binary);
}

void CloseLogFile() { Logger.close(); }

std::string FormatTimeStamp()
{
    char buffer[1000];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t n = std::strftime(buffer, sizeof buffer, "[%H:%M:%S] ", &local);
    return std::string(buffer, n);
}

std::int32_t WriteLog(std::wstring text, LogLevel level, bool timeStamped)
{
    const std::string stamp = FormatTimeStamp();
    PrintStandardOutput(stamp.c_str());
    if (timeStamped) {
        Logger << stamp;
        Logger.flush();
    }
    Logger << WideToUtf8(text);
    Logger.flush();
    AddConsoleText(level, text);
    return WriteDebugConsole(std::move(text));
}

std::int32_t WriteDebugConsole(std::wstring text)
{
    if (!Settings.Debug) return 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out) return 0;
    DWORD written = 0;
    if (!WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    return 0;
}

std::int32_t CreateDebugConsole()
{
    // The terminal the game was started from serves as the console: standard output, error and
    // input are already attached to it, and there is no console window to move.
    AllocConsole();
    return 0;
}
