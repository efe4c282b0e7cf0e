// The font wrapper's drawing on Linux (GL): the atlas texture, the glyph program and the one draw per geometry.
// GL objects live in the context that was current when they were made; they are never deleted
// here, since the device is released (taking them with it) before the fonts are.
#include <algorithm>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/fonts/font_wrapper.h"
#include "platform/fonts/font_wrapper_internal.h"
#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/linux/d3d11/gl_program.h"

struct FontWrapperGpu {
    SDL_GLContext owner = nullptr; // the context the names below belong to
    bool failed = false;           // the program did not build: text cannot be drawn
    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    std::size_t indexedQuads = 0; // quads the index buffer covers
    GLuint texture = 0;
    int textureHeight = 0;
    GLint viewSizeLocation = -1;
    GLint atlasScaleLocation = -1;
    GLint transformLocation = -1;
    GLint atlasLocation = -1;
};

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in vec4 color;
uniform vec2 viewSize;
uniform vec2 atlasScale;
uniform mat4 transform;
out vec2 uv;
out vec4 tint;
void main()
{
    vec4 p = transform * vec4(position, 0.0, 1.0);
    gl_Position = vec4(p.x / viewSize.x * 2.0 - 1.0, 1.0 - p.y / viewSize.y * 2.0, 0.0, 1.0);
    uv = texel * atlasScale;
    tint = color;
}
)";

const char* kFragmentShader = R"(#version 330 core
uniform sampler2D atlas;
in vec2 uv;
in vec4 tint;
out vec4 fragColor;
void main()
{
    fragColor = vec4(tint.rgb, tint.a * texture(atlas, uv).r);
}
)";

// Builds the program and buffers in the current context; false when the program cannot be built.
bool CreateObjects(FontWrapperGpu& gl) {
    gl.program = BuildGlProgram(kVertexShader, kFragmentShader, "font wrapper: glyph");
    if (!gl.program) return false;
    gl.viewSizeLocation = glGetUniformLocation(gl.program, "viewSize");
    gl.atlasScaleLocation = glGetUniformLocation(gl.program, "atlasScale");
    gl.transformLocation = glGetUniformLocation(gl.program, "transform");
    gl.atlasLocation = glGetUniformLocation(gl.program, "atlas");

    GLint previousVao = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &gl.vao);
    glGenBuffers(1, &gl.vbo);
    glGenBuffers(1, &gl.ibo);
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ibo); // kept by the VAO
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    const auto stride = static_cast<GLsizei>(sizeof(TextVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TextVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(TextVertex, u)));
    glEnableVertexAttribArray(2);
    // ABGR in a 32-bit value is R, G, B, A in memory.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(TextVertex, color)));
    glBindVertexArray(static_cast<GLuint>(previousVao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
    return true;
}

// The wrapper's objects for the current context, made on first use (and again when the context
// changed, as when a test makes a new device). Null when there is no context or no program.
FontWrapperGpu* ObjectsFor(std::unique_ptr<FontWrapperGpu>& gl) {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (!current) return nullptr;
    if (!gl || gl->owner != current) {
        gl = std::make_unique<FontWrapperGpu>();
        gl->owner = current;
        gl->failed = !CreateObjects(*gl);
    }
    return gl->failed ? nullptr : gl.get();
}

} // namespace

FontWrapper::FontWrapper() : cache(std::make_unique<FontWrapperCache>()) {}
FontWrapper::~FontWrapper() = default;

void FontWrapper::Flush(ID3D11DeviceContext* context) {
    if (!device) return;
    FontWrapperGpu* gl = ObjectsFor(this->gpu);
    if (!gl) return;
    bool whole = gl->texture == 0 || gl->textureHeight != atlas.Height() || atlas.Resized();
    if (!whole && atlas.FirstDirtyRow() == atlas.LastDirtyRow()) return;

    // The graphics layer sets its own unpack state for every upload and binds no texture for its
    // draws: nothing here needs to be read back and restored.
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    if (gl->texture == 0) {
        glGenTextures(1, &gl->texture);
        glBindTexture(GL_TEXTURE_2D, gl->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, gl->texture);
    }
    if (whole) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.Pixels());
        gl->textureHeight = atlas.Height();
        fontCounters.atlasBytesUploaded += static_cast<std::uint64_t>(atlas.Width()) * atlas.Height();
    } else {
        int first = atlas.FirstDirtyRow(), rows = atlas.LastDirtyRow() - atlas.FirstDirtyRow();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, atlas.Width(), rows, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.Pixels() + static_cast<std::size_t>(first) * atlas.Width());
        fontCounters.atlasBytesUploaded += static_cast<std::uint64_t>(atlas.Width()) * rows;
    }
    atlas.MarkUploaded();

    glBindTexture(GL_TEXTURE_2D, 0);
    if (context) ForgetGlState(context);
}

