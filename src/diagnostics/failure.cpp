/*
 * Turns a failed call's result code into a log line and a message box, and reports files that
 * cannot be opened. ReportFailure ties the steps together: it logs the code, gets a readable text
 * from ResultText and puts both into the caller's template, which WideFormat has adapted to the
 * platform's wide printf.
 */
#include "diagnostics/failure.h"

#include <cwchar>
#include <fstream>

#include "app/window.h"
#include "diagnostics/log.h"
#include "platform/text/text_convert.h"

namespace {
// Report templates keep the Windows form, where %s takes wide text; glibc's wide printf wants %ls.
std::wstring WideFormat(const wchar_t* messageTemplate)
{
    std::wstring out;
    for (const wchar_t* p = messageTemplate; *p; ++p) {
        // "%%" is copied as a pair; otherwise the second sign of "%%s" would be taken as the start
        // of a "%s". Other specifiers such as "%X" pass unchanged.
        if (p[0] == L'%' && p[1] == L'%') {
            out += L"%%";
            ++p;
        } else if (p[0] == L'%' && p[1] == L's') {
            out += L"%ls";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
} // namespace

void LogErrorCode(HRESULT code)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"ERROR: 0x%X\n", static_cast<unsigned>(code));
    WriteLog(buffer, 2, false);
}

std::optional<std::wstring> ResultText(HRESULT code)
{
    std::wstring text = SystemMessageText(code);
    if (!text.empty()) {
        // System messages may end in "\r\n", which would break the line in the box. The size test
        // keeps a text that is only "\n" from becoming empty.
        if (text.size() > 1 && text.back() == L'\n') {
            text.pop_back();
            if (!text.empty() && text.back() == L'\r') text.pop_back();
        }
        return text;
    }
    wchar_t buffer[32];
    const auto value = static_cast<std::uint32_t>(code);
    const auto offset = static_cast<std::uint16_t>(value - 0x80040200u);
    // 0x80040205 gives "IDispatch error #5", whereas 0x80040200 itself has offset 0 and is
    // reported as unknown. Within this range the offset is at most 0xFDFF, so its 16 bits hold it.
    if (value >= 0x80040200u && value <= 0x8004FFFFu && offset != 0)
        std::swprintf(buffer, 32, L"IDispatch error #%d", static_cast<int>(offset));
    else
        std::swprintf(buffer, 32, L"Unknown error 0x%0lX", static_cast<unsigned long>(value));
    return std::wstring(buffer);
}

void ReportFailure(const wchar_t* messageTemplate, HRESULT code, const wchar_t* fontName)
{
    // Logged before the box opens, because MessageBoxW returns only after the user closes it.
    LogErrorCode(code);
    wchar_t buffer[512] = {};
    const std::optional<std::wstring> text = ResultText(code);
    // Points into text, which therefore has to live until the buffer is filled.
    const wchar_t* shown = text ? text->c_str() : L"(null)";
    const std::wstring format = WideFormat(messageTemplate);
    if (fontName)
        std::swprintf(buffer, 512, format.c_str(), fontName, shown, static_cast<unsigned>(code));
    else
        std::swprintf(buffer, 512, format.c_str(), shown, static_cast<unsigned>(code));
    MessageBoxW(mainWindow, buffer, L"Error", MB_OK);
}

std::wstring FullPathText(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) full = path;
    // Works on the path's text alone, so a missing file gets a full name too: "data/../a.txt" in
    // /games becomes "/games/a.txt".
    full = full.lexically_normal();
    full.make_preferred();
    return Utf8ToWide(PathUtf8(full));
}

bool LogUnopenedFile(const std::filesystem::path& path, bool timeStamped)
{
    // Only a regular file is opened to see: a FIFO would hold the start until something writes it.
    std::error_code error;
    // The stream is a temporary that closes again at once. With the error argument, a missing file
    // or folder gives false instead of an exception.
    if (std::filesystem::is_regular_file(path, error) && std::ifstream(path, std::ios::binary)) return false;
    WriteLog(L"File '" + FullPathText(path) + L"' cannot be opened!\n", 3, timeStamped);
    return true;
}
