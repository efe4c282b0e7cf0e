// The window, the message queue, the cursor, the desktop and message boxes on SDL2.
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/rawinput/input_events.h"
#include "platform/linux/win32/sdl_window.h"
#include "platform/text/text_convert.h"
#include "platform/win32.h"
#include "platform/linux/win32/x11_desktop.h"
#include "platform/linux/xinput/test_pad.h"
#include "platform/system.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC procedure = nullptr;
    bool destroyed = false;
    bool desktop = false;
    // The outer rectangle asked for (SDL's global coordinates) and the frame last fitted into it.
    SDL_Rect outer{};
    bool framed = false;
    int frame[4] = {0, 0, 0, 0}; // top, left, bottom, right
};

namespace {

PlatformWindow desktopWindow{nullptr, nullptr, false, true, {}, false, {0, 0, 0, 0}};
PlatformWindow* theWindow = nullptr;
std::map<std::wstring, WNDCLASSEXW> windowClasses;
std::deque<MSG> messageQueue;
// PostMessageW: taken before the window-system input, as on Windows, so that the WM_CHAR of a
// key-down is the next message even when more input is already queued.
std::deque<MSG> postedQueue;
bool quitPosted = false;
int quitCode = 0;
int cursorCounter = 0;

// Screen coordinates as the system sees them have their origin at the first display's top-left
// corner, as Windows puts its primary monitor at (0, 0); SDL's global coordinates may not.
SDL_Point ScreenOrigin()
{
    SDL_Rect bounds{};
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayBounds(0, &bounds) != 0) return SDL_Point{0, 0};
    return SDL_Point{bounds.x, bounds.y};
}

// X keeps window positions in 16 bits, and SDL builds the pointer barriers of a clipped cursor from
// the position it asked for: a window placed beyond that range would be wrapped by the server and
// its barriers refused with a fatal protocol error. Such a window is placed at the end of the range
// instead, off every screen as asked, whole edges inside it.
int PlaceableCoordinate(std::int64_t position, int size)
{
    constexpr std::int64_t kLowest = -32768, kHighest = 32767;
    return static_cast<int>(std::clamp<std::int64_t>(position, kLowest, std::max(kLowest, kHighest - size)));
}

// The window manager draws its frame around the client area: keep the outer rectangle the one asked
// for by fitting the client area inside the frame it reports. Computed from the outer rectangle
// every time, so repeated calls never shrink the window further.
void FitFrame(PlatformWindow* window)
{
    if (!window || !window->framed || window->destroyed) return;
    SDL_Window* sdl = window->sdl;
    if (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_HIDDEN)) return;
    int frame[4] = {0, 0, 0, 0};
    if (SDL_GetWindowBordersSize(sdl, &frame[0], &frame[1], &frame[2], &frame[3]) != 0) return;
    if (std::memcmp(frame, window->frame, sizeof frame) == 0) return;
    const int width = window->outer.w - frame[1] - frame[3];
    const int height = window->outer.h - frame[0] - frame[2];
    if (width <= 0 || height <= 0) return;
    std::memcpy(window->frame, frame, sizeof frame);
    SDL_SetWindowSize(sdl, width, height);
    // SDL places the client area and moves the frame by the borders itself.
    SDL_SetWindowPosition(sdl, window->outer.x + frame[1], window->outer.y + frame[0]);
}

void UpdateKeyboardLayout()
{
    if (!theWindow) return;
    const int altGr = X11RightAltIsAltGr(theWindow->sdl);
    // Elsewhere SDL's own key map tells: a right Alt that is no Alt key there is the layout's AltGr.
    SetRightAltIsAltGr(altGr >= 0 ? altGr == 1 : SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) != SDLK_RALT);
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    return msg;
}

// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT end the game as the close box does. Ours,
// not SDL's, so that a replay can say which signal ended it. Set by the handler, taken by the next pump.
volatile std::sig_atomic_t endSignalPending = 0;

void OnEndSignal(int signal)
{
    NoteEndSignal(signal);
    endSignalPending = 1;
}

