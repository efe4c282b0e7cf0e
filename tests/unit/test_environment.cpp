// Unit tests run without a display and must never block on a message box.
#include <cstdlib>

namespace {
const bool environmentSet = [] {
    setenv("KORVEL_MESSAGE_BOXES", "stderr", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return true;
}();
} // namespace
