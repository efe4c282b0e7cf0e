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
#if !defined(KORVEL_WIN32_LAYER)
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
