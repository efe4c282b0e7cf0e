// Message boxes in the page: a modal dialog over the canvas (korvel.html's showMessageBox). The game
// waits for its OK, as it waits for a Windows message box, while the browser goes on (Asyncify).
#include <emscripten.h>

#include "platform/linux/win32/sdl_window.h"

namespace {

// The body is JavaScript.
// clang-format off
EM_ASYNC_JS(int, ShowPageMessageBox, (const char* title, const char* body), {
    if (!Module.showMessageBox) return 0;
    await Module.showMessageBox(UTF8ToString(title), UTF8ToString(body));
    return 1;
});
// clang-format on

} // namespace

bool ShowMessageBox(SDL_Window*, const std::string& title, const std::string& body)
{
    return ShowPageMessageBox(title.c_str(), body.c_str()) != 0;
}

bool ShowDialogBox(const std::string&, const std::string&)
{
    return false; // no dialog programs in a page
}
