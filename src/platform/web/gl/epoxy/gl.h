// The browser build's stand-in for libepoxy's <epoxy/gl.h>: OpenGL ES 3.0 (WebGL 2) under the names
// the Direct3D stand-in uses. What desktop GL 3.3 has and ES 3.0 lacks is handled here, so that the
// stand-in's code stays the same: the profile reports version 30 and no desktop extension (so clip
// control and persistent mapping take their fallbacks), and each missing call does what WebGL can.
#pragma once

#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define GL_CLAMP_TO_BORDER 0x812D
#define GL_TEXTURE_BORDER_COLOR 0x1004
#define GL_TEXTURE_LOD_BIAS 0x8501
#define GL_DEPTH_CLAMP 0x864F
#define GL_PROGRAM_POINT_SIZE 0x8642
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_LOWER_LEFT 0x8CA1
#define GL_ZERO_TO_ONE 0x935F
#define GL_MAP_PERSISTENT_BIT 0x0040
#define GL_MAP_COHERENT_BIT 0x0080
#define GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX 0x9047
#define GL_VBO_FREE_MEMORY_ATI 0x87FB

// ES 3.0 and its extensions (emscripten names WebGL's extensions GL_EXT_..., GL_WEBGL_...).
inline int epoxy_gl_version()
{
    return 30;
}

inline bool epoxy_has_gl_extension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

namespace korvel_webgl {

// Depth clamping and programmable point sizes are not WebGL states: the rasterizer states ask for
// depth clipping (WebGL's only behaviour) and point sizes come from the shader in ES anyway.
inline bool Ignored(GLenum cap)
{
    return cap == GL_DEPTH_CLAMP || cap == GL_PROGRAM_POINT_SIZE;
}
inline void Enable(GLenum cap)
{
    if (!Ignored(cap)) glEnable(cap);
}
inline void Disable(GLenum cap)
{
    if (!Ignored(cap)) glDisable(cap);
}
// WebGL fills every polygon; wireframe fill is said once.
inline void PolygonMode(GLenum, GLenum mode)
{
    static bool told = false;
    if (mode != GL_FILL && !told) {
        told = true;
        std::fprintf(stderr, "WebGL 2 draws no wireframe fill: polygons are filled\n");
    }
}
inline void DrawBuffer(GLenum buffer)
{
    glDrawBuffers(1, &buffer);
}
inline void DepthRange(double nearValue, double farValue)
{
    glDepthRangef(static_cast<GLfloat>(nearValue), static_cast<GLfloat>(farValue));
}
// No border colour and no LOD bias in WebGL 2: border addressing clamps to the edge.
inline void SamplerParameterfv(GLuint sampler, GLenum name, const GLfloat* values)
{
    if (name != GL_TEXTURE_BORDER_COLOR) glSamplerParameterfv(sampler, name, values);
}
inline void SamplerParameterf(GLuint sampler, GLenum name, GLfloat value)
{
    if (name != GL_TEXTURE_LOD_BIAS) glSamplerParameterf(sampler, name, value);
}
inline void SamplerParameteri(GLuint sampler, GLenum name, GLint value)
{
    if ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T || name == GL_TEXTURE_WRAP_R) &&
        value == GL_CLAMP_TO_BORDER)
        value = GL_CLAMP_TO_EDGE;
    glSamplerParameteri(sampler, name, value);
}
// Never reached: the stand-in draws from a base vertex only where GlBaseVertexDraws() says it can.
inline void DrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base)
{
    if (base == 0) glDrawElements(mode, count, type, indices);
}
// Never reached: persistent mapping is used only where epoxy_has_gl_extension finds buffer storage.
inline void BufferStorage(GLenum target, GLsizeiptr size, const void* data, GLbitfield)
{
    glBufferData(target, size, data, GL_STREAM_DRAW);
}
inline void ClipControl(GLenum, GLenum) {}

// Write-and-discard mapping, the only kind the stand-in asks of ES: the bytes are written into
// memory of our own and handed to the buffer at unmapping.
struct Mapping {
    GLenum target = 0;
    GLintptr offset = 0;
    GLsizeiptr length = 0;
    void* memory = nullptr;
};
inline Mapping& CurrentMapping()
{
    static Mapping mapping;
    return mapping;
}
inline void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    Mapping& mapping = CurrentMapping();
    if (mapping.memory || !(access & GL_MAP_WRITE_BIT) || (access & GL_MAP_READ_BIT) || length <= 0) return nullptr;
    mapping = {target, offset, length, std::malloc(static_cast<std::size_t>(length))};
    return mapping.memory;
}
inline GLboolean UnmapBuffer(GLenum target)
{
    Mapping& mapping = CurrentMapping();
    if (!mapping.memory || mapping.target != target) return GL_FALSE;
    glBufferSubData(target, mapping.offset, mapping.length, mapping.memory);
    std::free(mapping.memory);
    mapping = {};
    return GL_TRUE;
}

} // namespace korvel_webgl

#define glEnable korvel_webgl::Enable
#define glDisable korvel_webgl::Disable
#define glPolygonMode korvel_webgl::PolygonMode
#define glDrawBuffer korvel_webgl::DrawBuffer
#define glDepthRange korvel_webgl::DepthRange
#define glSamplerParameterfv korvel_webgl::SamplerParameterfv
#define glSamplerParameterf korvel_webgl::SamplerParameterf
#define glSamplerParameteri korvel_webgl::SamplerParameteri
#define glDrawElementsBaseVertex korvel_webgl::DrawElementsBaseVertex
#define glBufferStorage korvel_webgl::BufferStorage
#define glClipControl korvel_webgl::ClipControl
#define glMapBufferRange korvel_webgl::MapBufferRange
#define glUnmapBuffer korvel_webgl::UnmapBuffer
