// Win32 on Windows: the real interface, and the few helpers of our layer the system's code calls
// (implemented on real calls in this folder).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shlwapi.h>

// Message boxes and console writes of the system's code go through this layer on Windows too:
// KORVEL_MESSAGE_BOXES=stderr turns a box into one line on standard error (automated runs never
// wait for a click), and console text reaches a redirected standard output as UTF-8, where
// WriteConsoleW alone writes only to a real console.
int KorvelMessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
BOOL KorvelWriteConsoleW(HANDLE output, const void* text, DWORD length, DWORD* written, void* reserved);
// AllocConsole, remembering that the program asked for a console: until then PrintStandardOutput
// writes nothing, as on Linux (a GUI program has no terminal of its own).
BOOL KorvelAllocConsole();
// The calls the test hooks (platform/test_hooks.h) steer: each is the real call while its hook is
// unset (windows/test_hooks.cpp).
DWORD KorvelGetTickCount();
ULONGLONG KorvelGetTickCount64();
BOOL KorvelGetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user);
BOOL KorvelGetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);
UINT KorvelGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize);
BOOL KorvelRegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size);
// Keys by position, as on Linux (platform/keyboard/key_positions.h): a raw keyboard report's VKey
// (KorvelGetRawInputData, through NameKeyByPosition) and a WM_KEYDOWN/WM_KEYUP's virtual key name
// the key's position in the US layout, Shift, Ctrl and Alt left/right specific in the report.
// TranslateMessage still types what the user's layout types (it is given the layout's own code),
// and never translates the key without text.
void NameKeyByPosition(UINT command, void* data, UINT result);
BOOL KorvelPeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT removal);
BOOL KorvelTranslateMessage(const MSG* msg);
// The window class gets the program's icon (resource 1) where it names none: the caption and the
// taskbar show it, as Explorer does.
ATOM KorvelRegisterClassExW(const WNDCLASSEXW* windowClass);
// ClipCursor; the first confinement also tells the system where the pointer is (SetCursorPos to
// its own place, no motion on Windows): Wine's idea of the pointer starts at (0, 0), and its first
// report of a real motion otherwise carries the whole jump to the pointer (a camera turned at start).
BOOL KorvelClipCursor(const RECT* rect);
#if !defined(KORVEL_WIN32_LAYER)
#define ClipCursor KorvelClipCursor
#define PeekMessageW KorvelPeekMessageW
#define TranslateMessage KorvelTranslateMessage
#define RegisterClassExW KorvelRegisterClassExW
#undef MessageBox
#define MessageBoxW KorvelMessageBoxW
#define MessageBox KorvelMessageBoxW
#define WriteConsoleW KorvelWriteConsoleW
#define AllocConsole KorvelAllocConsole
#define GetTickCount KorvelGetTickCount
#define GetTickCount64 KorvelGetTickCount64
#define GetSystemTimes KorvelGetSystemTimes
#define GetProcessTimes KorvelGetProcessTimes
#define GetRawInputData KorvelGetRawInputData
#define RegisterRawInputDevices KorvelRegisterRawInputDevices
#endif

// SetKeyWithoutText, PrintStandardOutput, SystemMessageText, ClockMilliseconds,
// GetProcessWorkingSet and DisplayLostReason (platform/system.h) are implemented in this folder.
