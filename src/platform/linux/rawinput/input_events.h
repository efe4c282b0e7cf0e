// Turning SDL input events into the messages and raw-input reports of the input layer.
// Only src/platform/ includes this.
#pragma once

#include <SDL.h>

#include "platform/win32.h"

// Called by PeekMessageW for every SDL event it pumps, in order. Returns true when the event was
// input and has been turned into messages (queued with QueueMessage).
bool TranslateInputEvent(const SDL_Event& event);
// Called by TranslateMessage for key-down messages: queues the WM_CHAR of the character the key
// typed, if any.
void TranslateKeyMessage(const MSG& msg);
// Called by PeekMessageW for every message it removes from the window-system queue: key-downs
// count as taken, and only taken key-downs are translated.
void NoteMessageTaken(const MSG& msg);
// Whether the right Alt key is the layout's AltGr: its keys then type their third-level characters
// as ordinary key-downs, as Windows makes AltGr Ctrl+Alt, instead of becoming system keys.
void SetRightAltIsAltGr(bool altGr);
