#include "platform/linux/d3d11/gl_program.h"

#include <array>
#include <cstdio>

namespace {

// The shader or program when its status holds; otherwise the driver's log goes to stderr and the
// object is deleted, 0. The shader and program calls share these signatures.
GLuint Checked(GLuint object, GLenum status, PFNGLGETSHADERIVPROC getStatus, PFNGLGETSHADERINFOLOGPROC getLog,
               PFNGLDELETESHADERPROC destroy, const char* who, const char* failure)
{
    GLint ok = GL_FALSE;
    getStatus(object, status, &ok);
    if (ok) return object;
    std::array<char, 1024> log = {};
    getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    std::fprintf(stderr, "%s %s: %s\n", who, failure, log.data());
    destroy(object);
    return 0;
}

GLuint CompileStage(GLenum stage, const char* source, const char* who)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return Checked(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, who,
                   "shader does not compile");
}

} // namespace

GLuint BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* who)
{
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, who);
    const GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragmentSource, who) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps what it was linked from; the shaders go with it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return Checked(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, who,
                   "program does not link");
}
