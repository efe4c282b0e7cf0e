// Message boxes on the desktop: SDL's own, else a dialog program of the desktop.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/linux/win32/sdl_window.h"

extern char** environ;

namespace {

// Whether a dialog program showed its box. A box the user closed with Esc or the window's close
// button counts as shown: zenity, kdialog and xmessage then exit 1 instead of 0. The display was
// found reachable before, so an exit code of 0 or 1 always means the box was up. A program that is
// missing, cannot start or ends otherwise (a crash, 127 from a failed exec) leaves it to the next.
bool DialogWasShown(int status)
{
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

// Waits for the dialog program; -1 when it cannot be waited for.
int WaitDialog(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// A dialog program of the desktop, started without a shell; true when the user saw the box.
bool RunDialog(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    const int status = WaitDialog(child);
    return status >= 0 && DialogWasShown(status);
}

} // namespace

// When SDL cannot show a box (no window manager, no toolkit of its own), the desktop's dialog
// programs can: GNOME's, KDE's, then the X one every X server has. Each is tried only where the
// display answers, so that a dialog program's exit code 1 tells a box closed by the user.
bool ShowDialogBox(const std::string& title, const std::string& body)
{
    if (DisplayMissing() || !EnsureSdlVideo()) return false;
    if (RunDialog({"zenity", "--info", "--no-markup", "--title", title, "--text", body})) return true;
    if (RunDialog({"kdialog", "--title", title, "--msgbox", body})) return true;
    // xmessage reads the text from a file; a pipe from this process keeps the text out of its options.
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const char* argv[] = {"xmessage", "-center", "-title", title.c_str(), "-buttons", "OK:0",
                          "-default", "OK",      "-file",  "-",           nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        return false;
    }
    std::size_t done = 0;
    while (done < body.size()) {
        const ssize_t n = ::write(fds[1], body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    const int status = WaitDialog(child);
    return status >= 0 && DialogWasShown(status);
}

bool ShowMessageBox(SDL_Window* owner, const std::string& title, const std::string& body)
{
    // SDL's box runs its own modal loop; where it cannot show one a dialog program may.
    return SDL_ShowSimpleMessageBox(0, title.c_str(), body.c_str(), owner) == 0 || ShowDialogBox(title, body);
}
