// The log file, the local time and the process id on Win32.
#include "platform/system.h"

#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {
// Undoes the cast made in OpenFileForLog; the handle's value passes through FileHandle unchanged.
HANDLE ToHandle(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

// The system's text without its line end: reasons stand inside other lines.
std::string LastErrorText()
{
    // Reads the thread's last error, which later system calls may overwrite, so it belongs
    // directly after the call that failed.
    std::string text = WideToUtf8(SystemMessageText(HRESULT_FROM_WIN32(GetLastError())));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
} // namespace

void FillClosedStandardStreams() {}

void NoteEndSignal(int) {}

// NoteEndSignal records nothing here, so there is no name to give.
const char* EndSignalName()
{
    return nullptr;
}

// OPEN_ALWAYS creates a missing file but leaves an existing one's text alone; emptying is the
// separate step EmptyFile, so a caller can take the lock first.
FileHandle OpenFileForLog(const char* path, std::string* reason)
{
    // Others may read the log while the game writes it (and delete or rename it).
    const HANDLE file =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = LastErrorText();
        return kNoFile;
    }
    // A path can also open a device, such as NUL or the console; these are closed again and
    // refused.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        *reason = "not a regular file";
        return kNoFile;
    }
    return reinterpret_cast<FileHandle>(file);
}

bool LockFileForLog(FileHandle file)
{
    // One byte far beyond any log's end: a lock there keeps readers of the text unhindered.
    OVERLAPPED at{};
    // The two halves form the offset 0x7FFFFFFFFFFFFFFE. Windows enforces locks on the bytes they
    // cover, and a range beyond the file's end may be locked.
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (LockFileEx(ToHandle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    const DWORD error = GetLastError();
    // Only a lock held elsewhere gives false. After any other error the result is true, although
    // no lock is held.
    return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

bool EmptyFile(FileHandle file, std::string* reason)
{
    LARGE_INTEGER start{};
    // SetEndOfFile cuts at the current position, so the move to the start has to come first.
    // Writing then also begins there.
    if (SetFilePointerEx(ToHandle(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(ToHandle(file))) return true;
    *reason = LastErrorText();
    return false;
}

bool WriteToFile(FileHandle file, const std::string& bytes, std::string* reason)
{
    std::size_t done = 0;
    // With kNoFile nothing is written and the result is true.
    while (file != kNoFile && done < bytes.size()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so long texts go in pieces of at most 256 MiB: 600 MiB
        // are written as 256, 256 and 88.
        const auto chunk = static_cast<DWORD>(bytes.size() - done < 0x10000000u ? bytes.size() - done : 0x10000000u);
        if (!WriteFile(ToHandle(file), bytes.data() + done, chunk, &written, nullptr)) {
            *reason = LastErrorText();
            return false;
        }
        if (written == 0) return true;
        done += written;
    }
    return true;
}

void CloseFile(FileHandle file)
{
    if (file != kNoFile) CloseHandle(ToHandle(file));
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(GetCurrentProcessId());
}

std::int64_t WallClockSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool LocalTime(std::int64_t moment, std::tm* local)
{
    const std::time_t shown = static_cast<std::time_t>(moment);
    // Casting back detects a moment that time_t cannot hold, before a changed value is converted.
    // localtime_s returns 0 on success.
    return static_cast<std::int64_t>(shown) == moment && localtime_s(local, &shown) == 0;
}

std::string UserStateFolder(std::string* reason)
{
    wchar_t local[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    // 0 means no value was read; a result of MAX_PATH or more is the size needed, and the buffer
    // then holds no usable path.
    if (length == 0 || length >= MAX_PATH) {
        *reason = "LOCALAPPDATA is not set";
        return {};
    }
    const std::wstring folder = std::wstring(local) + L"\\Korvel";
    // A folder left from an earlier run counts as success.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *reason = "cannot create " + WideToUtf8(folder) + ": " + LastErrorText();
        return {};
    }
    return WideToUtf8(folder);
}
