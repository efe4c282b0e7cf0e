#include "diagnostics/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {
// The log file's descriptor: -1 before start-up, and after a failed open, when every write is dropped.
int Logger = -1;

// With a standard stream closed at start (`korvel >&-`) the next open would take its number and the
// terminal copy of every line would land in that file (or in the display's socket): give each closed
// one /dev/null first.
void FillClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// The reason, in the system's words, why a file cannot be the log; reported once on standard error.
bool logProblemReported = false;
void ReportLogProblem(const char* path, const std::string& reason) {
    if (logProblemReported) return;
    logProblemReported = true;
    std::fprintf(stderr, "%s cannot be written: %s\n", path, reason.c_str());
}

// Opens without emptying; the caller empties the file once it holds the lock. Never one of 0 to 2.
// Only a regular file is a log: a FIFO would block the start until something reads it (opened
// without blocking, one without a reader fails at once), and a device or socket is no file to keep.
// -1 and the reason when it cannot be the log.
int OpenForLog(const char* path, std::string* reason) {
    struct stat st {};
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return -1;
    }
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *reason = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return -1;
    }
    // Swapped for something else between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *reason = "not a regular file";
        return -1;
    }
    if (fd <= 2) {
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = high;
        if (fd < 0) *reason = std::strerror(errno);
    }
    return fd;
}

// True unless another process holds the file's lock. A file system without locks counts as free.
bool LockLog(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

// The log's name as the reports give it.
std::string loggerPath = "log.txt";

void WriteToLog(const std::string& bytes) {
    std::size_t done = 0;
    while (Logger >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(Logger, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ReportLogProblem(loggerPath.c_str(), std::strerror(errno)); // a full disk
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

void OpenLogFile()
{
    CloseLogFile();
    FillClosedStandardStreams();
    logProblemReported = false;
    // Another game running in this folder holds log.txt: its log stays whole and this one writes
    // log.<pid>.txt beside it. The file is emptied only under the lock.
    loggerPath = "log.txt";
    std::string reason;
    int fd = OpenForLog(loggerPath.c_str(), &reason);
    if (fd >= 0 && !LockLog(fd)) {
        ::close(fd);
        loggerPath = "log." + std::to_string(::getpid()) + ".txt";
        fd = OpenForLog(loggerPath.c_str(), &reason);
        if (fd >= 0) {
            LockLog(fd);
            std::fprintf(stderr, "log.txt is in use by another game in this folder: this one logs to %s\n",
                         loggerPath.c_str());
        } else {
            std::fprintf(stderr,
                         "log.txt is in use by another game in this folder: this one has no log file (%s: %s)\n",
                         loggerPath.c_str(), reason.c_str());
            logProblemReported = true;
        }
    }
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) ReportLogProblem(loggerPath.c_str(), reason);
    Logger = fd;
}

void CloseLogFile() {
    if (Logger >= 0) ::close(Logger);
    Logger = -1;
}

std::string FormatTimeStamp()
{
    char buffer[1000];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t n = std::strftime(buffer, sizeof buffer, "[%H:%M:%S] ", &local);
    return std::string(buffer, n);
}

std::int32_t WriteLog(std::wstring text, LogLevel level, bool timeStamped)
{
    const std::string stamp = FormatTimeStamp();
    PrintStandardOutput(stamp.c_str());
    // Straight to the file: every write reaches it at once.
    if (timeStamped) WriteToLog(stamp);
    WriteToLog(WideToUtf8(text));
    AddConsoleText(level, text);
    return WriteDebugConsole(std::move(text));
}

std::int32_t WriteDebugConsole(std::wstring text)
{
    if (!Settings.Debug) return 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out) return 0;
    DWORD written = 0;
    if (!WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    return 0;
}

std::int32_t CreateDebugConsole()
{
    // The terminal the game was started from serves as the console: standard output, error and
    // input are already attached to it, and there is no console window to move.
    AllocConsole();
    return 0;
}
