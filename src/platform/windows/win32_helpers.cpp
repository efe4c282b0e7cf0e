// The helpers of our layer on real Win32 calls: message boxes that can go to standard error,
// console text for a console or a redirected handle, error texts and the working set.
#define KORVEL_WIN32_LAYER
#include "platform/win32.h"

#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/text/text_convert.h"

namespace {

std::atomic<bool> consoleRequested{false};
std::atomic<WORD> keyWithoutText{0};
std::atomic<UINT> scanCodeWithoutText{0};
HHOOK typedTextHook = nullptr;

// Runs for every message the thread takes from its queue: the characters typed by the key without
// text (its scan code is in bits 16 to 24 of lParam) become WM_NULL before anyone sees them.
LRESULT CALLBACK DropTextOfKey(int code, WPARAM removal, LPARAM message)
{
    if (code == HC_ACTION && removal == PM_REMOVE) {
        auto* msg = reinterpret_cast<MSG*>(message);
        const UINT scan = scanCodeWithoutText.load();
        if (scan != 0 && (msg->message == WM_CHAR || msg->message == WM_DEADCHAR) &&
            ((static_cast<UINT>(msg->lParam) >> 16) & 0xFFu) == scan) {
            msg->message = WM_NULL;
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

// Both handles of a console answer GetConsoleMode; files and pipes do not.
bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

bool WriteBytes(HANDLE handle, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done < 0x10000000u ? bytes.size() - done : 0x10000000u);
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

} // namespace

void SetKeyWithoutText(WORD virtualKey)
{
    keyWithoutText = virtualKey;
    scanCodeWithoutText = virtualKey ? MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC) : 0;
    if (virtualKey && !typedTextHook) {
        typedTextHook = SetWindowsHookExW(WH_GETMESSAGE, DropTextOfKey, nullptr, GetCurrentThreadId());
    }
}

int KorvelMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    const char* mode = std::getenv("KORVEL_MESSAGE_BOXES");
    if (mode && std::string(mode) == "stderr") {
        std::wstring line = L"message box [" + std::wstring(caption ? caption : L"") + L"]: ";
        for (const wchar_t* c = text ? text : L""; *c; ++c) {
            if (*c == L'\r') continue;
            if (*c == L'\n')
                line += L"\\n";
            else
                line += *c;
        }
        line += L"\n";
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        if (error && error != INVALID_HANDLE_VALUE) {
            if (IsConsole(error)) {
                DWORD written = 0;
                WriteConsoleW(error, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
            } else {
                WriteBytes(error, WideToUtf8(line));
            }
        }
        return IDOK;
    }
    return MessageBoxW(owner, text, caption, type);
}

BOOL KorvelWriteConsoleW(HANDLE output, const void* text, DWORD length, DWORD* written, void* reserved)
{
    if (IsConsole(output)) return WriteConsoleW(output, text, length, written, reserved);
    const std::wstring wide(static_cast<const wchar_t*>(text), length);
    if (!WriteBytes(output, WideToUtf8(wide))) return FALSE;
    if (written) *written = length;
    return TRUE;
}

BOOL KorvelAllocConsole()
{
    consoleRequested = true;
    return AllocConsole();
}

void PrintStandardOutput(const char* text)
{
    if (!consoleRequested) return;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!output || output == INVALID_HANDLE_VALUE || !text) return;
    if (IsConsole(output)) {
        const std::wstring wide = Utf8ToWide(text);
        DWORD written = 0;
        WriteConsoleW(output, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteBytes(output, text);
    }
}

std::wstring SystemMessageText(HRESULT code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer) LocalFree(buffer);
    return text;
}

BOOL GetProcessWorkingSet(std::size_t* bytes)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!bytes || !GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return FALSE;
    *bytes = counters.WorkingSetSize;
    return TRUE;
}

std::wstring DisplayLostReason()
{
    return {};
}
