// The program's entry point in the browser: the page (korvel.html) calls main with the words of its
// address (?record, ?replay=...) once the player has clicked to start, and is told when the game
// has ended, with its exit code, so that it can show the closing lines and offer a new start.
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// The body is JavaScript.
// clang-format off
EM_JS(void, TellPageGameEnded, (int code), {
    if (Module.korvelEnded) Module.korvelEnded(code);
});
// clang-format on

} // namespace

int main(int argc, char** argv)
{
    // The page is the display; SDL would otherwise look for an X server's name.
    setenv("SDL_VIDEODRIVER", "emscripten", 0);
    const int code = RunKorvel(std::vector<std::string>(argv + 1, argv + argc));
    TellPageGameEnded(code);
    return code;
}
