// The unit tests under node: node 20 has no navigator or window, where SDL looks for game pads and
// listens for their connection. None are there.
if (typeof navigator === 'undefined') globalThis.navigator = { getGamepads: () => [] };
if (typeof window === 'undefined') globalThis.window = { addEventListener() {}, removeEventListener() {} };

// gtest's capture of standard error (dup, dup2, close) under NODERAWFS: emscripten 3.1.6 dups a
// descriptor by opening its path again, which standard error has not, and its dup2 closes node's own
// descriptor first, so that the next file the program opens becomes standard error (and gets what it
// prints). Here a duplicate shares the node descriptor, which is closed with its last user.
if (typeof ___syscall_dup === 'function' && typeof ___syscall_dup3 === 'function') {
  const users = new Map(); // node descriptor -> emscripten descriptors on it (no ??: the minifier drops its brackets)
  const count = nfd => (users.has(nfd) ? users.get(nfd) : 1);
  const watchCloses = () => {
    if (watchCloses.done) return;
    watchCloses.done = true;
    const close = FS.close;
    FS.close = stream => {
      const n = count(stream.nfd);
      if (stream.nfd !== undefined && n > 1) {
        users.set(stream.nfd, n - 1);
        FS.closeStream(stream.fd);
        return;
      }
      users.delete(stream.nfd);
      close(stream);
    };
  };
  const share = (old, fd) => {
    FS.streams[fd] = Object.assign({}, old, { fd });
    users.set(old.nfd, count(old.nfd) + 1);
    return fd;
  };
  const errno = e => -(e && e.errno !== undefined ? e.errno : 28);
  ___syscall_dup = fd => {
    try {
      watchCloses();
      const old = SYSCALLS.getStreamFromFD(fd);
      return old.stream_ops ? FS.open(old.path, old.flags, 0).fd : share(old, FS.nextfd());
    } catch (e) {
      return errno(e);
    }
  };
  ___syscall_dup3 = (fd, suggestFD, flags) => {
    try {
      watchCloses();
      const old = SYSCALLS.getStreamFromFD(fd);
      if (old.fd === suggestFD) return -28;
      if (old.stream_ops) return SYSCALLS.doDup(old.path, old.flags, suggestFD);
      const existing = FS.getStream(suggestFD);
      if (existing) FS.close(existing);
      return share(old, suggestFD);
    } catch (e) {
      return errno(e);
    }
  };
}
