// The pixels a window shows, read from the X server (kept apart: Xlib's macros clash with the
// engine's Windows names).
#pragma once

#include <SDL.h>

// Colour of the window's pixel x, y into rgb; false (with why in error) when it cannot be read.
bool ReadWindowPixel(SDL_Window* window, int x, int y, int rgb[3], const char** error);