namespace {

// The GL state a draw changes, read before and written back after it. Only for draws without a
// device context: one that has a context tells it to bind its own state again, which it knows.
struct SavedState {
    GLint program, vao, arrayBuffer, activeTexture, texture, sampler;
    GLboolean blend, depthTest, stencilTest, cullFace, scissorTest, depthMask;
    GLboolean colorMask[4];
    GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEquationRgb, blendEquationAlpha;
    GLint scissor[4];
    GLint polygonMode[2];

    void Save() {
        glGetIntegerv(GL_POLYGON_MODE, polygonMode);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
        blend = glIsEnabled(GL_BLEND);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        stencilTest = glIsEnabled(GL_STENCIL_TEST);
        cullFace = glIsEnabled(GL_CULL_FACE);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
    }

    static void Toggle(GLenum capability, GLboolean on) { on ? glEnable(capability) : glDisable(capability); }

    void Restore() const {
        glUseProgram(static_cast<GLuint>(program));
        glBindVertexArray(static_cast<GLuint>(vao));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindSampler(0, static_cast<GLuint>(sampler));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        Toggle(GL_BLEND, blend);
        Toggle(GL_DEPTH_TEST, depthTest);
        Toggle(GL_STENCIL_TEST, stencilTest);
        Toggle(GL_CULL_FACE, cullFace);
        Toggle(GL_SCISSOR_TEST, scissorTest);
        glDepthMask(depthMask);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb),
                                static_cast<GLenum>(blendEquationAlpha));
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
    }
};

} // namespace

void FontWrapper::DrawGeometry(ID3D11DeviceContext* context, TextGeometry* geometry,
                               const FW1_RECTF* clipRect, const float* matrix, UINT flags) {
    if (!device || !geometry || geometry->vertices.empty()) return;
    Flush(context); // glyphs added since the last flush must be in the texture before drawing
    FontWrapperGpu* gl = ObjectsFor(this->gpu);
    if (!gl) return;

    GLint viewport[4] = {};
    if (!context || !ContextViewport(context, viewport)) glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) return;

    bool restore = (flags & FW1_RESTORESTATE) != 0 && !context;
    SavedState saved = {};
    if (restore) saved.Save();

    glUseProgram(gl->program);
    glBindVertexArray(gl->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry->vertices.size() * sizeof(TextVertex)),
                 geometry->vertices.data(), GL_STREAM_DRAW);
    const std::size_t quads = geometry->vertices.size() / TextGeometry::kVerticesPerGlyph;
    if (quads > gl->indexedQuads) {
        // Two triangles per quad; grown in powers of two so it is rarely rebuilt.
        std::size_t capacity = std::max<std::size_t>(1024, gl->indexedQuads);
        while (capacity < quads)
            capacity *= 2;
        std::vector<std::uint32_t> indices(capacity * 6);
        for (std::size_t q = 0; q < capacity; ++q) {
            auto base = static_cast<std::uint32_t>(q * 4);
            const std::uint32_t corners[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
            std::copy(std::begin(corners), std::end(corners),
                      indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        gl->indexedQuads = capacity;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    glBindSampler(0, 0);
    glUniform1i(gl->atlasLocation, 0);
    glUniform2f(gl->viewSizeLocation, static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
    glUniform2f(gl->atlasScaleLocation, 1.0f / static_cast<float>(atlas.Width()),
                1.0f / static_cast<float>(gl->textureHeight));
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Row-major rows of a row-vector transform are the columns GL expects.
    glUniformMatrix4fv(gl->transformLocation, 1, GL_FALSE, matrix ? matrix : identity);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (clipRect) {
        // Pixels from the top-left corner to GL's window coordinates from the bottom-left.
        auto left = static_cast<GLint>(clipRect->Left), right = static_cast<GLint>(clipRect->Right);
        auto top = static_cast<GLint>(clipRect->Top), bottom = static_cast<GLint>(clipRect->Bottom);
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport[0] + left, viewport[1] + viewport[3] - bottom, std::max(0, right - left),
                  std::max(0, bottom - top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    ++fontCounters.drawCalls;

    if (restore) saved.Restore();
    if (context) ForgetGlState(context);
}
