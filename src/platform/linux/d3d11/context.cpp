// The Direct3D 11 immediate context on GL: pipeline state, mapping, draws and clears.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "platform/linux/d3d11/d3d11_objects.h"

namespace d3d11_gl {
namespace {

// Maps a Direct3D comparison to the GL constant for glDepthFunc. ALWAYS has no case of its own and
// comes out of the default, together with any value outside the enum.
GLenum CompareFunction(D3D11_COMPARISON_FUNC f)
{
    switch (f) {
    case D3D11_COMPARISON_NEVER:
        return GL_NEVER;
    case D3D11_COMPARISON_LESS:
        return GL_LESS;
    case D3D11_COMPARISON_EQUAL:
        return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL:
        return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER:
        return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL:
        return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Maps one source or destination factor. ApplyBlendState passes the color and the alpha factors
// through it separately, for glBlendFuncSeparate.
GLenum BlendFactor(D3D11_BLEND b)
{
    switch (b) {
    case D3D11_BLEND_ZERO:
        return GL_ZERO;
    case D3D11_BLEND_ONE:
        return GL_ONE;
    case D3D11_BLEND_SRC_COLOR:
        return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA:
        return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    default:
        return GL_ONE;
    }
}

// Maps the blend operation. ADD is reached through the default, so a value outside the enum also
// adds.
GLenum BlendEquation(D3D11_BLEND_OP op)
{
    switch (op) {
    case D3D11_BLEND_OP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN:
        return GL_MIN;
    case D3D11_BLEND_OP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// constantsDirty_ holds one bit for each constant slot and Forget builds its full mask with a
// shift by this count, so the count has to stay below 32.
constexpr UINT kConstantSlots = D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
constexpr UINT kResourceSlots = D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;
constexpr UINT kSamplerSlots = D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT;
constexpr UINT kScissorSlots = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;
// What a texture unit holds when the context does not know (after foreign GL calls).
constexpr std::uint64_t kUnknownBinding = ~std::uint64_t{0};

// Hands out a counted reference, as Direct3D's Get* calls do.
template <class Interface, class T> void GiveReference(Interface** out, T* object)
{
    // Direct3D callers may pass null for an output they don't want. Otherwise the pointer is
    // written even when the slot is empty (as null), and a non-null result carries a reference
    // that the caller must release.
    if (!out) return;
    if (object) object->AddRef();
    *out = object;
}

// Keeps the Direct3D state as counted references and plain values, and turns it into GL state at
// two moments. Target, depth, blend, rasterizer, viewport and scissor setters call GL at once;
// shaders, textures, samplers, vertex input and constants only change members (mostly raising
// dirty flags), and Prepare binds them before a draw. Buffers can move inside their ring at every
// Map, so Prepare and DrawIndexed also compare storage, name and offset with what was last bound.
class GlContext final : public Object<ID3D11DeviceContext> {
  public:
    explicit GlContext(Core core) : Object(std::move(core))
    {
        // The texture units are marked unknown before anything is drawn, so the first BindTextures
        // binds each unit the shader reads instead of trusting the zeroes the arrays start with.
        core_->AddOwner();
        ForgetTextureUnits();
        ApplyFixedState();
    }
    ~GlContext() override
    {
        // References are dropped whether or not GL can be used; only the GL names this context
        // made itself need a successful Use. DropOwner comes last because the deletions still go
        // through core_.
        SetReference(renderTarget_, static_cast<GlRenderTargetView*>(nullptr));
        SetReference(depthView_, static_cast<GlDepthStencilView*>(nullptr));
        SetReference(depthState_, static_cast<GlDepthStencilState*>(nullptr));
        SetReference(blendState_, static_cast<GlBlendState*>(nullptr));
        SetReference(rasterizerState_, static_cast<GlRasterizerState*>(nullptr));
        SetReference(vertexBuffer_, static_cast<GlBuffer*>(nullptr));
        SetReference(indexBuffer_, static_cast<GlBuffer*>(nullptr));
        SetReference(layout_, static_cast<GlInputLayout*>(nullptr));
        SetReference(vertexShader_, static_cast<GlVertexShader*>(nullptr));
        SetReference(pixelShader_, static_cast<GlPixelShader*>(nullptr));
        for (auto*& slot : constants_) SetReference(slot, static_cast<GlBuffer*>(nullptr));
        for (auto*& slot : views_) SetReference(slot, static_cast<GlShaderResourceView*>(nullptr));
        for (auto*& slot : samplers_) SetReference(slot, static_cast<GlSamplerState*>(nullptr));
        if (core_->Use()) {
            if (defaultSampler_) glDeleteSamplers(1, &defaultSampler_);
            for (auto& [key, program] : programs_) glDeleteProgram(program);
            for (auto& [key, framebuffer] : framebuffers_) glDeleteFramebuffers(1, &framebuffer);
        }
        core_->DropOwner();
    }

    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depthView) override
    {
        // Only the first color view is kept; further views in the array are ignored. The
        // references change even if Use then fails, so the getters and TargetHeight follow the
        // latest call.
        SetReference(renderTarget_, count > 0 && views ? static_cast<GlRenderTargetView*>(views[0]) : nullptr);
        SetReference(depthView_, static_cast<GlDepthStencilView*>(depthView));
        if (!core_->Use()) return;
        // Framebuffers are cached per pair of color and depth view. Serial 0 stands for no view,
        // so a depth-only target has the key {0, serial}.
        const std::pair<std::uint64_t, std::uint64_t> key{renderTarget_ ? renderTarget_->serial() : 0,
                                                          depthView_ ? depthView_->serial() : 0};
        // The lookup inserts 0 for a new pair. With neither view bound the entry stays 0, which is
        // GL's default framebuffer; any other pair gets its framebuffer made once and found again
        // on later calls.
        GLuint& framebuffer = framebuffers_[key];
        if (framebuffer == 0 && (renderTarget_ || depthView_)) {
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
            // Without a color view the draw buffer is set to none, because the framebuffer then
            // has no color attachment to write to. This is framebuffer state, so setting it once
            // at creation is enough.
            if (renderTarget_)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       renderTarget_->texture()->name(), 0);
            else
                glDrawBuffer(GL_NONE);
            if (depthView_)
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                                       depthView_->texture()->name(), 0);
        }
        // Recorded in the core because the clears bind another framebuffer for a moment and return
        // to this one.
        core_->drawFramebuffer = framebuffer;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // The vertical flip in ApplyViewport uses the height of the bound target. The same
        // rectangle moves in GL when the height changes, so it must be computed again after the
        // references above are set.
        ApplyViewport();
        ApplyScissor(); // counted from the new target's top
    }

    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) override
    {
        // The reference value is stored for OMGetDepthStencilState; ApplyDepthState sets only the
        // depth test, the depth mask and the depth function.
        stencilRef_ = stencilRef;
        SetReference(depthState_, static_cast<GlDepthStencilState*>(state));
        if (core_->Use()) ApplyDepthState();
    }

    void OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) override
    {
        // A null factor means 1 for all four channels, as in Direct3D. The factor and the sample
        // mask are held for OMGetBlendState.
        for (int i = 0; i < 4; ++i) blendFactor_[i] = blendFactor ? blendFactor[i] : 1.0f;
        sampleMask_ = sampleMask;
        SetReference(blendState_, static_cast<GlBlendState*>(state));
        if (core_->Use()) ApplyBlendState();
    }

