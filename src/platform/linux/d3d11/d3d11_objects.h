// The objects the Direct3D stand-in's files share: the GL context every object of one device
// holds, reference counting, buffers (with their ring), textures, views, states, shaders and input
// layouts. Only src/platform/linux/d3d11/ includes this.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/linux/d3d11/d3d11_internal.h"

namespace d3d11_gl {

// What every object of one device shares: the GL context. It dies with the last of the device,
// the immediate context and the swap chain; objects outliving it only free their memory.
struct DeviceCore {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool clipControl = false;
    int owners = 0;
    GLuint vao = 0;
    GLuint drawFramebuffer = 0; // what the immediate context draws into
    std::uint64_t nextSerial = 1;
    std::uint64_t frame = 0;        // presents so far
    bool persistentMapping = false; // glBufferStorage with persistent, coherent maps
    bool baseVertexDraws = true;    // glDrawElementsBaseVertex (WebGL 2 has none)
    GLint uniformAlignment = 256;   // GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    bool colorMaskAll = true;       // the colour write mask is all four channels
    bool blendDirty = false;        // someone changed the blend/colour-mask state behind the context
    bool scissorTest = false;       // GL_SCISSOR_TEST as the context left it (clears and blits lift it)

    bool Alive() const { return gl != nullptr; }
    // Makes the context current; false once it is gone.
    bool Use() const
    {
        // At exit SDL may already be down, taking the context with it.
        if (!gl || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
        if (SDL_GL_GetCurrentContext() != gl) SDL_GL_MakeCurrent(window, gl);
        return true;
    }
    void AddOwner() { ++owners; }
    void DropOwner()
    {
        if (--owners > 0 || !gl) return;
        if (SDL_GL_GetCurrentContext() == gl) SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(gl);
        gl = nullptr;
    }
};
using Core = std::shared_ptr<DeviceCore>;

template <class Interface> class Object : public Interface {
  public:
    explicit Object(Core core) : core_(std::move(core)), serial_(core_->nextSerial++) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    const Core& core() const { return core_; }
    std::uint64_t serial() const { return serial_; }

  protected:
    Core core_;

  private:
    std::uint64_t serial_;
    ULONG refs_ = 1;
};

template <class T> void SetReference(T*& slot, T* value)
{
    if (slot == value) return;
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// A dynamic buffer lives in a ring of GL memory mapped once, persistently: each write-discard Map
// hands out the next free region, so earlier draws keep theirs and no map call, orphaning or stall
// happens per update. The region moves only past the bytes draws actually read (a box uses 224
// bytes of a 14 KB vertex buffer), and the context passes its offset to the draw (base vertex,
// index offset, uniform buffer range). The ring doubles when one frame fills it; fences at each
// half keep the CPU from overwriting what the GPU has not read yet.
class GlBuffer final : public Object<ID3D11Buffer> {
  public:
    GlBuffer(Core core, const D3D11_BUFFER_DESC& desc);
    ~GlBuffer() override;
    void GetDesc(D3D11_BUFFER_DESC* desc) override { *desc = desc_; }
    GLuint name() const { return name_; }
    const D3D11_BUFFER_DESC& desc() const { return desc_; }
    bool mapped = false;

    bool ring() const { return ring_ != nullptr; }
    // Changes whenever the GL buffer behind the object is replaced (a grown ring).
    std::uint64_t storage() const { return storage_; }
    UINT vertexStride = 0; // as last bound for vertex input
    // Byte offset of the current contents in the GL buffer (0 without a ring).
    UINT offset() const { return offset_; }
    std::uint8_t* contents() const { return ring_ ? ring_ + offset_ : nullptr; }
    // A draw read the current contents up to this many bytes.
    void Used(UINT bytes) { used_ = std::max(used_, std::min(bytes, desc_.ByteWidth)); }

    // Gives the buffer its ring; false when the driver cannot map persistently (plain maps then).
    bool MakeRing();
    // The region for the next write-discard map; null when the ring cannot grow.
    void* Discard(UINT stride);

  private:
    static constexpr std::size_t kRingMinimum = std::size_t{64} * 1024;
    static constexpr std::size_t kRingMaximum = std::size_t{64} * 1024 * 1024;

    std::size_t Align(std::size_t bytes) const { return (bytes + alignment_ - 1) / alignment_ * alignment_; }
    bool Allocate(std::size_t capacity);
    // Leaving half `done` for half `next`: fence what was drawn from `done`, wait until the GPU has
    // read `next` from the previous lap.
    void Enter(int done, int next);

    D3D11_BUFFER_DESC desc_;
    GLuint name_ = 0;
    std::uint64_t storage_ = 0;
    std::uint8_t* ring_ = nullptr;
    std::size_t capacity_ = 0;
    UINT offset_ = 0;
    UINT used_ = 0;
    UINT alignment_ = 16;
    std::uint64_t lapFrame_ = 0;
    GLsync fences_[2] = {};
};

// Textures are bound for drawing on units 0 to 15 (the pixel shader's t0..t15); they are made
// and written on this unit, so that the context's record of the drawing units stays true.
constexpr UINT kTextureUnits = 16;
constexpr GLenum kUploadUnit = GL_TEXTURE0 + kTextureUnits;

// GL's upload parameters and the bytes per texel of a texture format; false for formats not
// offered.
bool TextureFormat(DXGI_FORMAT format, GLenum* internalFormat, GLenum* glFormat, GLenum* type, UINT* bytes);
// Uploads rows of `bytes`-texel data `pitch` bytes apart into the bound texture's region.
void UploadRows(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, UINT bytes,
                const void* data, UINT pitch);

class GlTexture final : public Object<ID3D11Texture2D> {
  public:
    GlTexture(Core core, const D3D11_TEXTURE2D_DESC& desc) : Object(std::move(core)), desc_(desc)
    {
        glGenTextures(1, &name_);
    }
    ~GlTexture() override
    {
        if (core_->Use()) glDeleteTextures(1, &name_);
    }
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override { *desc = desc_; }
    GLuint name() const { return name_; }
    const D3D11_TEXTURE2D_DESC& desc() const { return desc_; }

  private:
    D3D11_TEXTURE2D_DESC desc_;
    GLuint name_ = 0;
};

// A view: the texture, and a framebuffer holding only it (for clearing).
template <class Interface> class GlView final : public Object<Interface> {
  public:
    GlView(Core core, GlTexture* texture, GLenum attachment) : Object<Interface>(std::move(core)), texture_(texture)
    {
        texture_->AddRef();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture_->name(), 0);
        if (attachment == GL_DEPTH_ATTACHMENT) glDrawBuffer(GL_NONE);
        complete_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, this->core_->drawFramebuffer);
    }
    ~GlView() override
    {
        if (this->core_->Use()) glDeleteFramebuffers(1, &framebuffer_);
        texture_->Release();
    }
    GlTexture* texture() const { return texture_; }
    GLuint framebuffer() const { return framebuffer_; }
    bool complete() const { return complete_; }

