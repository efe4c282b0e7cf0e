// The Windows operations the system relies on, offered on Linux.
//
// Names, values and result conventions follow the Windows API so that the system's code reads the
// same as on Windows; what each operation promises is said beside it. Built on SDL2 and POSIX;
// only src/platform/ sees those libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using HRESULT = std::int32_t;
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;

struct PlatformWindow;
using HWND = PlatformWindow*;
using HINSTANCE = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HANDLE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---- Result codes -----------------------------------------------------------------------------
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT DISP_E_BUFFERTOOSMALL = static_cast<HRESULT>(0x80020013);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
// A positive Win32 error becomes 0x8007 followed by its low 16 bits; 0 and negative values pass.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
{
    return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                            : static_cast<HRESULT>((error & 0x0000FFFFu) | 0x80070000u);
}

// The calling thread's last error, set by the operations below that fail with a Win32 error.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Messages ---------------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
// The session ends (logoff, shutdown). Never sent here: a Linux session's end reaches the game as
// SIGTERM or SIGHUP.
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_INPUT_DEVICE_CHANGE = 0x00FE;
constexpr UINT WM_INPUT = 0x00FF;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Never blocks. Messages come in arrival order: posted messages (WM_CHAR from TranslateMessage
// first, then WM_QUIT once PostQuitMessage was called and nothing else is queued) and the
// window-system events turned into messages (closing the window, SIGTERM, SIGINT, SIGHUP or
// SIGQUIT become WM_CLOSE, whose default handling destroys the window and sends WM_DESTROY; input
// becomes WM_INPUT, WM_KEYDOWN/WM_KEYUP and WM_SYSKEYDOWN/WM_SYSKEYUP). hwnd and the filter range
// are ignored: there is one window. Only PM_REMOVE is supported.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Blocks until a message is queued or the window system reports something.
BOOL WaitMessage();
// Whether the window is minimised.
BOOL IsIconic(HWND hwnd);
// A key-down's character, if it types one, is queued as WM_CHAR for the next PeekMessageW.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window (nothing for thread messages).
LRESULT DispatchMessageW(const MSG* msg);
// WM_QUIT with the exit code in wParam follows once the queue holds nothing older.
void PostQuitMessage(int exitCode);
// Queues a message for the window as PostMessage does. Used by the layer and by tests.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Text entry follows the system's text input: every layout, dead keys, AltGr and input methods.
// Text that comes without a key of its own (an input method's, a pasted character) arrives as
// key-downs of VK_PACKET, one per character, each translated into its WM_CHAR.
constexpr WORD VK_PACKET = 0xE7;
// Virtual-key codes the system names (Windows' values).
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_DELETE = 0x2E;
// SetKeyWithoutText (platform/system.h) names a key whose characters never reach WM_CHAR.

// ---- Window -----------------------------------------------------------------------------------
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_SHOW = 5;
constexpr int SW_HIDE = 0;
inline const wchar_t* const IDC_ARROW = reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(32512));

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    void* hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const wchar_t* lpszMenuName;
    const wchar_t* lpszClassName;
    void* hIconSm;
};

// Registers the class for CreateWindowExW; 0 when the class name is missing or taken.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// One window: x, y, width and height are the outer rectangle. Without a window manager (Xvfb) the
// outer size is the client size. With one, SDL cannot set the frame size directly, so the client
// area is made smaller by the frame extents the window manager reports, keeping the outer size.
// WS_POPUP gives a borderless window. WS_VISIBLE shows it at once. The window is created for
// OpenGL drawing. Returns null (and sets the last error) when the class is unknown or the window
// system refuses.
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
BOOL ShowWindow(HWND hwnd, int cmdShow);
// WM_CLOSE destroys the window (sending WM_DESTROY); everything else is ignored and returns 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Hides the window, sends WM_DESTROY to its procedure; the handle stays valid for the drawing
// layer until the process ends.
BOOL DestroyWindow(HWND hwnd);
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* cursorName);
HBRUSH CreateSolidBrush(DWORD color);
// Switches the window between fullscreen on the desktop and windowed (used by the swap chain).
BOOL SetWindowFullscreen(HWND hwnd, bool fullscreen);
// A window destroyed by another program (xdotool windowclose, a window manager's kill) gets
// WM_DESTROY as a closed one does. So does the window whose display went away (DisplayLostReason in
// platform/system.h says so).

