// The page has no X server and no window manager: the canvas is the window, framed by the page.
#include "platform/linux/win32/x11_desktop.h"

bool X11WindowManagerRunning(SDL_Window*)
{
    return false;
}

void X11SetCaptionOnlyFrame(SDL_Window*) {}

int X11RightAltIsAltGr(SDL_Window*)
{
    return -1; // the browser types AltGr's characters itself
}

void X11WatchWindow(SDL_Window*) {}

bool X11WindowGone()
{
    return false;
}

std::string DisplayGoneReason(SDL_Window*)
{
    return "";
}
