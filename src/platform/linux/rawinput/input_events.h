// Turning SDL input events into the messages and raw-input reports of the input layer.
// Only src/platform/ includes this.
#pragma once

#include <SDL.h>

#include <deque>
#include <vector>

#include "platform/win32.h"

// The translation is called by the window module, which owns the message queue; it never calls
// back. Every SDL event the window module pumps comes here first, in order: true when it was input
// and has been turned into messages for the window, appended to the queue.
bool TranslateInputEvent(const SDL_Event& event, HWND window, std::deque<MSG>& queue);
// For TranslateMessage: the WM_CHAR (or WM_SYSCHAR) messages of the characters a key-down typed,
// none when it typed nothing or was no key-down taken from the queue.
std::vector<MSG> TypedCharacters(const MSG& keyDown);
// For PeekMessageW, for every message it removes from the window-system queue: key-downs count as
// taken, and only taken key-downs are translated.
void NoteMessageTaken(const MSG& msg);
// Whether the right Alt key is the layout's AltGr: its keys then type their third-level characters
// as ordinary key-downs, as Windows makes AltGr Ctrl+Alt, instead of becoming system keys.
void SetRightAltIsAltGr(bool altGr);
