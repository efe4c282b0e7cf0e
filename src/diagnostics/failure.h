// The one report for a failing system call: the error line in the log and a message box.
#pragma once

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
