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
#if !defined(KORVEL_WIN32_LAYER)
#undef MessageBox
#define MessageBoxW KorvelMessageBoxW
#define MessageBox KorvelMessageBoxW
#define WriteConsoleW KorvelWriteConsoleW
#define AllocConsole KorvelAllocConsole
#endif

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// A key-down's character is typed by TranslateMessage as Windows does; the key with this
// virtual-key code types nothing (its WM_CHAR is dropped). 0: none.
void SetKeyWithoutText(WORD virtualKey);

// The C runtime's standard output once the program asked for a console (AllocConsole): the console
// (wide text, any character), or a redirected handle (UTF-8 bytes) where no console could be had.
void PrintStandardOutput(const char* text);

// FormatMessageW's text for a result code (ending in "\r\n"); empty when the system has none.
std::wstring SystemMessageText(HRESULT code);

// Milliseconds of wall time since the process started (the C runtime's clock() on Windows).
long ClockMilliseconds();

// Working set of the process in bytes (GetProcessMemoryInfo).
BOOL GetProcessWorkingSet(std::size_t* bytes);

// What the Linux layer reports when its display went away; a Windows desktop never goes away under
// a running program.
inline std::wstring DisplayLostReason()
{
    return {};
}
