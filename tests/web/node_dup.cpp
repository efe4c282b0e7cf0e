// Under node (NODERAWFS) emscripten duplicates a descriptor by opening its path again: that fails for
// the standard streams, which have no path, and for a file made with O_EXCL (mkstemp), so gtest
// cannot capture standard error; and closing a duplicate closes node's own descriptor. Here a
// duplicate shares the stream's node descriptor, which is closed when its last user closes it.
#include <cerrno>
#include <unistd.h>

#include <emscripten.h>

// clang-format off (JavaScript)
EM_JS(int, korvel_dup_stream, (int fd, int to), {
    var old = FS.getStream(fd);
    if (!old) return -8;
    if (!FS.korvelUsers) {
        FS.korvelUsers = new Map();
        var close = FS.close;
        FS.close = function(stream)
        {
            var n = FS.korvelUsers.get(stream.nfd) || 1;
            if (n > 1 || stream.nfd <= 2) {
                if (n > 1)
                    FS.korvelUsers.set(stream.nfd, n - 1);
                else
                    FS.korvelUsers.delete(stream.nfd);
                FS.closeStream(stream.fd);
                return;
            }
            FS.korvelUsers.delete(stream.nfd);
            close(stream);
        };
    }
    if (to == fd) return to;
    if (to < 0) {
        to = FS.nextfd();
    } else if (FS.getStream(to)) {
        FS.close(FS.getStream(to));
    }
    var copy = Object.assign(Object.create(Object.getPrototypeOf(old)), old);
    copy.fd = to;
    FS.streams[to] = copy;
    FS.korvelUsers.set(old.nfd, (FS.korvelUsers.get(old.nfd) || 1) + 1);
    return to;
});
// clang-format on

extern "C" int dup(int fd)
{
    const int r = korvel_dup_stream(fd, -1);
    if (r < 0) {
        errno = -r;
        return -1;
    }
    return r;
}

extern "C" int dup2(int fd, int to)
{
    const int r = korvel_dup_stream(fd, to);
    if (r < 0) {
        errno = -r;
        return -1;
    }
    return r;
}