// ---- Cursor and focus -------------------------------------------------------------------------
// Display counter as on Windows: the cursor shows while the counter is 0 or more.
int ShowCursor(BOOL show);
// Holds the pointer inside the rectangle (screen coordinates); null releases it.
BOOL ClipCursor(const RECT* rect);
// The window while it has the keyboard focus, else null.
HWND GetFocus();

// ---- Desktop ----------------------------------------------------------------------------------
HWND GetDesktopWindow();
// For the desktop: (0, 0, width, height) of the first display. For the window: its outer rectangle.
BOOL GetWindowRect(HWND hwnd, RECT* rect);

// ---- Message box ------------------------------------------------------------------------------
constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;
// Modal; returns IDOK when dismissed. Where SDL cannot show a box (no window manager), the desktop's
// dialog program shows it (zenity, kdialog or xmessage), else the text goes to standard error.
// With KORVEL_MESSAGE_BOXES=stderr in the environment it writes
// one line "message box [<caption>]: <text>" (line ends in the text as \n) to standard error and
// returns IDOK at once, so automated runs never hang.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// ---- Settings (private-profile INI files) -----------------------------------------------------
// Section and key names are matched without regard to case; the first matching section and the
// first matching key in it count. Values lose surrounding blanks and one pair of enclosing quotes.
// A missing file, section or key gives the default. The value text is cut to size - 1 characters;
// returns the number of characters copied (without the terminator).
DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                               DWORD size, const wchar_t* fileName);
// Only a regular file is read, never waiting for it (a FIFO or folder in its place reads as
// missing); UTF-16 big-endian reads as empty.
// The value read as a decimal integer (optional sign, digits as far as they go; none gives 0); the
// default when the key is missing. A number beyond 32 bits saturates instead of wrapping: decimal
// at -2147483648 or 2147483647, "0x", "0o" and "0b" numbers at 0xFFFFFFFF.
UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName);
// Only the form that flushes the cached copy of the file: section, key and value all null. The
// next read reads the file again. Writing is not offered (FALSE).
BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName);
constexpr DWORD STIF_DEFAULT = 0;
constexpr DWORD STIF_SUPPORT_HEX = 1;
// Leading blanks skipped; "0x"/"0X" and hexadecimal digits with STIF_SUPPORT_HEX, else an optional
// sign and decimal digits, saturated as GetPrivateProfileIntW's. FALSE (and 0 in *result) when no
// digit is found.
BOOL StrToIntExW(const wchar_t* text, DWORD flags, int* result);
// The C runtime's wide atof in the "C" locale: text that is no number gives 0.
double _wtof(const wchar_t* text); // NOLINT(bugprone-reserved-identifier): the C runtime's own name

// ---- Console (the terminal the program was started from) --------------------------------------
// Until AllocConsole, standard output goes nowhere, as for a Windows GUI program; afterwards
// PrintStandardOutput and WriteConsoleW reach the terminal's standard output as UTF-8.
BOOL AllocConsole();
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
// Null until AllocConsole, or when the descriptor is closed.
HANDLE GetStdHandle(DWORD which);
BOOL WriteConsoleW(HANDLE console, const wchar_t* text, DWORD length, DWORD* written, void* reserved);

// ---- Time and load ----------------------------------------------------------------------------
// Milliseconds since the system started.
DWORD GetTickCount();
std::uint64_t GetTickCount64();
// A count of 100 ns units in two halves, as Windows gives times.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// The calling process (a pseudo handle, as on Windows).
HANDLE GetCurrentProcess();
// Cumulative CPU times in 100 ns units. System kernel time includes idle time, as on Windows.
BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user);
// The calling process's kernel and user times; creation and exit times are not offered (zero), and
// only GetCurrentProcess() is a process this layer knows (ERROR_INVALID_HANDLE otherwise).
BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);
// Total physical memory in bytes.
BOOL GetTotalPhysicalMemory(std::uint64_t* bytes);
