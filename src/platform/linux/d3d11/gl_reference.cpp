/*
 * Uploads vertices, indices and constants and draws them count times between two glFinish calls,
 * then returns the elapsed seconds. The program, vertex array and buffers live in one
 * function-local static, made on first use and rebuilt when another SDL context is current.
 * Because these calls change GL bindings directly, a timed run ends with ForgetGlState for the
 * given context.
 */
#include "platform/linux/d3d11/gl_reference.h"

#include <chrono>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/linux/d3d11/gl_program.h"

namespace {

const char* const kVertexSource = R"(#version 330
layout(std140) uniform Constants { mat4 world; mat4 view; mat4 projection; vec4 color; };
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 vertexColor;
out vec4 tint;
void main()
{
    // Column-major GLSL reads the transposed bytes back as the row-vector matrices: multiply
    // the row vector on the left.
    gl_Position = ((vec4(position, 1.0) * world) * view) * projection;
    tint = vertexColor * color;
}
)";
const char* const kFragmentSource = R"(#version 330
in vec4 tint;
out vec4 colour;
void main() { colour = tint; }
)";

struct Reference {
    GLuint program = 0, vao = 0, vertexBuffer = 0, indexBuffer = 0, uniformBuffer = 0;
    SDL_GLContext owner = nullptr;
};

// Reuses the objects while their context is still current. Otherwise the names are reset first, as
// vertex arrays belong to one context. If the program fails, it stays 0, so the next call tries
// again.
bool Build(Reference& r)
{
    if (r.owner == SDL_GL_GetCurrentContext() && r.program) return true;
    r = Reference{};
    r.owner = SDL_GL_GetCurrentContext();
    r.program = BuildGlProgram(kVertexSource, kFragmentSource, "GL reference:");
    if (!r.program) return false;
    glUniformBlockBinding(r.program, glGetUniformBlockIndex(r.program, "Constants"), 0);
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vertexBuffer);
    glGenBuffers(1, &r.indexBuffer);
    glGenBuffers(1, &r.uniformBuffer);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vertexBuffer);
    // Room for 512 vertices (14336 bytes) and, below, 512 four-byte indices; glBufferSubData
    // cannot grow a buffer, so draw data must fit.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr{512} * 28, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(12));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 2048, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, r.uniformBuffer);
    glBufferData(GL_UNIFORM_BUFFER, 208, nullptr, GL_STREAM_DRAW);
    return true;
}

} // namespace

double TimeRawGlDraws(ID3D11DeviceContext* context, const RawDrawData& data, int count)
{
    static Reference reference;
    if (!SDL_GL_GetCurrentContext() || !Build(reference)) return -1.0;
    glUseProgram(reference.program);
    glBindVertexArray(reference.vao);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, reference.uniformBuffer);
    // The vertex array restores the index buffer binding but not GL_ARRAY_BUFFER, which the
    // uploads need.
    glBindBuffer(GL_ARRAY_BUFFER, reference.vertexBuffer);
    // Drains earlier work so that it is not counted; the second glFinish keeps the clock running
    // until the draws complete.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, data.vertexBytes, data.vertices);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.indexCount) * 4, data.indices);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, 208, data.constants);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(data.indexCount), GL_UNSIGNED_INT, nullptr);
    }
    glFinish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ForgetGlState(context);
    return seconds;
}

void FinishGpuWork(ID3D11DeviceContext*)
{
    if (SDL_GL_GetCurrentContext()) glFinish();
}
