#include "platform/linux/win32/x11_desktop.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>

#include <cstdlib>

#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace {

#ifdef SDL_VIDEO_DRIVER_X11
bool X11Of(SDL_Window* window, Display** display, Window* xwindow)
{
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}
#endif

#ifdef SDL_VIDEO_DRIVER_X11
Window watchedWindow = 0;
bool windowGone = false;
bool displayGone = false;
XErrorHandler previousErrorHandler = nullptr;

// A request naming the window fails once another client has destroyed it: that is the window's
// end, not the program's. From then on errors about the leftovers (its GL drawable, pointer
// barriers) are expected too. Every other error goes where it went before.
int OnXError(Display* display, XErrorEvent* error)
{
    if (watchedWindow != 0 && error->resourceid == watchedWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable))
        windowGone = true;
    if (windowGone || displayGone) return 0;
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

// Xlib reports the lost connection here, then calls the exit handler, which by default ends the
// process; returning instead leaves the connection marked dead, every later call a no-op.
int OnXIOError(Display*)
{
    displayGone = true;
    return 0;
}

void OnXIOErrorExit(Display*, void*)
{
    displayGone = true;
}
#endif

// Wayland: a compositor that quit leaves the connection's socket at its end. It must be seen before
// SDL pumps events again: SDL 2.26 with libdecor's cairo plugin spins for good in its dispatch once
// the connection is broken. libwayland-client is loaded by SDL already; it is only looked up here.
bool WaylandConnectionBroken(SDL_Window* window)
{
#ifdef SDL_VIDEO_DRIVER_WAYLAND
    static bool broken = false;
    if (broken) return true;
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display)
        return false;
    static void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return false;
    using DisplayCall = int (*)(void*);
    static const auto getError = reinterpret_cast<DisplayCall>(::dlsym(library, "wl_display_get_error"));
    static const auto getFd = reinterpret_cast<DisplayCall>(::dlsym(library, "wl_display_get_fd"));
    if (getError && getError(info.info.wl.display) != 0) return broken = true;
    if (!getFd) return false;
    // Unread events come first; the end of the stream shows once they are read.
    char next = 0;
    const ssize_t n = ::recv(getFd(info.info.wl.display), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) broken = true;
    return broken;
#else
    (void)window;
    return false;
#endif
}

} // namespace

bool X11WindowManagerRunning([[maybe_unused]] SDL_Window* window)
{
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
#else
    return false;
#endif
}

void X11SetCaptionOnlyFrame([[maybe_unused]] SDL_Window* window)
{
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return;
    // The Motif hints every X window manager reads: flags, functions, decorations, input mode, status.
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kFunctionMove = 4, kFunctionClose = 32;
    constexpr long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;
    long hints[5] = {kFunctions | kDecorations, kFunctionMove | kFunctionClose, kDecorBorder | kDecorTitle | kDecorMenu,
                     0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
#endif
}

int X11RightAltIsAltGr([[maybe_unused]] SDL_Window* window)
{
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return -1;
    // Keys are found by their XKB names, which are positions ("RALT" is the key right of the space
    // bar), whatever the keycodes of the keyboard model.
    XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!keyboard) return -1;
    int altGr = -1;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names && keyboard->names->keys) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            const char* name = keyboard->names->keys[code].name;
            if (name[0] != 'R' || name[1] != 'A' || name[2] != 'L' || name[3] != 'T') continue;
            const KeySym sym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
            altGr = sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch ? 1 : 0;
            break;
        }
        XkbFreeNames(keyboard, XkbKeyNamesMask, True);
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return altGr;
#else
    return -1;
#endif
}

void X11WatchWindow([[maybe_unused]] SDL_Window* window)
{
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) return;
    watchedWindow = xwindow;
    windowGone = false;
    previousErrorHandler = XSetErrorHandler(OnXError);
    if (previousErrorHandler == OnXError) previousErrorHandler = nullptr;
    XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
#endif
}

bool X11WindowGone()
{
#ifdef SDL_VIDEO_DRIVER_X11
    return windowGone;
#else
    return false;
#endif
}

std::string DisplayGoneReason(SDL_Window* window)
{
    std::string name;
    bool gone = false;
#ifdef SDL_VIDEO_DRIVER_X11
    if (displayGone) {
        // Another client can end the connection too (xkill, a window manager's kill): then the
        // server still answers, and it was the window's end, not the display's. Asked once.
        static int serverAnswers = -1;
        const char* display = std::getenv("DISPLAY");
        if (serverAnswers < 0) {
            Display* probe = XOpenDisplay(display);
            serverAnswers = probe != nullptr;
            if (probe) XCloseDisplay(probe);
        }
        if (serverAnswers == 1) {
            windowGone = true;
        } else {
            gone = true;
            name = display ? display : "";
        }
    }
#endif
    if (!gone && WaylandConnectionBroken(window)) {
        gone = true;
        const char* display = std::getenv("WAYLAND_DISPLAY");
        name = display && *display ? display : "wayland-0";
    }
    if (!gone) return "";
    return "The connection to the display " + name + " was lost";
}
