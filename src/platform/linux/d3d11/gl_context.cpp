// The desktop profile: OpenGL 3.3 core through libepoxy.
#include "platform/linux/d3d11/gl_context.h"

#include <epoxy/gl.h>

// Supplies the desktop side of the GL profile functions, mostly by passing calls to SDL or
// returning constants; RequestGlContext creates nothing itself and affects only what is created
// after it.
void RequestGlContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

bool GlContextUsable()
{
    // libepoxy gives ten times the major version plus the minor, so 33 means 3.3.
    return epoxy_gl_version() >= 33;
}

bool GlBaseVertexDraws()
{
    return true;
}

unsigned GlslVersion()
{
    return 330;
}

bool GlslEs()
{
    return false;
}

void SetGlSwapInterval(int interval)
{
    SDL_GL_SetSwapInterval(interval); // refused under some servers: fine
}

void PresentGlFrame(SDL_Window* window)
{
    SDL_GL_SwapWindow(window);
}

SDL_Window* CreateProbeWindow()
{
    return SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

void DestroyProbeWindow(SDL_Window* window)
{
    SDL_DestroyWindow(window);
}
