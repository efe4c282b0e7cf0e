// The program's entry point on Linux.
#include <csignal>
#include <string>
#include <vector>

#include "app/command_line.h"

int main(int argc, char** argv)
{
    // A closed terminal or pipe makes console writes fail (they are dropped); it never ends the game.
    std::signal(SIGPIPE, SIG_IGN);
    return RunKorvel(std::vector<std::string>(argv + 1, argv + argc));
}
