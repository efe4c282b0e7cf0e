// Korvel's own platform calls: what the system's code needs beyond the names of the interfaces it
// was written for (Win32, Direct3D 11, Raw Input, XInput). Every platform implements each of them
// with what it promises here: Linux in src/platform/linux/, Windows in src/platform/windows/. The
// interfaces themselves come from the forwarding headers beside this one (win32.h, d3d11.h,
// rawinput.h, xinput.h); the test hooks from test_hooks.h.
//
// Where a Win32 base type appears (HRESULT, BOOL, WORD) it is the platform's own: the real one on
// Windows, the stand-in's on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/text/text_convert.h" // WideToUtf8, Utf8ToWide: log.txt and the terminal are UTF-8
#include "platform/win32.h"

struct IDXGISwapChain;

// ---- Clocks and load --------------------------------------------------------------------------
// Milliseconds of wall time since the process started: the frame clock (the C runtime's clock()
// on Windows counts so; Linux's clock() counts CPU time and is never used for it).
long ClockMilliseconds();
// Resident set (working set) of the process in bytes. FALSE when the system does not say.
BOOL GetProcessWorkingSet(std::size_t* bytes);

// ---- Text in and out --------------------------------------------------------------------------
// The key with this virtual-key code (by position) types nothing: its characters never reach
// WM_CHAR, and pressing it drops a dead key or composition in progress, so it never leaves an
// accent on the next letter. 0: none.
void SetKeyWithoutText(WORD virtualKey);
// The C runtime's standard output (printf) as a GUI program sees it: nowhere until AllocConsole;
// afterwards the terminal or console, or a redirected handle, as UTF-8 (any character).
void PrintStandardOutput(const char* text);
// The system's text for a result code, ending in "\r\n" as FormatMessageW gives it; empty when the
// system has no text for the code.
std::wstring SystemMessageText(HRESULT code);

// ---- Settings ---------------------------------------------------------------------------------
// Whether GetPrivateProfileStringW applies a UTF-16 big-endian file's values: Wine's reader does
// (it reads UTF-8, UTF-16 little- and big-endian by their marks); Linux's own reader does not (every
// key takes its default).
bool ProfileReadsUtf16BigEndian();

// ---- Window -----------------------------------------------------------------------------------
// Empty while the display is there. When the window's display went away (the X server ended, the
// Wayland compositor quit) the window gets WM_DESTROY and this says "The connection to the display
// <name> was lost". A Windows desktop never goes away under a running program.
std::wstring DisplayLostReason();

// ---- Back buffer ------------------------------------------------------------------------------
// The swap chain's back buffer as RGBA8 rows with the bottom row first, draws issued so far
// included: one copy, for callers that order the rows themselves (the snapshot key). False when the
// buffer cannot be read.
bool CopyBackBufferBottomUp(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, unsigned int* width,
                            unsigned int* height);

// ---- The log file and the process -------------------------------------------------------------
// A file of this layer: a descriptor on Linux, a handle on Windows. kNoFile: none.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Standard streams closed at start (`korvel >&-`) get the null device, so that a file opened later
// never takes their place and receives the terminal's copy of the log. Nothing to do on Windows.
void FillClosedStandardStreams();

// Opens the file for writing without emptying it (created when missing), never as a standard
// stream, and only a regular file: a FIFO would block the start until something reads it.
// kNoFile and the reason, in the system's words, when it cannot be the log.
FileHandle OpenFileForLog(const char* path, std::string* reason);
// True unless another process holds the file's lock; takes the lock then. A file system without
// locks counts as free.
bool LockFileForLog(FileHandle file);
// Empties the file; writes go to its start afterwards. False and the reason when it cannot.
bool EmptyFile(FileHandle file, std::string* reason);
// Writes all the bytes, or as many as the file takes: an error (a full disk) drops the rest and
// gives false and the reason.
bool WriteToFile(FileHandle file, const std::string& bytes, std::string* reason);
void CloseFile(FileHandle file);

std::uint32_t CurrentProcessId();

// The user's own folder for what the game writes when its working folder refuses it (log.txt,
// Screenshots/), UTF-8, made when missing: %LOCALAPPDATA%\Korvel on Windows, $XDG_STATE_HOME/korvel
// on Linux (~/.local/state/korvel when that is unset or not absolute). Empty when there is none
// or it cannot be made; the reason then says why.
std::string UserStateFolder(std::string* reason);

// The signal that asked the game to end (its name: "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"), or null
// when none did. Windows has no such signals: always null there.
const char* EndSignalName();
// Called by the layer's signal handler (async-signal-safe).
void NoteEndSignal(int signal);

// The calendar time now, in seconds since 1970-01-01 UTC (std::time). 64 bits on every platform,
// whatever width its time_t has.
std::int64_t WallClockSeconds();
// The local time of the moment, in seconds since 1970-01-01 UTC (localtime_r / localtime_s). False
// when the time cannot be shown.
bool LocalTime(std::int64_t moment, std::tm* local);
