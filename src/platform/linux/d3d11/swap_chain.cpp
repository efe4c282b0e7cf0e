// The DXGI swap chain on GL (the back buffer blitted into the window) and the device's creation.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/linux/d3d11/d3d11_objects.h"
#include "platform/linux/d3d11/gl_context.h"
#include "platform/linux/win32/sdl_window.h"

namespace d3d11_gl {
namespace {

// Presents one back buffer texture by blitting it into the window's default framebuffer. The
// texture stays attached to a read framebuffer for the chain's lifetime, which serves Present and
// both readback methods. The chain takes over the caller's reference to the texture and registers
// as an owner of the core.
class GlSwapChain final : public Object<IDXGISwapChain> {
  public:
    GlSwapChain(Core core, const DXGI_SWAP_CHAIN_DESC& desc, HWND window, GlTexture* backBuffer)
        : Object(std::move(core)), desc_(desc), window_(window), backBuffer_(backBuffer)
    {
        core_->AddOwner();
        glGenFramebuffers(1, &readFramebuffer_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->name(), 0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    // The framebuffer is deleted only if the context can be made current. The texture reference
    // goes before DropOwner, so the core still counts this owner while the texture is released.
    ~GlSwapChain() override
    {
        if (core_->Use()) glDeleteFramebuffers(1, &readFramebuffer_);
        backBuffer_->Release();
        core_->DropOwner();
    }

    // Only buffer 0 exists, and only as ID3D11Texture2D. The caller receives its own reference and
    // must release it.
    HRESULT GetBuffer(UINT index, REFIID riid, void** buffer) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::GetBuffer, &fault)) return fault;
        if (index != 0 || !buffer) return DXGI_ERROR_INVALID_CALL;
        if (!(riid == ID3D11Texture2D::kInterfaceId)) return E_NOINTERFACE;
        backBuffer_->AddRef();
        *buffer = backBuffer_;
        return S_OK;
    }

    HRESULT Present(UINT syncInterval, UINT) override
    {
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        // Compares the requested interval, which starts at -1 so that the first Present sets it.
        // GL itself only gets 0 or 1: an interval of 2 is applied as 1.
        if (static_cast<int>(syncInterval) != swapInterval_) {
            swapInterval_ = static_cast<int>(syncInterval);
            SetGlSwapInterval(syncInterval > 0 ? 1 : 0);
        }
        int width = 0, height = 0;
        // Asked on each frame, because the window can change size while the back buffer keeps the
        // size in desc_.
        SDL_GL_GetDrawableSize(core_->window, &width, &height);
        const auto w = static_cast<GLint>(desc_.BufferDesc.Width), h = static_cast<GLint>(desc_.BufferDesc.Height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The blit obeys the colour write mask; the context knows whether its own mask needs lifting.
        if (!core_->colorMaskAll) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The mask stays fully open after the blit, so the flag records that the GL state no
            // longer matches. The scissor test, by contrast, is switched back on below.
            core_->blendDirty = true;
        }
        // So does the scissor test.
        if (core_->scissorTest) glDisable(GL_SCISSOR_TEST);
        // Equal sizes copy pixel for pixel; otherwise the image is stretched with linear
        // filtering. A 1280x720 buffer in a 1920x1080 window is enlarged 1.5 times each way.
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          w == width && h == height ? GL_NEAREST : GL_LINEAR);
        if (core_->scissorTest) glEnable(GL_SCISSOR_TEST);
        PresentGlFrame(core_->window);
        // Puts back the draw framebuffer the core has on record, since later draws would otherwise
        // land in the window.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        ++core_->frame;
        return S_OK;
    }

    HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput*) override
    {
        if (!core_->Alive()) return DXGI_ERROR_INVALID_CALL;
        // A repeated request succeeds without touching the window. fullscreen_ changes only after
        // the window has switched, so a refused switch can be tried again.
        if (static_cast<bool>(fullscreen) == fullscreen_) return S_OK;
        if (!SetWindowFullscreen(window_, fullscreen != FALSE)) return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
        fullscreen_ = fullscreen != FALSE;
        return S_OK;
    }

    // Returns the rows top first, the reverse of what glReadPixels delivers, through a temporary
    // copy. The outputs are written only once the context is usable.
    bool Read(std::vector<std::uint8_t>* rgba, UINT* width, UINT* height)
    {
        if (!core_->Use()) return false;
        const UINT w = desc_.BufferDesc.Width, h = desc_.BufferDesc.Height;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        // Rows are packed without padding, to match the pitch of width times 4.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        rgba->resize(rows.size());
        const std::size_t pitch = static_cast<std::size_t>(w) * 4;
        // With a height of 3, output row 0 comes from GL row 2, row 1 from row 1 and row 2 from
        // row 0.
        for (UINT y = 0; y < h; ++y) std::memcpy(rgba->data() + y * pitch, rows.data() + (h - 1 - y) * pitch, pitch);
        *width = w;
        *height = h;
        return true;
    }

    // The rows as GL keeps them (bottom first), straight into the caller's memory: no second copy.
    bool ReadBottomUp(std::vector<std::uint8_t>* rgba, UINT* width, UINT* height)
    {
        if (!core_->Use()) return false;
        const UINT w = desc_.BufferDesc.Width, h = desc_.BufferDesc.Height;
        rgba->resize(static_cast<std::size_t>(w) * h * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
        *width = w;
        *height = h;
        return true;
    }

    bool fullscreen_ = false;

  private:
    DXGI_SWAP_CHAIN_DESC desc_;
    HWND window_;
    GlTexture* backBuffer_;
    GLuint readFramebuffer_ = 0;
    int swapInterval_ = -1;
};

} // namespace
} // namespace d3d11_gl

using namespace d3d11_gl;

