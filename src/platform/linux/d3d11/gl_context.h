// What differs between the GL profiles the Direct3D stand-in runs on: OpenGL 3.3 core on the desktop
// (gl_context.cpp beside this) and OpenGL ES 3.0, which is WebGL 2, in the browser (web/d3d11/).
#pragma once

#include <SDL.h>

// Asks SDL for the profile's context; call before SDL_GL_CreateContext.
void RequestGlContext();
// True when the current context offers what the stand-in needs (the profile's version).
bool GlContextUsable();
// Whether a draw can start at a base vertex (glDrawElementsBaseVertex); without it the vertex
// attributes are pointed again for every other start.
bool GlBaseVertexDraws();
// The GLSL the shaders are translated to: 330 (desktop) or 300 es.
unsigned GlslVersion();
bool GlslEs();
// 1: later frames wait for the display's refresh; 0: they do not.
void SetGlSwapInterval(int interval);
// Shows the window's frame.
void PresentGlFrame(SDL_Window* window);
// A window to ask a short-lived context about the renderer before the device exists: a hidden one on
// the desktop; the page's one canvas in the browser (a second window would take it over).
SDL_Window* CreateProbeWindow();
void DestroyProbeWindow(SDL_Window* window);
