// SDL's virtual joystick plugged in as a game controller whose buttons and axes are in SDL's own
// controller order (button SDL_CONTROLLER_BUTTON_A is joystick button 0, ...), for the pads of the
// tests. The pad carries its own mapping: SDL's browser build gives every joystick the Gamepad API's
// standard layout ahead of the virtual joystick's automatic one.
#pragma once

#include <SDL.h>

// The opened joystick with both triggers at rest (the axis minimum), or null with SDL_GetError().
SDL_Joystick* AttachVirtualPad(const char* name);
