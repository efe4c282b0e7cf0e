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
// Keys by position, as on Linux (platform/keyboard/key_positions.h): a raw keyboard report's VKey
// and a WM_KEYDOWN/WM_KEYUP's virtual key name the key's position in the US layout, Shift, Ctrl and
// Alt left/right specific in the report. TranslateMessage still types what the user's layout types
// (it is given the layout's own code), and never translates the key without text.
UINT KorvelGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize);
BOOL KorvelPeekMessageW(MSG* msg, HWND window, UINT first, UINT last, UINT removal);
BOOL KorvelTranslateMessage(const MSG* msg);
#if !defined(KORVEL_WIN32_LAYER)
#define GetRawInputData KorvelGetRawInputData
#define PeekMessageW KorvelPeekMessageW
#define TranslateMessage KorvelTranslateMessage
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

// A key-down's character is typed by TranslateMessage as Windows does; the key at the position of
// this virtual-key code types nothing: it is never translated, so it leaves no dead accent for the
// next key either. 0: none.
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

// Whether GetPrivateProfileStringW applies a UTF-16 big-endian file's values: Wine's reader does
// (it reads UTF-8, UTF-16 little- and big-endian by their marks).
inline bool ProfileReadsUtf16BigEndian()
{
    return true;
}

// What the Linux layer reports when its display went away; a Windows desktop never goes away under
// a running program.
inline std::wstring DisplayLostReason()
{
    return {};
}
