// log.txt, the debug console and the in-game console buffer: every report goes through WriteLog.
#pragma once

#include <cstdint>
#include <string>

using LogLevel = std::uint8_t;

// Writes the time stamp to standard output, the stamp (when timeStamped) and the text to log.txt
// (flushed at once), the text to the in-game console buffer, and the text to the debug console.
// Returns WriteDebugConsole's result.
std::int32_t WriteLog(std::wstring text, LogLevel level, bool timeStamped);
std::int32_t WriteDebugConsole(std::wstring text);
std::int32_t CreateDebugConsole();

// Opens log.txt in the working directory, emptying it. A failure is silent: later writes drop.
void OpenLogFile();
void CloseLogFile();
// "[%H:%M:%S] " of the local time.
std::string FormatTimeStamp();
