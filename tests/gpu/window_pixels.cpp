/*
 * Fetches a one-pixel image of an X11 window from the server and splits it into red, green and
 * blue by the masks that image carries, so no channel order is assumed.
 */
#include "gpu/window_pixels.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool ReadWindowPixel(SDL_Window* window, int x, int y, int rgb[3], const char** error)
{
    SDL_SysWMinfo info;
    // SDL checks this version against its own, so it must be set before SDL_GetWindowWMInfo.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        *error = "not an X11 window";
        return false;
    }
    // A connection of its own: what the server shows, whatever the driver's connection has queued.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = "cannot open the display";
        return false;
    }
    XImage* image = XGetImage(display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    bool read = false;
    if (image) {
        const unsigned long p = XGetPixel(image, 0, 0);
        // With a mask of 0xFF0000 the shift is 16, so pixel 0x336699 gives 0x33, or 51.
        rgb[0] = static_cast<int>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
        rgb[1] = static_cast<int>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
        rgb[2] = static_cast<int>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        XDestroyImage(image);
        read = true;
    } else {
        *error = "XGetImage failed";
    }
    XCloseDisplay(display);
    return read;
}