// Only where the signal still has its default action: a game started under nohup keeps running.
void HandleEndSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

// Another client destroyed the window, or the display went away: the window's end, as if closed.
// True while the display is gone: nothing more is asked of it.
bool WindowTakenAway()
{
    if (!theWindow) return false;
    const bool displayGone = !DisplayGoneReason(theWindow->sdl).empty();
    if (!theWindow->destroyed && (displayGone || X11WindowGone())) {
        theWindow->destroyed = true;
        if (theWindow->procedure) theWindow->procedure(theWindow, WM_DESTROY, 0, 0);
    }
    return displayGone;
}

void PumpEvents()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (endSignalPending && theWindow && !theWindow->destroyed) {
        endSignalPending = 0;
        messageQueue.push_back(MakeMessage(theWindow, WM_CLOSE, 0, 0));
    }
    if (WindowTakenAway()) return;
    DriveTestPad();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (TranslateInputEvent(event, theWindow, messageQueue)) continue;
        switch (event.type) {
        case SDL_KEYMAPCHANGED:
            UpdateKeyboardLayout();
            break;
        case SDL_QUIT:
            // The last window closing: as the close box does.
            if (theWindow && !theWindow->destroyed) messageQueue.push_back(MakeMessage(theWindow, WM_CLOSE, 0, 0));
            break;
        case SDL_WINDOWEVENT:
            if (!theWindow || theWindow->destroyed) break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                messageQueue.push_back(MakeMessage(theWindow, WM_CLOSE, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                messageQueue.push_back(MakeMessage(theWindow, WM_SETFOCUS, 0, 0));
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                messageQueue.push_back(MakeMessage(theWindow, WM_KILLFOCUS, 0, 0));
            break;
        default:
            break;
        }
    }
    if (WindowTakenAway()) return;
    // Window managers report their frame some time after the window is shown.
    FitFrame(theWindow);
}

} // namespace

// Which display the system can reach; without one SDL would pick an invisible off-screen driver.
bool DisplayMissing()
{
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Closing the window arrives as SDL_QUIT; the signals that end the game are handled here.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    HandleEndSignals();
    return true;
}

SDL_Window* SdlWindowOf(HWND hwnd)
{
    return hwnd && !hwnd->desktop ? hwnd->sdl : nullptr;
}

HWND TheWindow()
{
    return theWindow;
}

bool QueueInputEvent(const SDL_Event& event)
{
    return TranslateInputEvent(event, theWindow, messageQueue);
}

BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeMsg)
{
    if (!postedQueue.empty()) {
        *msg = postedQueue.front();
        if (removeMsg & PM_REMOVE) postedQueue.pop_front();
        return TRUE;
    }
    if (messageQueue.empty()) PumpEvents();
    if (!messageQueue.empty()) {
        *msg = messageQueue.front();
        if (removeMsg & PM_REMOVE) {
            messageQueue.pop_front();
            NoteMessageTaken(*msg);
        }
        return TRUE;
    }
    if (quitPosted) {
        *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0);
        if (removeMsg & PM_REMOVE) quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL WaitMessage()
{
    // Until a message is queued or the window system has news (a restored window sends none of its
    // own); a signal that asks the game to end is taken on the next look.
    for (;;) {
        if (!postedQueue.empty() || !messageQueue.empty() || quitPosted) return TRUE;
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !theWindow || theWindow->destroyed) return TRUE;
        const bool arrived = SDL_WaitEventTimeout(nullptr, 100) == 1;
        PumpEvents();
        if (arrived) return TRUE;
    }
}

BOOL IsIconic(HWND hwnd)
{
    SDL_Window* sdl = SdlWindowOf(hwnd);
    return sdl && !hwnd->destroyed && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    for (const MSG& character : TypedCharacters(*msg)) postedQueue.push_back(character);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg->hwnd || msg->hwnd->desktop || !msg->hwnd->procedure) return 0;
    return msg->hwnd->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    quitPosted = true;
    quitCode = exitCode;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    postedQueue.push_back(MakeMessage(hwnd, message, wParam, lParam));
    return TRUE;
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::wstring name = windowClass->lpszClassName;
    if (windowClasses.count(name)) {
        SetLastError(1410); // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    windowClasses[name] = *windowClass;
    return static_cast<ATOM>(windowClasses.size());
}

