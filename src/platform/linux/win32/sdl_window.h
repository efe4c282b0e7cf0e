// What the rest of the layer needs from the window module. Only src/platform/ includes this.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/win32.h"

// The SDL window behind a handle (null for null or the desktop).
SDL_Window* SdlWindowOf(HWND hwnd);
// Makes sure SDL's video (and, once asked, game controller) subsystems are up.
bool EnsureSdlVideo();
// What the event pump does with each SDL event: an input event becomes messages at the end of
// the queue PeekMessageW drains (true); any other event is left alone (false).
bool QueueInputEvent(const SDL_Event& event);
// The one window, or null before CreateWindowExW.
HWND TheWindow();
// The message box of a dialog program (zenity, kdialog, then xmessage), where SDL shows none. True
// when one showed it (the user closing it with Esc or its close button included); false when none
// could run here (none installed, no display), and the caller has nowhere else but the terminal.
bool ShowDialogBox(const std::string& title, const std::string& body);
// True when no display can be reached: none named (DISPLAY, WAYLAND_DISPLAY) and no SDL driver chosen.
bool DisplayMissing();
// Shows a modal box and returns once the user closed it; false when none could be shown here.
bool ShowMessageBox(SDL_Window* owner, const std::string& title, const std::string& body);
