// The browser's profile: OpenGL ES 3.0, which is WebGL 2. Presenting a frame gives the page back to
// the browser (the game's loop is suspended there by Asyncify and resumed for the next frame): with a
// swap interval, at the display's next refresh (requestAnimationFrame); without one, as soon as the
// browser has handled what is waiting (a message to the page itself, which no timer clamps).
#include <emscripten.h>

#include "platform/linux/d3d11/gl_context.h"
#include "platform/linux/win32/sdl_window.h"

namespace {

int swapInterval = 1;

// The body is JavaScript.
// clang-format off
EM_ASYNC_JS(void, WaitForBrowserFrame, (int sync), {
    if (Module.korvelFrame) Module.korvelFrame();
    await new Promise(resume => {
        if (sync) {
            requestAnimationFrame(() => resume());
        } else {
            if (!Module.korvelChannel) {
                Module.korvelChannel = new MessageChannel();
                Module.korvelChannel.port1.onmessage = () => Module.korvelResume();
            }
            Module.korvelResume = resume;
            Module.korvelChannel.port2.postMessage(0);
        }
    });
});
// clang-format on

} // namespace

void RequestGlContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
}

bool GlContextUsable()
{
    return true; // a context SDL made here is WebGL 2
}

bool GlBaseVertexDraws()
{
    return false;
}

unsigned GlslVersion()
{
    return 300;
}

bool GlslEs()
{
    return true;
}

void SetGlSwapInterval(int interval)
{
    swapInterval = interval;
}

void PresentGlFrame(SDL_Window*)
{
    WaitForBrowserFrame(swapInterval);
}

SDL_Window* CreateProbeWindow()
{
    return SdlWindowOf(TheWindow());
}

void DestroyProbeWindow(SDL_Window*) {}
