// What the window module asks of X11 itself, where SDL has no call for it. Only src/platform/
// includes this; every function is a no-op (or "unknown") on other video drivers.
#pragma once

#include <SDL.h>

// True when a window manager runs on the window's screen (it announces itself on the root window).
bool X11WindowManagerRunning(SDL_Window* window);
// Asks the window manager for a caption with the system menu and a close box only: no minimise
// or maximise box and no sizing border. Call before the window is first shown.
void X11SetCaptionOnlyFrame(SDL_Window* window);
// Whether the key at the right Alt position types the layout's third level (AltGr):
// 1 yes, 0 no (it is Alt), -1 unknown (not X11).
int X11RightAltIsAltGr(SDL_Window* window);
