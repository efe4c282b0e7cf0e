#include "platform/linux/win32/x11_desktop.h"

#include <SDL_syswm.h>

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