    void RSSetState(ID3D11RasterizerState* state) override
    {
        SetReference(rasterizerState_, static_cast<GlRasterizerState*>(state));
        if (core_->Use()) ApplyRasterizerState();
    }

    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override
    {
        // Makes no GL call: viewport_ and GL's own viewport stay as they were, and only the count
        // that RSGetViewports reports drops to 0.
        if (count == 0 || !viewports) {
            viewportCount_ = 0;
            return;
        }
        viewportCount_ = 1;
        viewport_ = viewports[0];
        if (core_->Use()) ApplyViewport();
    }

    void RSSetScissorRects(UINT count, const D3D11_RECT* rects) override
    {
        // A positive count without an array is ignored whole, leaving the old rectangles. A count
        // of 0 is valid with or without an array and leaves no rectangle bound.
        if (count > 0 && !rects) return;
        scissorCount_ = std::min(count, kScissorSlots);
        // If rects is null the count is 0 at this point, so nothing is copied; scissors_ merely
        // stands in as a valid pointer.
        std::copy_n(rects ? rects : scissors_, scissorCount_, scissors_);
        if (core_->Use()) ApplyScissor();
    }

    void PSSetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView* const* views) override
    {
        // Slots past the end are ignored, and a null array empties the range. For example,
        // startSlot 126 with count 4 reaches slots 126 and 127 of the 128.
        for (UINT i = 0; i < count && startSlot + i < kResourceSlots; ++i)
            SetReference(views_[startSlot + i], views ? static_cast<GlShaderResourceView*>(views[i]) : nullptr);
        // Binding waits for the next draw, because the units that matter depend on the pixel
        // shader in use by then.
        texturesDirty_ = true;
    }

