// The helpers of our layer on real Win32 calls: message boxes that can go to standard error,
// console text for a console or a redirected handle, error texts and the working set.
#define KORVEL_WIN32_LAYER
#include "platform/system.h"
#include "platform/win32.h"

#include <psapi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/keyboard/key_positions.h"
#include "platform/text/text_convert.h"

namespace {

std::atomic<bool> consoleRequested{false};
// The position (make code, E0 in bit 8) of the key that types nothing; 0: none.
std::atomic<UINT> positionWithoutText{0};

// A key message's position: its scan code (bits 16 to 23 of lParam) and extended flag (bit 24).
UINT PositionOf(LPARAM lParam)
{
    return (static_cast<UINT>(lParam) >> 16) & 0x1FFu;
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
    std::uint16_t makeCode = 0;
    bool e0 = false;
    if (virtualKey == 0) {
        positionWithoutText = 0;
    } else if (PositionOfVirtualKey(virtualKey, &makeCode, &e0)) {
        positionWithoutText = makeCode | (e0 ? 0x100u : 0u);
    } else {
        positionWithoutText = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    }
}

void NameKeyByPosition(UINT command, void* data, UINT result)
{
    if (command != RID_INPUT || !data || result == static_cast<UINT>(-1) ||
        result < sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD)) {
        return;
    }
    RAWINPUTHEADER header;
    std::memcpy(&header, data, sizeof header);
    if (header.dwType != RIM_TYPEKEYBOARD) return;
    auto* bytes = static_cast<BYTE*>(data) + sizeof header;
    RAWKEYBOARD report;
    std::memcpy(&report, bytes, sizeof report);
    if ((report.Flags & RI_KEY_E1) == 0) {
        report.VKey = VirtualKeyByPosition(report.MakeCode, (report.Flags & RI_KEY_E0) != 0, report.VKey);
        std::memcpy(bytes, &report, sizeof report);
    }
}

BOOL KorvelClipCursor(const RECT* rect)
{
    static bool told = false;
    const BOOL clipped = ClipCursor(rect);
    POINT at{};
    if (rect && clipped && !told && GetCursorPos(&at)) {
        told = true;
        SetCursorPos(at.x, at.y);
    }
    return clipped;
}

ATOM KorvelRegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (!windowClass) return RegisterClassExW(windowClass);
    WNDCLASSEXW withIcon = *windowClass;
    const HINSTANCE program = GetModuleHandleW(nullptr);
    if (!withIcon.hIcon) withIcon.hIcon = LoadIconW(program, MAKEINTRESOURCEW(1));
    if (!withIcon.hIconSm) {
        withIcon.hIconSm =
            static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                          GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    }
    return RegisterClassExW(&withIcon);
}

BOOL KorvelPeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT removal)
{
    const BOOL got = PeekMessageW(msg, window, first, last, removal);
    if (!got || (removal & PM_REMOVE) == 0) return got;
    const UINT position = PositionOf(msg->lParam);
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
        const std::uint16_t code = PositionVirtualKey(position & 0xFF, (position & 0x100) != 0);
        // Shift, Ctrl and Alt keep their generic codes here: the window's own handling expects them.
        if (code != 0 && (code < 0xA0 || code > 0xA5)) msg->wParam = code;
    } else if ((msg->message == WM_CHAR || msg->message == WM_DEADCHAR) && positionWithoutText != 0 &&
               (position & 0xFF) == (positionWithoutText & 0xFF)) {
        msg->message = WM_NULL; // text an input method made of the key without text
    }
    return got;
}

BOOL KorvelTranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WM_SYSKEYDOWN &&
                 msg->message != WM_SYSKEYUP)) {
        return TranslateMessage(msg);
    }
    const UINT position = PositionOf(msg->lParam);
    if (positionWithoutText != 0 && position == positionWithoutText) return FALSE;
    const std::uint16_t code = PositionVirtualKey(position & 0xFF, (position & 0x100) != 0);
    if (code == 0 || (code >= 0xA0 && code <= 0xA5)) return TranslateMessage(msg);
    // The layout's own code for the position, which the characters are looked up by.
    MSG copy = *msg;
    const UINT layoutKey = MapVirtualKeyW((position & 0xFF) | ((position & 0x100) ? 0xE000u : 0u), MAPVK_VSC_TO_VK_EX);
    if (layoutKey != 0) copy.wParam = layoutKey;
    return TranslateMessage(&copy);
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

namespace {

DWORD mainThread = 0;

BOOL CALLBACK CloseTopWindow(HWND window, LPARAM closed)
{
    if (IsWindowVisible(window) && !GetWindow(window, GW_OWNER)) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        *reinterpret_cast<bool*>(closed) = true;
    }
    return TRUE;
}

// The console window's close box (or Alt+F4), Ctrl+C and Ctrl+Break in it, and for a program without
// windows the user logging off or Windows shutting down: the game ends as closing its main window
// does, the main loop writing the closing lines. Runs on a thread of its own.
BOOL WINAPI EndGameFromConsole(DWORD event)
{
    bool closed = false;
    EnumThreadWindows(mainThread, CloseTopWindow, reinterpret_cast<LPARAM>(&closed));
    if (!closed) PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The process ends once this returns: the main thread ends it first, with exit code 0 (Windows
    // waits about five seconds for that).
    Sleep(10000);
    return TRUE;
}

} // namespace

BOOL KorvelAllocConsole()
{
    consoleRequested = true;
    mainThread = GetCurrentThreadId();
    // Also where no console could be made: one the program was started from (a command prompt) is
    // the one whose Ctrl+C ends it.
    SetConsoleCtrlHandler(EndGameFromConsole, TRUE);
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

bool ProfileReadsUtf16BigEndian()
{
    return true;
}
