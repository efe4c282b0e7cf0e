// The browser's profile: OpenGL ES 3.0, which is WebGL 2. Presenting a frame gives the page back to
// the browser (the game's loop is suspended there by Asyncify and resumed for the next frame): with a
// swap interval, at the display's next refresh (requestAnimationFrame); without one, as soon as the
// browser has handled what is waiting (a message to the page itself, which no timer clamps).
#include <emscripten.h>
#include <emscripten/html5.h>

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

// The page has one canvas, and a canvas has one WebGL context for its life: the renderer is asked
// on that canvas, through the game's window, or through a window of the probe's own where the game
// has none (its window could not be made: the swap chain then says so, as on the desktop). The
// canvas is 1x1 while the context is made: a canvas larger than the GPU can back gets no context at
// all, and its size is the swap chain's to refuse, not the adapter's.
namespace {
SDL_Window* probeWindow = nullptr;
int canvasWidth = 0;
int canvasHeight = 0;
} // namespace

SDL_Window* CreateProbeWindow()
{
    SDL_Window* window = SdlWindowOf(TheWindow());
    if (!window) window = probeWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return nullptr;
    emscripten_get_canvas_element_size("#canvas", &canvasWidth, &canvasHeight);
    emscripten_set_canvas_element_size("#canvas", 1, 1);
    return window;
}

void DestroyProbeWindow(SDL_Window* window)
{
    if (window == probeWindow) {
        SDL_DestroyWindow(probeWindow); // which empties the canvas
        probeWindow = nullptr;
    }
    emscripten_set_canvas_element_size("#canvas", canvasWidth, canvasHeight);
}
