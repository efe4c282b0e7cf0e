// The device and context calls the graphics fakes have no use for: setters that keep nothing,
// getters that hand out nothing, creators that refuse. Fakes derive from these and override what
// they record.
#pragma once

#include "platform/d3d11.h"

namespace quiet_d3d {

// An interface whose methods the fakes need not all write: the stand-in's give every method a
// body; for the real ones (Windows) quiet_d3d_windows.h writes them.
template <class Interface> struct Quiet : Interface {
};

} // namespace quiet_d3d

#if defined(_WIN32)
#include "quiet_d3d_windows.h"
#endif

namespace quiet_d3d {

// A context that reads back as one with nothing bound. It holds no state, so a value given to a
// setter is dropped and its getter can't return it; a fake that needs the round trip must override
// both. The getters are written out here because on Windows the base bodies leave their outputs
// unwritten.
struct QuietContext : Quiet<ID3D11DeviceContext> {
    void RSSetScissorRects(UINT, const D3D11_RECT*) override {}
    void PSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*) override {}
    void PSSetSamplers(UINT, UINT, ID3D11SamplerState* const*) override {}
    void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) override
    {
        if (state) *state = nullptr;
        if (stencilRef) *stencilRef = 0;
    }
    // Hands back the Direct3D 11 defaults for a context without a blend state: factor 1,1,1,1 and
    // a mask with all 32 sample bits set. Code that saves and restores these puts back default
    // blending, not a mask of 0 that would drop the samples.
    void OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) override
    {
        if (state) *state = nullptr;
        if (blendFactor)
            for (int i = 0; i < 4; ++i) blendFactor[i] = 1.0f;
        if (sampleMask) *sampleMask = 0xFFFFFFFFu;
    }
    void RSGetState(ID3D11RasterizerState** state) override
    {
        if (state) *state = nullptr;
    }
    // A capacity passed in, say 16, comes back as 0, so a caller that loops over the count never
    // reads the viewport array, which stays unwritten.
    void RSGetViewports(UINT* count, D3D11_VIEWPORT*) override
    {
        if (count) *count = 0;
    }
    void RSGetScissorRects(UINT* count, D3D11_RECT*) override
    {
        if (count) *count = 0;
    }
    // Each of the three arrays may be null by itself. The start slot is ignored: with count 2,
    // indices 0 and 1 are written whichever slot was asked for.
    void IAGetVertexBuffers(UINT, UINT count, ID3D11Buffer** buffers, UINT* strides, UINT* offsets) override
    {
        for (UINT i = 0; i < count; ++i) {
            if (buffers) buffers[i] = nullptr;
            if (strides) strides[i] = 0;
            if (offsets) offsets[i] = 0;
        }
    }
    void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) override
    {
        if (buffer) *buffer = nullptr;
        if (format) *format = DXGI_FORMAT_UNKNOWN;
        if (offset) *offset = 0;
    }
    void IAGetInputLayout(ID3D11InputLayout** layout) override
    {
        if (layout) *layout = nullptr;
    }
    void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override
    {
        if (topology) *topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    }
    void VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance**, UINT* count) override
    {
        if (shader) *shader = nullptr;
        if (count) *count = 0;
    }
    void PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance**, UINT* count) override
    {
        if (shader) *shader = nullptr;
        if (count) *count = 0;
    }
    void VSGetConstantBuffers(UINT, UINT count, ID3D11Buffer** buffers) override { Empty(count, buffers); }
    void PSGetConstantBuffers(UINT, UINT count, ID3D11Buffer** buffers) override { Empty(count, buffers); }
    void PSGetShaderResources(UINT, UINT count, ID3D11ShaderResourceView** views) override { Empty(count, views); }
    void PSGetSamplers(UINT, UINT count, ID3D11SamplerState** samplers) override { Empty(count, samplers); }
    void UpdateSubresource(ID3D11Resource*, UINT, const D3D11_BOX*, const void*, UINT, UINT) override {}

  private:
    // The null test sits in the loop condition, so a null array or a count of 0 writes nothing;
    // count 3 clears out[0] to out[2].
    template <class T> static void Empty(UINT count, T** out)
    {
        for (UINT i = 0; out && i < count; ++i) out[i] = nullptr;
    }
};

struct QuietDevice : Quiet<ID3D11Device> {
    HRESULT CreateShaderResourceView(ID3D11Resource*, const D3D11_SHADER_RESOURCE_VIEW_DESC*,
                                     ID3D11ShaderResourceView**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC*, ID3D11SamplerState**) override { return E_NOTIMPL; }
#if !defined(_WIN32) // the stand-in's shape (the real one is quiet already)
    // The description is a const void* here; in the real interface it is a typed pointer, so this
    // signature would override nothing there.
    HRESULT CreateRenderTargetView(ID3D11Resource*, const void*, ID3D11RenderTargetView**) override
    {
        return E_NOTIMPL;
    }
#endif
    void GetImmediateContext(ID3D11DeviceContext** context) override
    {
        if (context) *context = nullptr;
    }
};

} // namespace quiet_d3d
