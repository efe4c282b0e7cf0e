// The debug console is the terminal the program was started from.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {
// Maps the Win32 console calls onto the standard descriptors the process already has. AllocConsole
// opens nothing: it sets this flag, and until then GetStdHandle returns null and
// PrintStandardOutput drops its text. Wide text is converted to UTF-8 before it is written.
bool consoleAllocated = false;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // write may take just part of the data, so the loop moves on by what was accepted; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

BOOL AllocConsole()
{
    if (consoleAllocated) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    consoleAllocated = true;
    return TRUE;
}

HANDLE GetStdHandle(DWORD which)
{
    if (!consoleAllocated) return nullptr;
    int fd = which == STD_INPUT_HANDLE ? 0 : which == STD_OUTPUT_HANDLE ? 1 : which == STD_ERROR_HANDLE ? 2 : -1;
    if (fd < 0 || ::fcntl(fd, F_GETFD) == -1) return nullptr;
    // The handle is fd + 1, so that descriptor 0 does not turn into null; WriteConsoleW subtracts
    // the 1 again.
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd + 1));
}

BOOL WriteConsoleW(HANDLE console, const wchar_t* text, DWORD length, DWORD* written, void*)
{
    if (written) *written = 0;
    if (!console) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(console)) - 1;
    const std::string utf8 = WideToUtf8(std::wstring(text ? text : L"", text ? length : 0));
    if (!WriteAll(fd, utf8.data(), utf8.size())) {
        SetLastError(errno == EBADF ? ERROR_INVALID_HANDLE : 29); // ERROR_WRITE_FAULT
        return FALSE;
    }
    // Counts the caller's wide characters, not the UTF-8 bytes sent.
    if (written) *written = length;
    return TRUE;
}

void PrintStandardOutput(const char* text)
{
    if (!consoleAllocated || !text) return;
    std::size_t n = 0;
    while (text[n]) ++n;
    WriteAll(1, text, n);
}
