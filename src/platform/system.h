// Files and process odds the system's code needs beyond Win32's names: the log file (appended,
// locked against another game in the same folder), the local time and the process id. Each
// platform implements them on its own calls (POSIX on Linux, Win32 on Windows).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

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

// The local time of the moment (localtime_r / localtime_s). False when the time cannot be shown.
bool LocalTime(std::time_t moment, std::tm* local);
