// The Direct3D 11 device on GL: resources, states, shaders and input layouts.
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/linux/d3d11/d3d11_objects.h"

namespace d3d11_gl {

// Creates the GL objects behind the Direct3D 11 device interface and refuses descriptors the GL
// side does not offer. A create call first asks for a set fault, then checks its arguments, then
// makes the GL context current if it issues GL calls, and writes the out pointer last, so a failed
// call leaves it untouched. New objects start with one reference, which passes to the caller, and
// share the device's core. Buffers and textures find out about failed allocations from GL's error
// queue; shaders go through translation to GLSL and then GL's compiler.
bool TextureFormat(DXGI_FORMAT format, GLenum* internalFormat, GLenum* glFormat, GLenum* type, UINT* bytes)
{
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        *internalFormat = GL_RGBA8;
        *glFormat = GL_RGBA;
        *type = GL_UNSIGNED_BYTE;
        *bytes = 4;
        return true;
    case DXGI_FORMAT_R8_UNORM:
        *internalFormat = GL_R8;
        *glFormat = GL_RED;
        *type = GL_UNSIGNED_BYTE;
        *bytes = 1;
        return true;
    case DXGI_FORMAT_D32_FLOAT:
        *internalFormat = GL_DEPTH_COMPONENT32F;
        *glFormat = GL_DEPTH_COMPONENT;
        *type = GL_FLOAT;
        *bytes = 4;
        return true;
    // The outputs are left unwritten here, so a caller must test the result before using them.
    default:
        return false;
    }
}

// Needs the target texture bound on the active unit and its level 0 already allocated. The data
// must hold height rows, each starting pitch bytes after the one before.
void UploadRows(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, UINT bytes,
                const void* data, UINT pitch)
{
    // GL assumes rows start on 4-byte boundaries by default; a 3-texel R8 row with a pitch of 3
    // would then be read askew from the second row on.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in texels, so the pitch must be a whole number of them: 4-byte
    // texels with a pitch of 1024 give 256, while a pitch of 1026 has to take the loop below.
    if (pitch % bytes == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / bytes));
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format, type, data);
        // The row length is context state; back at 0, later uploads again take their own width as
        // the row length.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // A pitch GL cannot express: row by row.
    const auto* row = static_cast<const std::uint8_t*>(data);
    for (GLsizei r = 0; r < height; ++r, row += pitch)
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, width, 1, format, type, row);
}