// Checks the arguments, makes the GL context, fills the shared core, then builds device, back
// buffer, swap chain and immediate context in that order. The output pointers are written only on
// success, and each holds one reference for the caller.
HRESULT D3D11CreateDeviceAndSwapChain(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT,
                                      const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                      const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain,
                                      ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                      ID3D11DeviceContext** context)
{
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::D3D11CreateDeviceAndSwapChain, &fault)) return fault;
    if (adapter || software || driverType != D3D_DRIVER_TYPE_HARDWARE || sdkVersion != D3D11_SDK_VERSION || !desc ||
        !swapChain || !device || !context || desc->SampleDesc.Count != 1)
        return E_INVALIDARG;
    // A null list accepts the default level; a given list must contain 11_0 somewhere, whatever
    // its order.
    if (featureLevels) {
        bool offered = false;
        for (UINT i = 0; i < featureLevelCount; ++i) offered |= featureLevels[i] == D3D_FEATURE_LEVEL_11_0;
        if (!offered) return E_INVALIDARG;
    }
    if (desc->BufferDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM) return E_INVALIDARG;
    SDL_Window* window = SdlWindowOf(desc->OutputWindow);
    if (!window) return DXGI_ERROR_INVALID_CALL;

    RequestGlContext();
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::fprintf(stderr, "OpenGL 3.3 core context: %s\n", SDL_GetError());
        return DXGI_ERROR_UNSUPPORTED;
    }
    SDL_GL_MakeCurrent(window, gl);
    if (!GlContextUsable()) {
        SDL_GL_DeleteContext(gl);
        return DXGI_ERROR_UNSUPPORTED;
    }

    auto core = std::make_shared<DeviceCore>();
    core->window = window;
    core->gl = gl;
    // Clip control gives GL the D3D depth range of 0 to 1 in clip space; it is core since 4.5 and
    // an extension before that.
    core->clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (core->clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &core->vao);
    core->baseVertexDraws = GlBaseVertexDraws();
    // Setting the environment variable, to whatever value, turns persistent mapping off even where
    // the driver has it.
    core->persistentMapping = (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage")) &&
                              !std::getenv("KORVEL_GL_PLAIN_MAPS");
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &core->uniformAlignment);

    // The DXGI rule: a size of 0 takes the window's.
    DXGI_SWAP_CHAIN_DESC chainDesc = *desc;
    // Each side is filled in separately, so 0x600 keeps its height of 600. The chain is given this
    // resolved copy, since Present and the readbacks take their size from it.
    if (chainDesc.BufferDesc.Width == 0 || chainDesc.BufferDesc.Height == 0) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (chainDesc.BufferDesc.Width == 0) chainDesc.BufferDesc.Width = static_cast<UINT>(w);
        if (chainDesc.BufferDesc.Height == 0) chainDesc.BufferDesc.Height = static_cast<UINT>(h);
    }

    // From here on, a failure must release the device before returning.
    auto* glDevice = NewDevice(core);
    const D3D11_TEXTURE2D_DESC backDesc{
        chainDesc.BufferDesc.Width, chainDesc.BufferDesc.Height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0},
        D3D11_USAGE_DEFAULT,        D3D11_BIND_RENDER_TARGET};
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (backDesc.Width > static_cast<UINT>(maxSize) || backDesc.Height > static_cast<UINT>(maxSize)) {
        glDevice->Release();
        return E_INVALIDARG;
    }
    // The back buffer and the window's own two buffers, which the driver keeps in memory too.
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    // Counted in 64 bits at 4 bytes a pixel. A 1920x1080 back buffer in a window of the same size
    // makes 3 x 2073600 pixels, or 24883200 bytes.
    const std::uint64_t pixels =
        std::uint64_t{backDesc.Width} * backDesc.Height + 2 * static_cast<std::uint64_t>(std::max(drawableWidth, 0)) *
                                                              static_cast<std::uint64_t>(std::max(drawableHeight, 0));
    if (pixels * 4 > MemoryRoom()) {
        glDevice->Release();
        return E_OUTOFMEMORY;
    }
    auto* backBuffer = new GlTexture(core, backDesc);
    glBindTexture(GL_TEXTURE_2D, backBuffer->name());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(backDesc.Width),
                 static_cast<GLsizei>(backDesc.Height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has one level. Without this limit the default minifying filter would expect a
    // full mipmap chain and treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto* chain = new GlSwapChain(core, chainDesc, desc->OutputWindow, backBuffer);
    auto* glContext = NewContext(core);
    AdoptImmediateContext(glDevice, glContext);
    // Checked after the objects exist, because GL reports a failed allocation as an error state
    // rather than from the call itself. Releasing the chain also releases its back buffer
    // reference.
    if (CheckGlOutOfMemory()) {
        glContext->Release();
        chain->Release();
        glDevice->Release();
        return E_OUTOFMEMORY;
    }
    // A refused switch does not fail the creation; the chain then starts in a window.
    if (!desc->Windowed) chain->SetFullscreenState(TRUE, nullptr);

    *swapChain = chain;
    *device = glDevice;
    *context = glContext;
    if (featureLevel) *featureLevel = D3D_FEATURE_LEVEL_11_0;
    return S_OK;
}

// The cast yields null for a null pointer or another kind of swap chain, and the call then returns
// false without touching the outputs.
bool ReadBackBuffer(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height)
{
    auto* chain = dynamic_cast<GlSwapChain*>(swapChain);
    return chain && rgba && width && height && chain->Read(rgba, width, height);
}

bool CopyBackBufferBottomUp(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height)
{
    auto* chain = dynamic_cast<GlSwapChain*>(swapChain);
    return chain && rgba && width && height && chain->ReadBottomUp(rgba, width, height);
}
