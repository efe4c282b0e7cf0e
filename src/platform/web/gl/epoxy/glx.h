// The browser build's stand-in for <epoxy/glx.h>: there is no GLX in a page. The Direct3D stand-in
// asks GLX only under SDL's x11 driver, which the browser never has.
#pragma once

#include <epoxy/gl.h>

struct Display;
#define GLX_RENDERER_VIDEO_MEMORY_MESA 0x8187
#define DefaultScreen(display) 0

inline void* glXGetCurrentContext()
{
    return nullptr;
}
inline Display* glXGetCurrentDisplay()
{
    return nullptr;
}
inline bool epoxy_has_glx_extension(Display*, int, const char*)
{
    return false;
}
inline bool glXQueryCurrentRendererIntegerMESA(int, unsigned int*)
{
    return false;
}
