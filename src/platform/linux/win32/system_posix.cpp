// The log file, the local time and the process id on POSIX.
#include "platform/system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Wraps the POSIX calls behind the log file, the local time and the process id. A log handle is
// the descriptor itself, with kNoFile for a failed open; writing and closing skip that value.
// Descriptors 0 to 2 are kept for the standard streams: closed ones are filled with /dev/null, and
// the log moves itself above them.
void FillClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open returns the lowest free number, so going up from 0 it is normally fd itself and
        // needs no move.
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

FileHandle OpenFileForLog(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd >= 0 && fd <= 2) {
        const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        // When the duplication fails this is -1, which is returned as kNoFile.
        fd = high;
    }
    return fd >= 0 ? fd : kNoFile;
}

bool LockFileForLog(FileHandle file)
{
    while (::flock(static_cast<int>(file), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Reports false just when someone else holds the lock; other failures, such as a file
        // system without locking, count as true.
        return errno != EWOULDBLOCK;
    }
    return true;
}

bool EmptyFile(FileHandle file)
{
    return ::ftruncate(static_cast<int>(file), 0) == 0;
}

void WriteToFile(FileHandle file, const std::string& bytes)
{
    std::size_t done = 0;
    while (file != kNoFile && done < bytes.size()) {
        const ssize_t n = ::write(static_cast<int>(file), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // The remaining bytes are dropped and the caller is not told.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void CloseFile(FileHandle file)
{
    if (file != kNoFile) ::close(static_cast<int>(file));
}

std::uint32_t CurrentProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

bool LocalTime(std::time_t moment, std::tm* local)
{
    return ::localtime_r(&moment, local) != nullptr;
}
