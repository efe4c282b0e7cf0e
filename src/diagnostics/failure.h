// The one report for a failing system call: the error line in the log and a message box.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32.h"

// "ERROR: 0x%X\n" at level 2, not time-stamped: completes the failing stage's open log line.
void LogErrorCode(HRESULT code);
// The system's text for the code without its line end; otherwise "IDispatch error #%d" or
// "Unknown error 0x%0lX". No value only when no text could be allocated.
std::optional<std::wstring> ResultText(HRESULT code);
// Logs the code and shows a box captioned "Error" owned by mainWindow. The template takes the
// result text (%s) and the code (%X); the font template takes the font name first.
void ReportFailure(const wchar_t* messageTemplate, HRESULT code, const wchar_t* fontName = nullptr);
// A stage's file that cannot be opened is named by its full path (a game started from another
// folder looks for its files there): "File '<full path>' cannot be opened!" at level 3, completing
// the stage's open log line unless time-stamped. False, and nothing logged, when it opens (only a
// regular file counts).
bool LogUnopenedFile(const std::filesystem::path& path, bool timeStamped);
// The path made absolute against the working folder, in the platform's separators.
std::wstring FullPathText(const std::filesystem::path& path);
