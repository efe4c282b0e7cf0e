// Builds a GL program from GLSL source in the current context, for the layer's own fixed programs.
#pragma once

#include <epoxy/gl.h>

// Compiles and links the two stages; 0 when either fails, with the driver's log on stderr after
// `who` ("font wrapper: glyph" gives "font wrapper: glyph shader does not compile: ..."). Nothing is
// left behind on failure.
GLuint BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* who);