HWND CreateWindowExW(DWORD, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*)
{
    auto found = className ? windowClasses.find(className) : windowClasses.end();
    if (found == windowClasses.end()) {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    if (DisplayMissing()) {
        MessageBoxW(nullptr, L"Cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).",
                    L"Error", MB_OK);
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    if (theWindow || width <= 0 || height <= 0 || !EnsureSdlVideo()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The back buffer is an offscreen target blitted into the window: the window itself needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    const std::string title = WideToUtf8(windowName ? windowName : L"");
    const SDL_Point origin = ScreenOrigin();
    const int left = PlaceableCoordinate(std::int64_t{origin.x} + x, width);
    const int top = PlaceableCoordinate(std::int64_t{origin.y} + y, height);
    SDL_Window* sdl = SDL_CreateWindow(title.c_str(), left, top, width, height, flags);
    if (!sdl) {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return nullptr;
    }
    const bool framed = (style & WS_POPUP) == 0;
    auto* window = new PlatformWindow{
        sdl, found->second.lpfnWndProc, false, false, SDL_Rect{left, top, width, height}, framed, {0, 0, 0, 0}};
    theWindow = window;
    X11WatchWindow(sdl);
    if (framed) X11SetCaptionOnlyFrame(sdl);
    UpdateKeyboardLayout();
    if (style & WS_VISIBLE) ShowWindow(window, SW_SHOW);
    return window;
}

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    SDL_Window* sdl = SdlWindowOf(hwnd);
    if (!sdl) return FALSE;
    const bool wasVisible = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0;
    if (cmdShow == SW_HIDE) {
        SDL_HideWindow(sdl);
        return wasVisible;
    }
    SDL_ShowWindow(sdl);
    if (!wasVisible && hwnd->framed && X11WindowManagerRunning(sdl)) {
        // The window manager reports its frame shortly after mapping: wait a little for it so the
        // first frame is drawn at the right size (later changes are fitted as events are pumped).
        const Uint32 start = SDL_GetTicks();
        int frame[4] = {0, 0, 0, 0};
        while (SDL_GetTicks() - start < 2000) {
            SDL_PumpEvents();
            if (SDL_GetWindowBordersSize(sdl, &frame[0], &frame[1], &frame[2], &frame[3]) == 0 &&
                (frame[0] || frame[1] || frame[2] || frame[3]))
                break;
            SDL_Delay(5);
        }
    }
    FitFrame(hwnd);
    SDL_RaiseWindow(sdl);
    return wasVisible;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!hwnd || hwnd->desktop || hwnd->destroyed) {
        SetLastError(1400);
        return FALSE;
    }
    hwnd->destroyed = true;
    if (hwnd->sdl) SDL_HideWindow(hwnd->sdl);
    if (hwnd->procedure) hwnd->procedure(hwnd, WM_DESTROY, 0, 0);
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, const wchar_t* cursorName)
{
    return const_cast<wchar_t*>(cursorName); // only the standard arrow is used; SDL's default cursor is it
}

HBRUSH CreateSolidBrush(DWORD color)
{
    static DWORD brushColor;
    brushColor = color;
    return &brushColor;
}

std::wstring DisplayLostReason()
{
    return Utf8ToWide(DisplayGoneReason(theWindow ? theWindow->sdl : nullptr));
}

BOOL SetWindowFullscreen(HWND hwnd, bool fullscreen)
{
    SDL_Window* sdl = SdlWindowOf(hwnd);
    if (!sdl) return FALSE;
    return SDL_SetWindowFullscreen(sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

int ShowCursor(BOOL show)
{
    cursorCounter += show ? 1 : -1;
    const int wanted = cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_ShowCursor(SDL_QUERY) != wanted) SDL_ShowCursor(wanted);
    return cursorCounter;
}

BOOL ClipCursor(const RECT* rect)
{
    SDL_Window* sdl = SdlWindowOf(theWindow);
    if (!sdl) return FALSE;
    // Called every frame: SDL rebuilds the X pointer barriers on every call, so only pass on changes.
    static bool clipped = false;
    static SDL_Rect lastArea{};
    if (!rect) {
        if (clipped) {
            SDL_SetWindowMouseRect(sdl, nullptr);
            SDL_SetWindowMouseGrab(sdl, SDL_FALSE);
            clipped = false;
        }
        return TRUE;
    }
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(sdl, &wx, &wy);
    const SDL_Point origin = ScreenOrigin();
    wx -= origin.x;
    wy -= origin.y;
    SDL_GetWindowSize(sdl, &ww, &wh);
    // The rectangle is in screen coordinates; SDL wants the part inside the client area, relative to
    // it. Any 32-bit rectangle may come from the settings: intersect in 64 bits, nothing overflows.
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{rect->left} - wx, 0);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{rect->top} - wy, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{rect->right} - wx, ww);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{rect->bottom} - wy, wh);
    SDL_Rect wanted{0, 0, ww, wh};
    if (right > left && bottom > top)
        wanted = SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                          static_cast<int>(bottom - top)};
    // X refuses pointer barriers off the screen (a fatal BadValue): only what of the window the screen
    // shows can hold the cursor. A window wholly off the screen holds nothing.
    SDL_Rect screen{};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0) SDL_UnionRect(&screen, &bounds, &screen);
    }
    if (!SDL_RectEmpty(&screen)) {
        const SDL_Rect onScreen{screen.x - (wx + origin.x), screen.y - (wy + origin.y), screen.w, screen.h};
        SDL_Rect shown{};
        if (!SDL_IntersectRect(&wanted, &onScreen, &shown)) {
            if (clipped) {
                SDL_SetWindowMouseRect(sdl, nullptr);
                SDL_SetWindowMouseGrab(sdl, SDL_FALSE);
                clipped = false;
            }
            return TRUE;
        }
        wanted = shown;
    }
    if (clipped && SDL_RectEquals(&wanted, &lastArea)) return TRUE;
    SDL_SetWindowMouseRect(sdl, &wanted);
    SDL_SetWindowMouseGrab(sdl, SDL_TRUE);
    lastArea = wanted;
    clipped = true;
    return TRUE;
}