  private:
    GlTexture* texture_;
    GLuint framebuffer_ = 0;
    bool complete_ = false;
};
using GlRenderTargetView = GlView<ID3D11RenderTargetView>;

class GlShaderResourceView final : public Object<ID3D11ShaderResourceView> {
  public:
    GlShaderResourceView(Core core, GlTexture* texture) : Object(std::move(core)), texture_(texture)
    {
        texture_->AddRef();
    }
    ~GlShaderResourceView() override { texture_->Release(); }
    GlTexture* texture() const { return texture_; }

  private:
    GlTexture* texture_;
};

class GlSamplerState final : public Object<ID3D11SamplerState> {
  public:
    GlSamplerState(Core core, const D3D11_SAMPLER_DESC& desc);
    ~GlSamplerState() override
    {
        if (core_->Use()) glDeleteSamplers(1, &name_);
    }
    void GetDesc(D3D11_SAMPLER_DESC* desc) override { *desc = desc_; }
    GLuint name() const { return name_; }

  private:
    D3D11_SAMPLER_DESC desc_;
    GLuint name_ = 0;
};
using GlDepthStencilView = GlView<ID3D11DepthStencilView>;

template <class Interface, class Desc> class GlState final : public Object<Interface> {
  public:
    GlState(Core core, const Desc& desc) : Object<Interface>(std::move(core)), desc(desc) {}
    const Desc desc;
};
using GlDepthStencilState = GlState<ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC>;
using GlBlendState = GlState<ID3D11BlendState, D3D11_BLEND_DESC>;
using GlRasterizerState = GlState<ID3D11RasterizerState, D3D11_RASTERIZER_DESC>;

template <class Interface> class GlShader final : public Object<Interface> {
  public:
    GlShader(Core core, GLuint shader, ShaderTranslation translation)
        : Object<Interface>(std::move(core)), shader(shader), translation(std::move(translation))
    {
    }
    ~GlShader() override
    {
        if (this->core_->Use()) glDeleteShader(shader);
    }
    const GLuint shader;
    const ShaderTranslation translation;
};
using GlVertexShader = GlShader<ID3D11VertexShader>;
using GlPixelShader = GlShader<ID3D11PixelShader>;

struct Attribute {
    GLuint location;
    GLint components;
    GLenum type;
    GLboolean normalized;
    UINT offset;
};
class GlInputLayout final : public Object<ID3D11InputLayout> {
  public:
    GlInputLayout(Core core, std::vector<Attribute> attributes)
        : Object(std::move(core)), attributes(std::move(attributes))
    {
    }
    const std::vector<Attribute> attributes;
};

// True (and GL's error queue emptied) when GL ran out of memory since the last look.
bool CheckGlOutOfMemory();

// The device and the immediate context of one GL context; each holds the context alive.
ID3D11Device* NewDevice(Core core);
ID3D11DeviceContext* NewContext(Core core);
// The device keeps a reference to its immediate context, handed out by GetImmediateContext.
void AdoptImmediateContext(ID3D11Device* device, ID3D11DeviceContext* context);

} // namespace d3d11_gl
