// The log file and the process id on POSIX.
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Points closed standard descriptors at /dev/null. Otherwise a file opened later could be given
// number 1 or 2 and receive whatever is written to the console.
void FillClosedStandardStreams()
{
    // Goes upwards because open returns the lowest free number: with 0 open and 1 closed, the open
    // for 1 returns 1 itself and needs no dup2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

namespace {
// The type a signal handler may write; volatile makes ordinary code read the stored value afresh.
volatile std::sig_atomic_t endSignal = 0;
} // namespace

void NoteEndSignal(int signal)
{
    // Does nothing but this store, so it can run inside a signal handler. A later signal replaces
    // an earlier one.
    endSignal = signal;
}

const char* EndSignalName()
{
    switch (endSignal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    default:
        return nullptr;
    }
}

FileHandle OpenFileForLog(const char* path, std::string* reason)
{
    struct stat st {};
    // Looks before opening, since merely opening a device can have effects. A path that does not
    // exist yet passes, and the open creates it.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        *reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return kNoFile;
    }
    // Without blocking: a FIFO put there between the look and the open fails at once (no reader).
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) {
        *reason = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return kNoFile;
    }
    // Checks the file actually opened, as the path may have come to name something else since the
    // stat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *reason = "not a regular file";
        return kNoFile;
    }
    // Moves the log off the standard numbers, so that output to stdout or stderr cannot land in
    // it. The duplicate gets 3 or higher and stays close-on-exec.
    if (fd <= 2) {
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        fd = high;
        if (fd < 0) *reason = std::strerror(errno);
    }
    return fd >= 0 ? fd : kNoFile;
}

bool LockFileForLog(FileHandle file)
{
    while (::flock(static_cast<int>(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // False means only that the lock is held through another open of the file; other errors,
        // such as a file system without locks, count as success.
        return errno != EWOULDBLOCK;
    }
    return true;
}

bool EmptyFile(FileHandle file, std::string* reason)
{
    // The log is opened with O_APPEND, so the next write starts at offset 0 and leaves no gap.
    if (::ftruncate(static_cast<int>(file), 0) == 0) return true;
    *reason = std::strerror(errno);
    return false;
}

bool WriteToFile(FileHandle file, const std::string& bytes, std::string* reason)
{
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from done. With kNoFile the
    // bytes are dropped and the result is true.
    while (file != kNoFile && done < bytes.size()) {
        const ssize_t n = ::write(static_cast<int>(file), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *reason = std::strerror(errno);
        if (n <= 0) return n == 0;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void CloseFile(FileHandle file)
{
    if (file != kNoFile) ::close(static_cast<int>(file));
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

std::string UserStateFolder(std::string* reason)
{
    std::filesystem::path folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path is accepted; a relative or empty XDG_STATE_HOME falls through to HOME.
    if (state && state[0] == '/') {
        folder = state;
    } else if (home && home[0] == '/') {
        folder = std::filesystem::path(home) / ".local" / "state";
    } else {
        *reason = "neither XDG_STATE_HOME nor HOME is set";
        return {};
    }
    folder /= "korvel";
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        *reason = "cannot create " + folder.string() + ": " + (error ? error.message() : "not a folder");
        return {};
    }
    return folder.string();
}