HWND GetFocus()
{
    if (!theWindow || theWindow->destroyed || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return SDL_GetKeyboardFocus() == theWindow->sdl ? theWindow : nullptr;
}

HWND GetDesktopWindow()
{
    return &desktopWindow;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!hwnd || !rect) {
        SetLastError(1400);
        return FALSE;
    }
    if (hwnd->desktop) {
        SDL_Rect bounds;
        if (!EnsureSdlVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) {
            *rect = RECT{0, 0, 0, 0};
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        // The first display is the desktop, at the origin of screen coordinates.
        *rect = RECT{0, 0, bounds.w, bounds.h};
        return TRUE;
    }
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    const SDL_Point origin = ScreenOrigin();
    x -= origin.x;
    y -= origin.y;
    SDL_GetWindowSize(hwnd->sdl, &w, &h);
    SDL_GetWindowBordersSize(hwnd->sdl, &top, &left, &bottom, &right);
    *rect = RECT{x - left, y - top, x + w + right, y + h + bottom};
    return TRUE;
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT)
{
    const std::string body = WideToUtf8(text ? text : L"");
    const std::string title = WideToUtf8(caption ? caption : L"");
    const char* mode = std::getenv("KORVEL_MESSAGE_BOXES");
    if (mode && std::strcmp(mode, "stderr") == 0) {
        std::string line = "message box [" + title + "]: ";
        for (char c : body) {
            if (c == '\n')
                line += "\\n";
            else
                line += c;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return IDOK;
    }
    // The terminal is the last resort. The box returns once the user has closed it.
    if (!ShowMessageBox(SdlWindowOf(owner), title, body)) std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    return IDOK;
}