// Needs the context current, since it makes the GL sampler at once. Values are taken as they come;
// CreateSamplerState has checked them before.
GlSamplerState::GlSamplerState(Core core, const D3D11_SAMPLER_DESC& desc) : Object(std::move(core)), desc_(desc)
{
    glGenSamplers(1, &name_);
    // Textures here have one mip level, which the mip filter cannot change.
    glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, (desc.Filter & 0x10) ? GL_LINEAR : GL_NEAREST);
    // Min and mag are separate bits of the filter: 0x14 makes both linear, 0x10 makes only
    // minification linear and leaves magnification at nearest.
    glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, (desc.Filter & 0x04) ? GL_LINEAR : GL_NEAREST);
    auto wrap = [](D3D11_TEXTURE_ADDRESS_MODE mode) -> GLint {
        switch (mode) {
        case D3D11_TEXTURE_ADDRESS_WRAP:
            return GL_REPEAT;
        case D3D11_TEXTURE_ADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3D11_TEXTURE_ADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_CLAMP_TO_EDGE;
        }
    };
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, wrap(desc.AddressU));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, wrap(desc.AddressV));
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_R, wrap(desc.AddressW));
    glSamplerParameterfv(name_, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
    // With one mip level these cannot pick another image, but GL still applies the bias and the
    // limits to the level of detail that decides between the min and the mag filter.
    glSamplerParameterf(name_, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
    glSamplerParameterf(name_, GL_TEXTURE_MIN_LOD, desc.MinLOD);
    glSamplerParameterf(name_, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
}

// Errors other than out of memory are taken off the queue and dropped, so a caller looking for
// those must ask GL before calling this.
bool CheckGlOutOfMemory()
{
    bool outOfMemory = false;
    // One glGetError call returns one recorded error, and several may be waiting, so the loop runs
    // until the queue is empty instead of stopping at the first match.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (error == GL_OUT_OF_MEMORY) outOfMemory = true;
    return outOfMemory;
}

namespace {

// A range test over consecutive enumerators. Direct3D numbers them from 1, so a zeroed field is
// refused, as are the modes after INV_DEST_ALPHA, such as destination colour and blend factor.
bool ValidBlend(D3D11_BLEND b)
{
    return b >= D3D11_BLEND_ZERO && b <= D3D11_BLEND_INV_DEST_ALPHA;
}
// The five operations from ADD to MAX are consecutive and start at 1, so a zeroed field fails here
// too.
bool ValidBlendOp(D3D11_BLEND_OP op)
{
    return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX;
}

// Components, GL type and size in bytes of a vertex format; false for formats not offered.
bool VertexFormat(DXGI_FORMAT format, GLint* components, GLenum* type, GLboolean* normalized, UINT* size)
{
    // The float cases set just the component count and share the code after the switch, four bytes
    // per component: three components make 12 bytes. The byte colour fills in all its outputs
    // itself and returns early, its 0..255 being read by the shader as 0..1.
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
        *components = 4;
        break;
    case DXGI_FORMAT_R32G32B32_FLOAT:
        *components = 3;
        break;
    case DXGI_FORMAT_R32G32_FLOAT:
        *components = 2;
        break;
    case DXGI_FORMAT_R32_FLOAT:
        *components = 1;
        break;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
        *components = 4;
        *type = GL_UNSIGNED_BYTE;
        *normalized = GL_TRUE;
        *size = 4;
        return true;
    default:
        return false;
    }
    *type = GL_FLOAT;
    *normalized = GL_FALSE;
    *size = static_cast<UINT>(*components) * 4;
    return true;
}

// Returns 0 on failure, which GL does not use as a shader name. Needs the context current; the
// caller owns the returned shader.
GLuint CompileGlShader(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    // The source is printed along with the log because it is generated text, and the line numbers
    // in the log refer to it.
    std::fprintf(stderr, "GL shader compilation failed: %s\n%s\n", log, source.c_str());
    glDeleteShader(shader);
    return 0;
}

// Two lifetimes meet here. The shared core struct lives as long as some object points to it, while
// the GL context in it lives as long as its owner count is above zero. The device is an owner; the
// buffers, textures and states it makes are not, so they can outlive the context and must ask
// Use() before touching GL.
class GlDevice final : public Object<ID3D11Device> {
  public:
    explicit GlDevice(Core core) : Object(std::move(core)) { core_->AddOwner(); }
    ~GlDevice() override
    {
        // The device gives up its reference to the immediate context here; if someone else still
        // holds one, that context object lives on after the device.
        if (immediate_) immediate_->Release();
        core_->DropOwner();
    }

    void Adopt(ID3D11DeviceContext* context)
    {
        // The new reference is taken before the old one is dropped, so adopting the same context
        // twice cannot destroy it in between. The caller keeps its own reference.
        context->AddRef();
        if (immediate_) immediate_->Release();
        immediate_ = context;
    }

    // The caller gets a reference of its own and must release it. Before a context has been
    // adopted, null is handed out.
    void GetImmediateContext(ID3D11DeviceContext** context) override
    {
        if (!context) return;
        if (immediate_) immediate_->AddRef();
        *context = immediate_;
    }

    // Dynamic buffers get a persistently mapped ring where the driver has one; the rest, and
    // dynamic ones whose ring could not be made, get ordinary GL storage. Initial data must hold
    // ByteWidth bytes.
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                         ID3D11Buffer** buffer) override
    {
        HRESULT fault;
        // The bind flags let a fault aim at one kind of buffer. The descriptor has not been
        // checked yet, hence the test for null.
        if (TakeGraphicsFault(GraphicsCall::CreateBuffer, &fault, desc ? desc->BindFlags : 0)) return fault;
        if (!desc || !buffer || desc->ByteWidth == 0) return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_DYNAMIC && !(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_IMMUTABLE && !(initialData && initialData->pSysMem)) return E_INVALIDARG;
        // Constant buffers are laid out in 16-byte registers: 64 bytes pass, 72 do not.
        if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && desc->ByteWidth % 16 != 0) return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        auto* object = new GlBuffer(core_, *desc);
        bool ring = false;
        if (desc->Usage == D3D11_USAGE_DYNAMIC && core_->persistentMapping) {
            // Ring memory is already mapped, so initial data is copied straight to the current
            // region with no GL upload.
            ring = object->MakeRing();
            if (ring && initialData && initialData->pSysMem)
                std::memcpy(object->contents(), initialData->pSysMem, desc->ByteWidth);
        }
        if (!ring) {
            if (desc->BindFlags & D3D11_BIND_INDEX_BUFFER) {
                // WebGL fixes a buffer's kind at its first binding, and only one first bound as
                // indices can serve as indices; the default vertex array takes the binding.
                GLint vertexArray = 0;
                // The index buffer binding belongs to the bound vertex array. Binding on whichever
                // array is current would replace its index buffer, so the array is remembered,
                // swapped for the default one and put back.
                glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
                glBindVertexArray(0);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->name());
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                glBindVertexArray(static_cast<GLuint>(vertexArray));
            }
            // Draws do not read from the copy-write binding point, so filling the buffer through
            // it leaves vertex, index and uniform bindings alone.
            glBindBuffer(GL_COPY_WRITE_BUFFER, object->name());
            glBufferData(GL_COPY_WRITE_BUFFER, desc->ByteWidth, initialData ? initialData->pSysMem : nullptr,
                         desc->Usage == D3D11_USAGE_DYNAMIC ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        }
        // GL's allocation calls return nothing; a failure shows up only in the error queue.
        // Releasing the sole reference destroys the object again.
        if (CheckGlOutOfMemory()) {
            object->Release();
            return E_OUTOFMEMORY;
        }
        *buffer = object;
        return S_OK;
    }

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateTexture2D, &fault)) return fault;
        GLenum internalFormat, format, type;
        UINT bytes = 0;
        // MipLevels of 0 and 1 are both taken and both give a single level. TextureFormat comes
        // last in the chain, so once this test is passed the format variables are filled in.
        if (!desc || !texture || desc->Width == 0 || desc->Height == 0 || desc->ArraySize != 1 || desc->MipLevels > 1 ||
            desc->SampleDesc.Count != 1 ||
            (desc->Usage != D3D11_USAGE_DEFAULT && desc->Usage != D3D11_USAGE_IMMUTABLE) ||
            !TextureFormat(desc->Format, &internalFormat, &format, &type, &bytes))
            return E_INVALIDARG;
        const bool depth = desc->Format == DXGI_FORMAT_D32_FLOAT;
        if (initialData && !initialData->pSysMem) return E_INVALIDARG;
        // Depth textures take neither initial data nor shader reads; colour textures may not be
        // bound as depth.
        if (depth ? initialData != nullptr || (desc->BindFlags & D3D11_BIND_SHADER_RESOURCE)
                  : (desc->BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0)
            return E_INVALIDARG;
        if (desc->Usage == D3D11_USAGE_IMMUTABLE && !initialData) return E_INVALIDARG;
        // A pitch of 0 means tightly packed rows: 100 RGBA texels give 400 bytes. A given pitch
        // may be larger, for padded rows, but not smaller than one row.
        const UINT pitch = initialData && initialData->SysMemPitch ? initialData->SysMemPitch : desc->Width * bytes;
        if (initialData && pitch < desc->Width * bytes) return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (desc->Width > static_cast<UINT>(maxSize) || desc->Height > static_cast<UINT>(maxSize)) return E_INVALIDARG;
        // The product is computed in 64 bits; 65536 x 65536 texels would wrap to 0 in 32 and pass.
        // The check comes before allocation because a driver may accept a texture at creation and
        // run short of memory only later.
        if (std::uint64_t{desc->Width} * desc->Height * bytes > MemoryRoom()) return E_OUTOFMEMORY;
        auto* object = new GlTexture(core_, *desc);
        // Creation stays on the upload unit, so the textures bound for drawing on units 0 to 15
        // are not disturbed.
        glActiveTexture(kUploadUnit);
        glBindTexture(GL_TEXTURE_2D, object->name());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), static_cast<GLsizei>(desc->Width),
                     static_cast<GLsizei>(desc->Height), 0, format, type, nullptr);
        // Storage was allocated above without data, because the rows may be padded and UploadRows
        // is what handles the pitch.
        if (initialData)
            UploadRows(0, 0, static_cast<GLsizei>(desc->Width), static_cast<GLsizei>(desc->Height), format, type, bytes,
                       initialData->pSysMem, pitch);
        // GL's default maximum level is 1000; with that, a mipmapping filter would find this
        // one-level texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (CheckGlOutOfMemory()) {
            object->Release();
            return E_OUTOFMEMORY;
        }
        *texture = object;
        return S_OK;
    }

    // No GL call is made here: the view is a counted reference to the texture, which it keeps
    // alive.
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateShaderResourceView, &fault)) return fault;
        // Gives null for a null resource as well as for one that is not a texture, such as a
        // buffer, so the single test below covers both.
        auto* texture = dynamic_cast<GlTexture*>(resource);
        // Rendered textures hold their rows bottom-up here: they are not offered for reading.
        if (!texture || !view || !(texture->desc().BindFlags & D3D11_BIND_SHADER_RESOURCE) ||
            (texture->desc().BindFlags & D3D11_BIND_RENDER_TARGET))
            return E_INVALIDARG;
        // No descriptor means the whole texture. A given one must say the same thing; a MipLevels
        // of all ones is Direct3D's way of asking for all remaining levels, here the one there is.
        if (desc && ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != texture->desc().Format) ||
                     desc->ViewDimension != D3D11_SRV_DIMENSION_TEXTURE2D || desc->Texture2D.MostDetailedMip != 0 ||
                     (desc->Texture2D.MipLevels != 1 && desc->Texture2D.MipLevels != 0xFFFFFFFFu)))
            return E_INVALIDARG;
        *view = new GlShaderResourceView(core_, texture);
        return S_OK;
    }

    // Filter bits outside 0x15 are refused: the anisotropic filter 0x55 leaves 0x40 and fails, as
    // does any comparison filter, which carries 0x80.
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateSamplerState, &fault)) return fault;
        // Relies on WRAP, MIRROR, CLAMP and BORDER being consecutive, so these four pass and
        // mirror-once, which follows them, does not.
        auto validAddress = [](D3D11_TEXTURE_ADDRESS_MODE mode) {
            return mode >= D3D11_TEXTURE_ADDRESS_WRAP && mode <= D3D11_TEXTURE_ADDRESS_BORDER;
        };
        // Point or linear for each of min, mag and mip: the bits 0x10, 0x04 and 0x01.
        if (!desc || !state || (desc->Filter & ~0x15u) != 0 || !validAddress(desc->AddressU) ||
            !validAddress(desc->AddressV) || !validAddress(desc->AddressW) ||
            desc->ComparisonFunc < D3D11_COMPARISON_NEVER || desc->ComparisonFunc > D3D11_COMPARISON_ALWAYS ||
            desc->MinLOD > desc->MaxLOD)
            return E_INVALIDARG;
        // A sampler is a GL object made in its constructor, so unlike the plain states below it
        // needs the context.
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        *state = new GlSamplerState(core_, *desc);
        return S_OK;
    }

    // Stores a copy of the descriptor and touches no GL state.
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateDepthStencilState, &fault)) return fault;
        if (!desc || !state || desc->DepthFunc < D3D11_COMPARISON_NEVER || desc->DepthFunc > D3D11_COMPARISON_ALWAYS ||
            desc->DepthWriteMask > D3D11_DEPTH_WRITE_MASK_ALL)
            return E_INVALIDARG;
        if (desc->StencilEnable) return E_NOTIMPL; // no stencil buffer is offered
        *state = new GlDepthStencilState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateDepthStencilView, &fault)) return fault;
        auto* texture = dynamic_cast<GlTexture*>(resource);
        if (!texture || !view || texture->desc().Format != DXGI_FORMAT_D32_FLOAT ||
            !(texture->desc().BindFlags & D3D11_BIND_DEPTH_STENCIL))
            return E_INVALIDARG;
        // The format must be spelled out if a descriptor is given; unlike for shader resource
        // views, DXGI_FORMAT_UNKNOWN is refused.
        if (desc && (desc->Format != DXGI_FORMAT_D32_FLOAT || desc->ViewDimension != D3D11_DSV_DIMENSION_TEXTURE2D ||
                     desc->Texture2D.MipSlice != 0))
            return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        // The view's constructor binds its new framebuffer to attach the texture, then rebinds the
        // one the core records for drawing, so the immediate context's target survives this call.
        auto* object = new GlDepthStencilView(core_, texture, GL_DEPTH_ATTACHMENT);
        // Completeness is the driver's verdict on the attachment. On refusal the release deletes
        // the framebuffer and drops the view's reference to the texture.
        if (!object->complete()) {
            object->Release();
            return E_INVALIDARG;
        }
        *view = object;
        return S_OK;
    }

    // Any descriptor is refused, so a view covers the whole texture in its own format. R8 textures
    // cannot be targets, since RGBA8 alone is accepted.
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc, ID3D11RenderTargetView** view) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateRenderTargetView, &fault)) return fault;
        auto* texture = dynamic_cast<GlTexture*>(resource);
        if (!texture || !view || desc || texture->desc().Format != DXGI_FORMAT_R8G8B8A8_UNORM ||
            !(texture->desc().BindFlags & D3D11_BIND_RENDER_TARGET))
            return E_INVALIDARG;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        auto* object = new GlRenderTargetView(core_, texture, GL_COLOR_ATTACHMENT0);
        if (!object->complete()) {
            object->Release();
            return E_INVALIDARG;
        }
        *view = object;
        return S_OK;
    }

    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateRasterizerState, &fault)) return fault;
        // Cull modes start at 1, so a zeroed descriptor is refused instead of being read as no
        // culling.
        if (!desc || !state || (desc->FillMode != D3D11_FILL_SOLID && desc->FillMode != D3D11_FILL_WIREFRAME) ||
            desc->CullMode < D3D11_CULL_NONE || desc->CullMode > D3D11_CULL_BACK)
            return E_INVALIDARG;
        *state = new GlRasterizerState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateBlendState, &fault)) return fault;
        if (!desc || !state) return E_INVALIDARG;
        // Only the first render target's settings are checked.
        const auto& rt = desc->RenderTarget[0];
        // Factors and operations are checked just when blending is on, so a state with blending
        // off may leave them zero.
        if (rt.BlendEnable &&
            (!ValidBlend(rt.SrcBlend) || !ValidBlend(rt.DestBlend) || !ValidBlend(rt.SrcBlendAlpha) ||
             !ValidBlend(rt.DestBlendAlpha) || !ValidBlendOp(rt.BlendOp) || !ValidBlendOp(rt.BlendOpAlpha)))
            return E_INVALIDARG;
        *state = new GlBlendState(core_, *desc);
        return S_OK;
    }

    HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                               ID3D11VertexShader** shader) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateVertexShader, &fault)) return fault;
        // Class linkage, Direct3D's dynamic shader linking, is not offered, so the argument must
        // be null.
        if (!shader || linkage) return E_INVALIDARG;
        return CreateShader<GlVertexShader>(bytecode, length, kVertexStage, GL_VERTEX_SHADER, shader);
    }

    HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                              ID3D11PixelShader** shader) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreatePixelShader, &fault)) return fault;
        if (!shader || linkage) return E_INVALIDARG;
        return CreateShader<GlPixelShader>(bytecode, length, kPixelStage, GL_FRAGMENT_SHADER, shader);
    }

    // Matches the described vertex elements with the inputs of the given vertex shader by semantic
    // name and stores GL attributes by shader location. No GL call is made, so the context need
    // not be current.
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode, SIZE_T length,
                              ID3D11InputLayout** layout) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::CreateInputLayout, &fault)) return fault;
        if (!elements || count == 0 || !layout) return E_INVALIDARG;
        ShaderTranslation reflection;
        // Translation serves only to list the shader's inputs; the GLSL is thrown away, so the
        // depth fixup is left off. Whatever the failure code, the caller sees E_INVALIDARG.
        if (HRESULT hr = TranslateShader(bytecode, length, kVertexStage, false, &reflection); FAILED(hr))
            return E_INVALIDARG;
        struct Element {
            std::string semantic;
            GLint components;
            GLenum type;
            GLboolean normalized;
            UINT offset;
        };
        std::vector<Element> described;
        // The byte just after the previous element, where an appended one goes. A three-float
        // position at 0 ends at 12, so an appended byte colour lands at 12 and moves this to 16.
        // An explicit offset moves it too.
        UINT next = 0;
        for (UINT i = 0; i < count; ++i) {
            const auto& e = elements[i];
            GLint components;
            GLenum type;
            GLboolean normalized;
            UINT size;
            if (!e.SemanticName || e.InputSlot != 0 || e.InputSlotClass != D3D11_INPUT_PER_VERTEX_DATA ||
                !VertexFormat(e.Format, &components, &type, &normalized, &size))
                return E_INVALIDARG;
            const UINT offset = e.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT ? next : e.AlignedByteOffset;
            next = offset + size;
            std::string semantic = NormalizeSemantic(e.SemanticName);
            // The normalized name ends in its index, and that last digit is swapped for the given
            // one: TEXCOORD with index 2 becomes TEXCOORD0, then TEXCOORD2.
            if (e.SemanticIndex != 0)
                semantic = semantic.substr(0, semantic.size() - 1) + std::to_string(e.SemanticIndex);
            described.push_back({semantic, components, type, normalized, offset});
        }
        // Every input the vertex shader reads must be described.
        std::vector<Attribute> attributes;
        // Elements the shader does not read are left out of the layout, so one vertex format can
        // serve several shaders. If a semantic is described twice, the later element wins.
        for (const ShaderInput& input : reflection.inputs) {
            const Element* match = nullptr;
            for (const Element& e : described)
                if (e.semantic == input.semantic) match = &e;
            if (!match) return E_INVALIDARG;
            attributes.push_back({input.location, match->components, match->type, match->normalized, match->offset});
        }
        *layout = new GlInputLayout(core_, std::move(attributes));
        return S_OK;
    }

  private:
    // A counted reference, null until Adopt is called.
    ID3D11DeviceContext* immediate_ = nullptr;

    // Shared by both shader stages; Shader is the concrete class and Interface the type handed
    // out. A translation failure is passed on with its own code, while GL refusing the generated
    // source gives E_FAIL.
    template <class Shader, class Interface>
    HRESULT CreateShader(const void* bytecode, SIZE_T length, ShaderStage stage, GLenum type, Interface** out)
    {
        ShaderTranslation translation;
        // Without clip control the driver keeps GL's -1..1 depth range, so the translator is asked
        // to map depth in the shader itself.
        if (HRESULT hr = TranslateShader(bytecode, length, stage, !core_->clipControl, &translation); FAILED(hr))
            return hr;
        if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
        const GLuint shader = CompileGlShader(type, translation.glsl);
        if (!shader) return E_FAIL;
        *out = new Shader(core_, shader, std::move(translation));
        return S_OK;
    }
};

} // namespace

// The device comes with one reference and no immediate context; AdoptImmediateContext supplies
// that afterwards.
ID3D11Device* NewDevice(Core core)
{
    return new GlDevice(std::move(core));
}

// The cast is unchecked, so the device must be one that NewDevice returned, and neither pointer
// may be null.
void AdoptImmediateContext(ID3D11Device* device, ID3D11DeviceContext* context)
{
    static_cast<GlDevice*>(device)->Adopt(context);
}

} // namespace d3d11_gl
