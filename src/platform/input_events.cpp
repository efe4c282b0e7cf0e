#include "platform/input_events.h"

// Keyboard, mouse and gamepad events are turned into messages by the input layer.
bool TranslateInputEvent(const SDL_Event&) { return false; }

void TranslateKeyMessage(const MSG&) {}