    void PSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers) override
    {
        for (UINT i = 0; i < count && startSlot + i < kSamplerSlots; ++i)
            SetReference(samplers_[startSlot + i], samplers ? static_cast<GlSamplerState*>(samplers[i]) : nullptr);
        texturesDirty_ = true;
    }

    void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) override
    {
        GiveReference(state, depthState_);
        if (stencilRef) *stencilRef = stencilRef_;
    }

    void OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) override
    {
        GiveReference(state, blendState_);
        if (blendFactor) std::copy_n(blendFactor_, 4, blendFactor);
        if (sampleMask) *sampleMask = sampleMask_;
    }

    void RSGetState(ID3D11RasterizerState** state) override { GiveReference(state, rasterizerState_); }

    void RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports) override
    {
        if (!count) return;
        // With no array the caller is asking how many viewports are bound, so that it can size
        // one.
        if (!viewports) {
            *count = viewportCount_;
            return;
        }
        // The caller's count is the array's size and is left unchanged; entries beyond the bound
        // ones are zeroed. With one viewport bound and a count of 3, the first entry is real and
        // the other two are empty.
        for (UINT i = 0; i < *count; ++i) viewports[i] = i < viewportCount_ ? viewport_ : D3D11_VIEWPORT{};
    }

    void RSGetScissorRects(UINT* count, D3D11_RECT* rects) override
    {
        if (!count) return;
        if (!rects) {
            *count = scissorCount_;
            return;
        }
        for (UINT i = 0; i < *count; ++i) rects[i] = i < scissorCount_ ? scissors_[i] : D3D11_RECT{};
    }

    void IAGetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers, UINT* strides, UINT* offsets) override
    {
        // Slot 0 is the only one that can hold a buffer.
        for (UINT i = 0; i < count; ++i) {
            // Matches what IASetVertexBuffers accepts. A query for slots 0 to 2 gives the buffer,
            // stride and offset for slot 0, and null, 0 and 0 for the others.
            const bool first = startSlot + i == 0;
            if (buffers) GiveReference(&buffers[i], first ? vertexBuffer_ : nullptr);
            if (strides) strides[i] = first ? stride_ : 0;
            if (offsets) offsets[i] = first ? vertexOffset_ : 0;
        }
    }

    void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) override
    {
        GiveReference(buffer, indexBuffer_);
        if (format) *format = indexFormat_;
        if (offset) *offset = indexOffset_;
    }

    void IAGetInputLayout(ID3D11InputLayout** layout) override { GiveReference(layout, layout_); }

    void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override
    {
        if (topology) *topology = topology_;
    }

    void VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance**, UINT* count) override
    {
        GiveReference(shader, vertexShader_);
        if (count) *count = 0;
    }

    void PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance**, UINT* count) override
    {
        GiveReference(shader, pixelShader_);
        if (count) *count = 0;
    }

    void VSGetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers) override
    {
        GetConstants(startSlot, count, buffers);
    }
    void PSGetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers) override
    {
        GetConstants(startSlot, count, buffers);
    }

    void PSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views) override
    {
        if (!views) return;
        for (UINT i = 0; i < count; ++i)
            GiveReference(&views[i], startSlot + i < kResourceSlots ? views_[startSlot + i] : nullptr);
    }

    void PSGetSamplers(UINT startSlot, UINT count, ID3D11SamplerState** samplers) override
    {
        if (!samplers) return;
        for (UINT i = 0; i < count; ++i)
            GiveReference(&samplers[i], startSlot + i < kSamplerSlots ? samplers_[startSlot + i] : nullptr);
    }

    void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override
    {
        // A call that starts at another slot, or brings no array, changes nothing. To unbind the
        // buffer a caller passes an array whose first entry is null.
        if (startSlot != 0 || count == 0 || !buffers) return;
        SetReference(vertexBuffer_, static_cast<GlBuffer*>(buffers[0]));
        stride_ = strides ? strides[0] : 0;
        // Map hands this stride to Discard, which rounds the new region up to a whole vertex. That
        // is what lets Prepare reach the region through a base vertex instead of pointing the
        // attributes again.
        if (vertexBuffer_) vertexBuffer_->vertexStride = stride_;
        vertexOffset_ = offsets ? offsets[0] : 0;
        vertexInputDirty_ = true;
    }

    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) override
    {
        SetReference(indexBuffer_, static_cast<GlBuffer*>(buffer));
        // Unbinding resets the format the getter reports. No dirty flag is needed here:
        // DrawIndexed compares the buffer's storage and name with the last ones bound.
        indexFormat_ = buffer ? format : DXGI_FORMAT_UNKNOWN;
        // Any format other than R16_UINT is read as 32-bit indices, and DrawIndexed takes its
        // index size of 2 or 4 bytes from this type.
        indexType_ = format == DXGI_FORMAT_R16_UINT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        indexOffset_ = offset;
    }

    void IASetInputLayout(ID3D11InputLayout* layout) override
    {
        SetReference(layout_, static_cast<GlInputLayout*>(layout));
        vertexInputDirty_ = true;
    }

    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override
    {
        // The Direct3D value is kept for the getter beside the GL mode. A topology without a case
        // below gives kNoMode, and Prepare then refuses to draw.
        topology_ = topology;
        switch (topology) {
        case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
            mode_ = GL_POINTS;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
            mode_ = GL_LINES;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
            mode_ = GL_LINE_STRIP;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
            mode_ = GL_TRIANGLES;
            break;
        case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
            mode_ = GL_TRIANGLE_STRIP;
            break;
        default:
            mode_ = kNoMode;
            break;
        }
    }

    void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) override
    {
        // The program is not linked here, since the vertex and pixel shaders arrive in separate
        // calls; Prepare looks up the pair once both are in place.
        SetReference(vertexShader_, static_cast<GlVertexShader*>(shader));
        programDirty_ = true;
    }
    void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) override
    {
        SetReference(pixelShader_, static_cast<GlPixelShader*>(shader));
        programDirty_ = true;
    }
    // No object of these stages can exist: binding null is all there is to do.
    void GSSetShader(ID3D11GeometryShader*, ID3D11ClassInstance* const*, UINT) override {}
    void HSSetShader(ID3D11HullShader*, ID3D11ClassInstance* const*, UINT) override {}
    void DSSetShader(ID3D11DomainShader*, ID3D11ClassInstance* const*, UINT) override {}
    void CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override {}

    void VSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) override
    {
        SetConstants(startSlot, count, buffers);
    }
    // One set of slots serves both stages, as GL binds uniform blocks per program.
    void PSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) override
    {
        SetConstants(startSlot, count, buffers);
    }

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
                D3D11_MAPPED_SUBRESOURCE* mapped) override
    {
        HRESULT fault;
        // Comes before every check and side effect: when a fault is taken, its code is returned
        // and the buffer stays unmapped, in its old region.
        if (TakeGraphicsFault(GraphicsCall::Map, &fault)) return fault;
        // Every ID3D11Resource this context meets was made by its device.
        auto* buffer = static_cast<GlBuffer*>(resource);
        // Only a discarding write to the whole of a dynamic buffer is supported; other map types,
        // such as NO_OVERWRITE, get E_INVALIDARG. So does a second Map before Unmap, which would
        // otherwise move a ring to a new region while the first pointer is still being written.
        if (!buffer || !mapped || subresource != 0 || type != D3D11_MAP_WRITE_DISCARD ||
            buffer->desc().Usage != D3D11_USAGE_DYNAMIC || buffer->mapped)
            return E_INVALIDARG;
        void* data = nullptr;
        if (buffer->ring()) {
            if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
            // A ring stays mapped for good, so this only picks the next region and may wait for
            // the GPU at the turn of a half. It can also replace the GL buffer with a larger one,
            // which is why later binds compare storage and name.
            data = buffer->Discard(buffer->vertexStride);
        } else {
            if (!core_->Use()) return DXGI_ERROR_INVALID_CALL;
            glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name());
            // Invalidating the whole buffer lets the driver supply fresh memory while earlier
            // draws still read the old contents.
            data = glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, buffer->desc().ByteWidth,
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        }
        // Covers a failed glMapBufferRange and a ring that could not grow. The mapped flag is
        // still false here, so a later Map may try again.
        if (!data) return E_OUTOFMEMORY;
        buffer->mapped = true;
        mapped->pData = data;
        // A buffer has no rows or slices, so both pitches report its full size in bytes.
        mapped->RowPitch = buffer->desc().ByteWidth;
        mapped->DepthPitch = buffer->desc().ByteWidth;
        return S_OK;
    }

    void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                           UINT rowPitch, UINT) override
    {
        // A buffer or a null resource gives null here and the call does nothing, so buffer
        // contents can change through Map only. The method returns no result, and every refused
        // call below is silent as well.
        auto* texture = dynamic_cast<GlTexture*>(resource);
        if (!texture || subresource != 0 || !data || texture->desc().Usage != D3D11_USAGE_DEFAULT) return;
        const D3D11_TEXTURE2D_DESC& desc = texture->desc();
        GLenum internalFormat, format, type;
        UINT bytes = 0;
        if (desc.Format == DXGI_FORMAT_D32_FLOAT ||
            !TextureFormat(desc.Format, &internalFormat, &format, &type, &bytes))
            return;
        // Without a box the whole texture is replaced. Box members run left, top, front, right,
        // bottom, back, and the far edges are exclusive, hence back is 1 for a flat texture.
        const D3D11_BOX region = box ? *box : D3D11_BOX{0, 0, 0, desc.Width, desc.Height, 1};
        // Refuses empty or reversed boxes and any that pass the texture's edge. This also keeps
        // the unsigned subtractions below from wrapping.
        if (region.left >= region.right || region.top >= region.bottom || region.front != 0 || region.back != 1 ||
            region.right > desc.Width || region.bottom > desc.Height)
            return;
        // The bytes one row of the region needs: 64 pixels of a 4-byte format take 256. A row
        // pitch of 0 means tightly packed rows; any other pitch must be at least this large, or
        // rows would overlap in the source.
        const UINT rowBytes = (region.right - region.left) * bytes;
        const UINT pitch = rowPitch ? rowPitch : rowBytes;
        if (pitch < rowBytes || !core_->Use()) return;
        // unitTexture_ is not updated here, so the upload unit must stay apart from the units
        // BindTextures tracks. Otherwise the cache would claim a texture that is no longer bound.
        glActiveTexture(kUploadUnit);
        glBindTexture(GL_TEXTURE_2D, texture->name());
        UploadRows(static_cast<GLint>(region.left), static_cast<GLint>(region.top),
                   static_cast<GLsizei>(region.right - region.left), static_cast<GLsizei>(region.bottom - region.top),
                   format, type, bytes, data, pitch);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void Unmap(ID3D11Resource* resource, UINT) override
    {
        auto* buffer = static_cast<GlBuffer*>(resource);
        if (!buffer || !buffer->mapped) return;
        // Cleared before the early return, so a ring accepts its next Map although no GL call is
        // made for it.
        buffer->mapped = false;
        if (buffer->ring() || !core_->Use()) return; // coherent: the writes are already visible
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->name());
        glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    }

    void Draw(UINT vertexCount, UINT startVertex) override
    {
        // Prepare must run before the next line, because it sets vertexBase_ for this draw.
        if (vertexCount == 0 || !Prepare()) return;
        const GLint first = static_cast<GLint>(startVertex) + vertexBase_;
        // Tells the ring how far the draw reads, counted from the start of the buffer's region, so
        // that the next Discard starts beyond it. With offset 0, start 4, count 6 and stride 20
        // that is 200 bytes.
        if (vertexBuffer_) vertexBuffer_->Used(vertexOffset_ + (startVertex + vertexCount) * stride_);
        glDrawArrays(mode_, first, static_cast<GLsizei>(vertexCount));
    }

    void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) override
    {
        // Prepare comes before the index buffer is bound because it may bind the vertex array
        // again, and GL keeps the element buffer binding inside the vertex array.
        if (indexCount == 0 || !indexBuffer_ || !Prepare()) return;
        // The name alone is not enough: GL can give a deleted buffer's name to a new one. The
        // storage serial tells the two apart, and it also changes when a ring grows.
        if (boundIndexStorage_ != indexBuffer_->storage() || boundIndexName_ != indexBuffer_->name()) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_->name());
            boundIndexStorage_ = indexBuffer_->storage();
            boundIndexName_ = indexBuffer_->name();
        }
        const UINT indexSize = indexType_ == GL_UNSIGNED_SHORT ? 2u : 4u;
        // Relative to the start of the buffer's region, not of the GL buffer. With 16-bit indices,
        // offset 0 and startIndex 6, this is byte 12.
        const UINT firstByte = indexOffset_ + startIndex * indexSize;
        indexBuffer_->Used(firstByte + indexCount * indexSize);
        if (vertexBuffer_) {
            // The next discard of the vertex buffer starts past the last vertex these indices reach.
            UINT extent = vertexBuffer_->desc().ByteWidth;
            // Where the contents can be read, every index of the draw is scanned for the highest
            // one. Where they can't, the whole vertex buffer counts as used, which is correct but
            // spends more of the ring.
            if (const std::uint8_t* indices = indexBuffer_->contents()) {
                UINT highest = 0;
                if (indexSize == 4) {
                    std::uint32_t index;
                    for (UINT i = 0; i < indexCount; ++i) {
                        // Copied byte by byte because firstByte may leave the index unaligned.
                        std::memcpy(&index, indices + firstByte + std::size_t{i} * 4, 4);
                        highest = std::max(highest, index);
                    }
                } else {
                    std::uint16_t index;
                    for (UINT i = 0; i < indexCount; ++i) {
                        std::memcpy(&index, indices + firstByte + std::size_t{i} * 2, 2);
                        highest = std::max<UINT>(highest, index);
                    }
                }
                // One past the highest vertex, in 64 bits so that a large index plus the base
                // can't wrap. Highest index 99 and base 10 give 110 vertices, or 2200 bytes at
                // stride 20. Highest 3 and base -5 give -1, which counts as no bytes. The result
                // is capped at the buffer's size.
                const std::int64_t last = static_cast<std::int64_t>(highest) + baseVertex + 1;
                extent = last <= 0 ? 0
                                   : static_cast<UINT>(std::min<std::int64_t>(vertexOffset_ + last * stride_,
                                                                              vertexBuffer_->desc().ByteWidth));
            }
            vertexBuffer_->Used(extent);
        }
        // With an element buffer bound, GL takes this pointer as a byte offset into it. A region
        // at 4096 and a firstByte of 12 give 4108.
        const auto* pointer = reinterpret_cast<const void*>(std::uintptr_t{indexBuffer_->offset()} + firstByte);
        // The caller's base vertex and the distance of the ring region from where the attributes
        // point add up: base 10 in a region 20 vertices further on becomes 30.
        const GLint base = baseVertex + vertexBase_;
        if (base == 0)
            glDrawElements(mode_, static_cast<GLsizei>(indexCount), indexType_, pointer);
        else
            glDrawElementsBaseVertex(mode_, static_cast<GLsizei>(indexCount), indexType_, pointer, base);
    }

    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) override
    {
        auto* target = static_cast<GlRenderTargetView*>(view);
        if (!target || !color || !core_->Use()) return;
        // A clear ignores the write mask and the scissor, as Direct3D's does.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Switched off in GL only; core_->scissorTest keeps its value, which tells the end of the
        // clear whether to switch it on again.
        if (core_->scissorTest) glDisable(GL_SCISSOR_TEST);
        // The view being cleared need not be the bound target, so it is cleared through a
        // framebuffer of its own, and the draw framebuffer is put back afterwards.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer());
        glClearBufferfv(GL_COLOR, 0, color);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        if (core_->scissorTest) glEnable(GL_SCISSOR_TEST);
        // Restores the write mask that was forced open above, along with the rest of the blend
        // state.
        ApplyBlendState();
    }

    void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, BYTE) override
    {
        auto* target = static_cast<GlDepthStencilView*>(view);
        // Only the depth part is cleared; a call that asks for stencil alone does nothing.
        if (!target || !(flags & D3D11_CLEAR_DEPTH) || !core_->Use()) return;
        // GL's depth clears obey the depth mask, unlike Direct3D's, so it is opened here and
        // ApplyDepthState closes it again if the bound state has writes off.
        glDepthMask(GL_TRUE);
        if (core_->scissorTest) glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer());
        glClearBufferfv(GL_DEPTH, 0, &depth);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, core_->drawFramebuffer);
        if (core_->scissorTest) glEnable(GL_SCISSOR_TEST);
        ApplyDepthState();
    }

    // After foreign GL calls (which leave the framebuffer and viewport alone): everything else is
    // bound again before the next draw.
    void Forget()
    {
        // Makes no GL call. The flag has Prepare run ApplyFixedState first, and the dirty marks
        // below make it bind the program, attributes, constants and textures afterwards.
        forgotten_ = true;
        programDirty_ = vertexInputDirty_ = true;
        boundIndexStorage_ = 0;
        // Sets the bit of every slot, the empty ones too, so that Prepare also unbinds uniform
        // buffers the foreign code left in slots that should be empty.
        constantsDirty_ = (1u << kConstantSlots) - 1;
        ForgetTextureUnits();
    }

  private:
    // Zero can't mark a missing mode, because GL_POINTS is 0.
    static constexpr GLenum kNoMode = 0xFFFFFFFFu;

    void ApplyFixedState()
    {
        if (!core_->Use()) return;
        // The vertex array comes first: attribute pointers, attribute enables and the element
        // buffer binding all belong to the one that is bound.
        glBindVertexArray(core_->vao);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST); // set again by the rasterizer state below
        // The recorded flag must agree with the disable above. ApplyScissor calls GL only when the
        // wanted state differs from this flag, and would otherwise leave the test off for a state
        // that needs it.
        core_->scissorTest = false;
        glEnable(GL_PROGRAM_POINT_SIZE);
        ApplyDepthState();
        ApplyBlendState();
        ApplyRasterizerState();
    }

    void SetConstants(UINT startSlot, UINT count, ID3D11Buffer* const* buffers)
    {
        for (UINT i = 0; i < count && startSlot + i < kConstantSlots; ++i) {
            SetReference(constants_[startSlot + i], buffers ? static_cast<GlBuffer*>(buffers[i]) : nullptr);
            // Marked even if the same buffer is set again. Prepare relies on the bit after a slot
            // was emptied, since boundConstants_ still describes the buffer that was bound before.
            constantsDirty_ |= 1u << (startSlot + i);
        }
    }

    void GetConstants(UINT startSlot, UINT count, ID3D11Buffer** buffers)
    {
        if (!buffers) return;
        for (UINT i = 0; i < count; ++i)
            GiveReference(&buffers[i], startSlot + i < kConstantSlots ? constants_[startSlot + i] : nullptr);
    }

    GLint TargetHeight() const
    {
        // The color target decides, then the depth target; 0 means that neither is bound.
        if (renderTarget_) return static_cast<GLint>(renderTarget_->texture()->desc().Height);
        if (depthView_) return static_cast<GLint>(depthView_->texture()->desc().Height);
        return 0;
    }

    void ApplyViewport()
    {
        // Direct3D counts rows from the top, GL from the bottom.
        const auto top = static_cast<GLint>(viewport_.TopLeftY);
        const auto h = static_cast<GLint>(viewport_.Height);
        // In a target 720 high, a viewport with top 100 and height 200 starts at GL row 720 - 100
        // - 200 = 420.
        glViewport(static_cast<GLint>(viewport_.TopLeftX), TargetHeight() - top - h,
                   static_cast<GLint>(viewport_.Width), h);
        glDepthRange(viewport_.MinDepth, viewport_.MaxDepth);
    }

    // The first rectangle clips while the rasterizer state enables it; with none bound nothing is
    // drawn, as Direct3D's rectangles start empty.
    void ApplyScissor()
    {
        const bool enabled = rasterizerState_ && rasterizerState_->desc.ScissorEnable;
        if (enabled != core_->scissorTest) {
            if (enabled)
                glEnable(GL_SCISSOR_TEST);
            else
                glDisable(GL_SCISSOR_TEST);
            core_->scissorTest = enabled;
        }
        // The rectangle isn't sent while the test is off. Switching the test on goes through
        // ApplyRasterizerState, which ends in this method and so sends the current one.
        if (!enabled) return;
        const D3D11_RECT r = scissorCount_ > 0 ? scissors_[0] : D3D11_RECT{};
        // In a target 720 high, a rectangle from row 20 to 120 starts at GL row 600 and is 100
        // high. Reversed rectangles become empty, because glScissor rejects negative sizes with an
        // error and would keep the old box.
        glScissor(r.left, TargetHeight() - r.bottom, std::max<GLsizei>(0, r.right - r.left),
                  std::max<GLsizei>(0, r.bottom - r.top));
    }

    void ForgetTextureUnits()
    {
        // Zero can't mean unknown here: it stands for no texture in one array and for the default
        // sampler in the other, so BindTextures would skip those binds.
        std::fill(std::begin(unitTexture_), std::end(unitTexture_), kUnknownBinding);
        std::fill(std::begin(unitSampler_), std::end(unitSampler_), kUnknownBinding);
        texturesDirty_ = true;
    }

    // Binds the views and samplers the pixel shader reads to their units.
    void BindTextures()
    {
        for (const ShaderSampler& s : pixelShader_->translation.samplers) {
            // The texture register doubles as the unit number, so a register past the tracked
            // units has no place in the cache arrays and is skipped.
            if (s.texture >= kTextureUnits) continue;
            const GlShaderResourceView* view = views_[s.texture];
            const GlSamplerState* sampler = s.sampler < kSamplerSlots ? samplers_[s.sampler] : nullptr;
            // The texture's serial is compared, not the view's, so switching between two views of
            // one texture costs no bind.
            const std::uint64_t texture = view ? view->texture()->serial() : 0;
            if (unitTexture_[s.texture] != texture) {
                glActiveTexture(GL_TEXTURE0 + s.texture);
                glBindTexture(GL_TEXTURE_2D, view ? view->texture()->name() : 0);
                unitTexture_[s.texture] = texture;
            }
            const std::uint64_t samplerSerial = sampler ? sampler->serial() : 0;
            if (unitSampler_[s.texture] != samplerSerial) {
                // GL attaches samplers to texture units, so the sampler goes to the unit of the
                // texture it is paired with, whatever its own register. An empty slot gets the
                // default sampler rather than the texture's own parameters.
                glBindSampler(s.texture, sampler ? sampler->name() : DefaultSampler());
                unitSampler_[s.texture] = samplerSerial;
            }
        }
        texturesDirty_ = false;
    }

    // Direct3D's sampler for an empty slot: linear, clamped.
    GLuint DefaultSampler()
    {
        // Made on first need and kept until the destructor; 0 means not made yet.
        if (!defaultSampler_) {
            glGenSamplers(1, &defaultSampler_);
            glSamplerParameteri(defaultSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glSamplerParameteri(defaultSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
                glSamplerParameteri(defaultSampler_, wrap, GL_CLAMP_TO_EDGE);
        }
        return defaultSampler_;
    }

    void ApplyDepthState()
    {
        // Direct3D's default: depth test on, LESS, writes on.
        D3D11_DEPTH_STENCIL_DESC d{TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS};
        if (depthState_) d = depthState_->desc;
        if (d.DepthEnable)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        // GL writes no depth while the depth test is off, so the mask matters only together with
        // the enable above.
        glDepthMask(d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
        glDepthFunc(CompareFunction(d.DepthFunc));
    }

    void ApplyBlendState()
    {
        D3D11_RENDER_TARGET_BLEND_DESC b{
            FALSE,           D3D11_BLEND_ONE,  D3D11_BLEND_ZERO,   D3D11_BLEND_OP_ADD,
            D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
        // Only the first target's description is used, as one color target is all that can be
        // bound.
        if (blendState_) b = blendState_->desc.RenderTarget[0];
        if (b.BlendEnable) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(BlendFactor(b.SrcBlend), BlendFactor(b.DestBlend), BlendFactor(b.SrcBlendAlpha),
                                BlendFactor(b.DestBlendAlpha));
            glBlendEquationSeparate(BlendEquation(b.BlendOp), BlendEquation(b.BlendOpAlpha));
        } else {
            glDisable(GL_BLEND);
        }
        // The mask bits are red 1, green 2, blue 4 and alpha 8. A mask of 7 writes the color and
        // leaves the target's alpha alone, and colorMaskAll is then false.
        const BYTE m = b.RenderTargetWriteMask;
        core_->colorMaskAll = (m & 0x0F) == 0x0F;
        // Prepare calls this method whenever it finds the flag raised, so it is lowered here,
        // where GL and the bound state agree again.
        core_->blendDirty = false;
        glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                    m & 8 ? GL_TRUE : GL_FALSE);
    }

    void ApplyRasterizerState()
    {
        // Direct3D's defaults for a null state: solid fill, back faces culled, clockwise fronts,
        // no bias, depth clipping on and, as the members left out are zero, no scissor.
        D3D11_RASTERIZER_DESC r{D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE};
        if (rasterizerState_) r = rasterizerState_->desc;
        if (r.CullMode == D3D11_CULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(r.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
        }
        // Always set explicitly, because GL starts with counterclockwise fronts while Direct3D's
        // default is clockwise.
        glFrontFace(r.FrontCounterClockwise ? GL_CCW : GL_CW);
        glPolygonMode(GL_FRONT_AND_BACK, r.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
        // The two settings are opposites: with GL's depth clamp on, primitives are no longer
        // clipped at the near and far planes.
        if (r.DepthClipEnable)
            glDisable(GL_DEPTH_CLAMP);
        else
            glEnable(GL_DEPTH_CLAMP);
        if (r.DepthBias != 0 || r.SlopeScaledDepthBias != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(r.SlopeScaledDepthBias, static_cast<GLfloat>(r.DepthBias));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        // Direct3D makes the scissor switch part of the rasterizer state, so a new state may turn
        // the test on or off.
        ApplyScissor();
    }

    GLuint LinkProgram()
    {
        // One program is kept for each pair of vertex and pixel shader, so going back to an
        // earlier pair costs a map lookup instead of a link.
        const std::pair<std::uint64_t, std::uint64_t> key{vertexShader_->serial(), pixelShader_->serial()};
        if (auto found = programs_.find(key); found != programs_.end()) return found->second;
        GLuint program = glCreateProgram();
        glAttachShader(program, vertexShader_->shader);
        glAttachShader(program, pixelShader_->shader);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        // The log goes to stderr and the program becomes 0. Prepare then returns false for this
        // pair, so its draws are skipped without an error to the caller.
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "GL program link failed: %s\n", log);
            glDeleteProgram(program);
            program = 0;
        } else {
            for (const auto* blocks : {&vertexShader_->translation.blocks, &pixelShader_->translation.blocks}) {
                for (const ShaderBlock& block : *blocks) {
                    const GLuint index = glGetUniformBlockIndex(program, block.name.c_str());
                    // Each block is tied to the binding number its translation chose, which is the
                    // slot Prepare binds the constant buffer to. A block the linker dropped as
                    // unused has no index and is passed over.
                    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, block.binding);
                }
            }
            // Each sampler reads the unit of its texture register; the program is used next anyway.
            glUseProgram(program);
            // glUniform1i writes to the program in use, hence the glUseProgram before this loop.
            // The values stay with the program, so they are set only once, at link time.
            for (const ShaderSampler& s : pixelShader_->translation.samplers) {
                const GLint location = glGetUniformLocation(program, s.name.c_str());
                if (location >= 0) glUniform1i(location, static_cast<GLint>(s.texture));
            }
        }
        programs_[key] = program; // a failed link is not retried every draw
        return program;
    }

    // Binds what changed since the last draw; false when nothing can be drawn.
    bool Prepare()
    {
        // The state checks come first, so an incomplete pipeline costs no GL work. The dirty flags
        // stay raised for the next draw that can go ahead.
        if (mode_ == kNoMode || !vertexShader_ || !pixelShader_ || !layout_ || !core_->Use()) return false;
        // ApplyFixedState already includes the blend state, so blendDirty needs a look only in the
        // other case.
        if (forgotten_) {
            ApplyFixedState();
            forgotten_ = false;
        } else if (core_->blendDirty) {
            ApplyBlendState();
        }
        if (programDirty_) {
            program_ = LinkProgram();
            glUseProgram(program_);
            programDirty_ = false;
            // Another pixel shader may read other registers, whose units BindTextures has not
            // brought up to date.
            texturesDirty_ = true;
        }
        if (!program_) return false;
        if (texturesDirty_) BindTextures();
        // Vertices are reached through the base vertex while the contents stay a whole number of
        // vertices past where the attributes point; otherwise the attributes are pointed again.
        vertexBase_ = 0;
        if (vertexBuffer_) {
            // The byte in the GL buffer where vertex 0 of the current region lies: the ring's
            // offset plus the caller's.
            const std::uint64_t start = std::uint64_t{vertexBuffer_->offset()} + vertexOffset_;
            // With attributes pointing at byte 0 and stride 20, a region at byte 400 is reached
            // with base vertex 20. A region at 410 is not a whole number of vertices away, and one
            // before attributeBase_ (after the ring has wrapped) would need a negative base; both
            // have the attributes pointed again. The limit of 1 << 30 keeps the quotient within a
            // GLint.
            const bool reachable =
                core_->baseVertexDraws && !vertexInputDirty_ && attributeStorage_ == vertexBuffer_->storage() &&
                attributeName_ == vertexBuffer_->name() && start >= attributeBase_ && stride_ > 0 &&
                (start - attributeBase_) % stride_ == 0 && (start - attributeBase_) / stride_ < (1u << 30);
            if (reachable) {
                vertexBase_ = static_cast<GLint>((start - attributeBase_) / stride_);
            } else {
                vertexInputDirty_ = true;
                // The attributes will point straight at this region, so vertexBase_ stays 0 for
                // this draw and later regions are measured from here.
                attributeBase_ = start;
                attributeStorage_ = vertexBuffer_->storage();
                attributeName_ = vertexBuffer_->name();
            }
        }
        if (vertexInputDirty_) {
            GLuint enabled = 0;
            if (vertexBuffer_) {
                // glVertexAttribPointer records the buffer bound at the time of the call, so this
                // bind has to come before the loop.
                glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_->name());
                for (const Attribute& a : layout_->attributes) {
                    // enabledAttributes_ has 32 bits, and shifting by 32 or more would be
                    // undefined.
                    if (a.location >= 32) continue;
                    glEnableVertexAttribArray(a.location);
                    glVertexAttribPointer(a.location, a.components, a.type, a.normalized, static_cast<GLsizei>(stride_),
                                          reinterpret_cast<const void*>(attributeBase_ + a.offset));
                    enabled |= 1u << a.location;
                }
            }
            // Switches off what the previous layout used and this one doesn't. If the old mask is
            // 0b111 and the new one 0b011, only location 2 is disabled. With no vertex buffer
            // bound, all of the old ones go.
            for (GLuint location = 0; location < 32; ++location)
                if ((enabledAttributes_ & ~enabled) & (1u << location)) glDisableVertexAttribArray(location);
            enabledAttributes_ = enabled;
            vertexInputDirty_ = false;
        }
        for (UINT slot = 0; slot < kConstantSlots; ++slot) {
            GlBuffer* buffer = constants_[slot];
            if (!buffer) {
                // An empty slot is unbound once; after that its bit is clear and later draws skip
                // the call.
                if (constantsDirty_ & (1u << slot)) glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
                constantsDirty_ &= ~(1u << slot);
                continue;
            }
            // Recorded on every draw, even when the binding below is unchanged. Discard moves past
            // used bytes only, so without this the next Map could write over constants this draw
            // still has to read.
            buffer->Used(buffer->desc().ByteWidth);
            BoundRange& bound = boundConstants_[slot];
            // A slot is skipped only if nothing was set since the last draw and the buffer has not
            // moved. A Map changes the offset, and a ring that grew changes the storage and the
            // name.
            if (!(constantsDirty_ & (1u << slot)) && bound.storage == buffer->storage() &&
                bound.name == buffer->name() && bound.offset == buffer->offset())
                continue;
            // A ring holds many versions of the contents, so just the current region is bound. GL
            // wants this offset aligned, which MakeRing sees to by choosing the uniform alignment
            // for constant buffers.
            if (buffer->ring())
                glBindBufferRange(GL_UNIFORM_BUFFER, slot, buffer->name(), buffer->offset(), buffer->desc().ByteWidth);
            else
                glBindBufferBase(GL_UNIFORM_BUFFER, slot, buffer->name());
            bound = {buffer->storage(), buffer->name(), buffer->offset()};
            constantsDirty_ &= ~(1u << slot);
        }
        return true;
    }

    // Where a constant slot's buffer was when it was last bound. Prepare compares it with the
    // buffer's present place to find out whether a Map has moved it.
    struct BoundRange {
        std::uint64_t storage = 0;
        GLuint name = 0;
        UINT offset = 0;
    };

    GlRenderTargetView* renderTarget_ = nullptr;
    GlDepthStencilView* depthView_ = nullptr;
    GlDepthStencilState* depthState_ = nullptr;
    GlBlendState* blendState_ = nullptr;
    GlRasterizerState* rasterizerState_ = nullptr;
    D3D11_VIEWPORT viewport_{};
    UINT viewportCount_ = 0;
    D3D11_RECT scissors_[kScissorSlots] = {};
    UINT scissorCount_ = 0;
    FLOAT blendFactor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UINT sampleMask_ = 0xFFFFFFFFu;
    UINT stencilRef_ = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    DXGI_FORMAT indexFormat_ = DXGI_FORMAT_UNKNOWN;
    GlShaderResourceView* views_[kResourceSlots] = {};
    GlSamplerState* samplers_[kSamplerSlots] = {};
    std::uint64_t unitTexture_[kTextureUnits] = {}; // serial of the texture on each unit, 0: none
    std::uint64_t unitSampler_[kTextureUnits] = {}; // serial of its sampler, 0: the default one
    bool texturesDirty_ = true;
    GLuint defaultSampler_ = 0;
    GlBuffer* vertexBuffer_ = nullptr;
    UINT stride_ = 0;
    UINT vertexOffset_ = 0;
    GlBuffer* indexBuffer_ = nullptr;
    GLenum indexType_ = GL_UNSIGNED_INT;
    UINT indexOffset_ = 0;
    GlInputLayout* layout_ = nullptr;
    GlVertexShader* vertexShader_ = nullptr;
    GlPixelShader* pixelShader_ = nullptr;
    GlBuffer* constants_[kConstantSlots] = {};
    GLenum mode_ = kNoMode;
    GLuint program_ = 0;
    // One bit per attribute location that is enabled in the vertex array.
    GLuint enabledAttributes_ = 0;
    bool programDirty_ = true;
    bool vertexInputDirty_ = true;
    bool forgotten_ = false;
    std::uint64_t attributeBase_ = 0; // byte offset the attributes point at
    std::uint64_t attributeStorage_ = 0;
    GLuint attributeName_ = 0;
    GLint vertexBase_ = 0; // added to every draw's first or base vertex
    std::uint64_t boundIndexStorage_ = 0;
    GLuint boundIndexName_ = 0;
    BoundRange boundConstants_[kConstantSlots] = {};
    std::uint32_t constantsDirty_ = 0;
    // Linked programs by the serials of vertex and pixel shader, 0 for a failed link. Entries stay
    // until the destructor, as do those of framebuffers_.
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> programs_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> framebuffers_;
};

} // namespace

ID3D11DeviceContext* NewContext(Core core)
{
    return new GlContext(std::move(core));
}

} // namespace d3d11_gl

using d3d11_gl::GlContext;

void ForgetGlState(ID3D11DeviceContext* context)
{
    // A null context, or one of another class, gives null from the cast, and the call then does
    // nothing.
    if (auto* glContext = dynamic_cast<GlContext*>(context)) glContext->Forget();
}
