// The program's entry point on Linux.
#include <csignal>

#include "app/application.h"

// The command line is ignored, as the Windows entry point does.
int main()
{
    // A closed terminal or pipe makes console writes fail (they are dropped); it never ends the game.
    std::signal(SIGPIPE, SIG_IGN);
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT);
}
