// The ten game actions bound to keys, and the once-per-frame advance of every button state.
#pragma once

#include "input/devices.h"

// Names and codes of the action buttons from the "controls" settings; run once at start-up, after
// raw input is registered. States are left alone.
void ApplyKeyBindings();

// End of frame: Pressed becomes Held, Released becomes Up (pressTime -1). The mouse also turns the
// motion and wheel reported since the previous end of frame into its axes' deltas.
void EndMouseFrame();
void EndKeyboardFrame();
void EndGamepadFrame(GamepadDevice& pad);
// The whole end-of-frame step in its fixed order: mouse, keyboard, then each connected pad 0 to 3.
void EndInputFrame();
