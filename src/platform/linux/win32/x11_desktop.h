// What the window module asks of X11 itself, where SDL has no call for it. Only src/platform/
// includes this; every function is a no-op (or "unknown") on other video drivers.
#pragma once

#include <SDL.h>

#include <string>

// True when a window manager runs on the window's screen (it announces itself on the root window).
bool X11WindowManagerRunning(SDL_Window* window);
// Asks the window manager for a caption with the system menu and a close box only: no minimise
// or maximise box and no sizing border. Call before the window is first shown.
void X11SetCaptionOnlyFrame(SDL_Window* window);
// Whether the key at the right Alt position types the layout's third level (AltGr):
// 1 yes, 0 no (it is Alt), -1 unknown (not X11).
int X11RightAltIsAltGr(SDL_Window* window);
// Watches the window's connection: errors that name the window once another client destroyed it
// (xdotool windowclose, a window manager's kill) are taken as its end instead of ending the process,
// and so is the loss of the display itself (X server gone), which Xlib would otherwise end the
// process for. Call once the window exists.
void X11WatchWindow(SDL_Window* window);
// Set once the watched window was destroyed behind the program's back, or its connection was ended
// by another client while the server still answers (xkill, a window manager's kill); DisplayGoneReason
// tells the two apart, so ask it first.
bool X11WindowGone();
// Why the display went away ("" while it is there), on any video driver (X11 or Wayland).
std::string DisplayGoneReason(SDL_Window* window);
