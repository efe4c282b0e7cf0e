// Unit tests run without a display and must never block on a message box.
#include <cstdlib>

namespace {
const bool environmentSet = [] {
#if defined(_WIN32)
    _putenv_s("KORVEL_MESSAGE_BOXES", "stderr");
#else
    setenv("KORVEL_MESSAGE_BOXES", "stderr", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
#endif
    return true;
}();
} // namespace
