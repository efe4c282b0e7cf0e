// log.txt, the debug console and the in-game console buffer: every report goes through WriteLog.
#pragma once

#include <cstdint>
#include <string>

using LogLevel = std::uint8_t;

// Writes the time stamp to standard output, the stamp (when timeStamped) and the text to log.txt
// (flushed at once), the text to the in-game console buffer, and the text to the debug console.
// Returns WriteDebugConsole's result.
std::int32_t WriteLog(const std::wstring& text, LogLevel level, bool timeStamped);
std::int32_t WriteDebugConsole(const std::wstring& text);
std::int32_t CreateDebugConsole();

// Opens log.txt in the working directory, emptying it; log.<pid>.txt while another game holds log.txt.
// Only a regular file is opened, never waiting for it. When the log cannot be written (at the open, or
// a later write fails: a full disk) standard error says so once, "log.txt cannot be written: <reason>";
// later writes drop and the game goes on.
void OpenLogFile();
void CloseLogFile();
// "[%H:%M:%S] " of the local time.
std::string FormatTimeStamp();
