// The real Direct3D 11 interfaces with every method quiet (getters hand out nothing, creators
// refuse), so that the graphics fakes can override only what they record, as they do against the
// Linux stand-in's interfaces. Made from mingw-w64's d3d11.h (one override per pure method).
#pragma once

#include "platform/d3d11.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace quiet_d3d {

// Gives concrete, stateless bodies to the Direct3D 11 interfaces the graphics fakes derive from,
// as explicit specializations of the Quiet template. The bodies follow one pattern: void methods
// do nothing, calls that return an HRESULT fail, and plain value getters return zero, while AddRef
// and Release return a fixed 1. Quiet's primary template must be declared before this point, and
// each specialization must be seen before the first use of that Quiet type, which is why
// quiet_d3d.h includes these between the template and QuietContext. A pure method left without a
// body would keep its type, and the fakes derived from it, abstract.
template <> struct Quiet<ID3D11Buffer> : ID3D11Buffer {
    // The requested id is not looked at, so even a request for IUnknown or for the buffer
    // interface itself is refused. The output is nulled first because COM callers may rely on a
    // null pointer after a failed query.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    // There is no counter behind this; the 1 is a constant, so the returned number can't be used
    // to check how many references are held.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Never reaches 0 and never deletes the object, so a fake may live on the stack or as a member
    // of a test. Whoever created it must end its lifetime, and must keep it alive for as long as
    // code under test holds a pointer to it.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Leaves *ppDevice as the caller set it. A fake whose user asks a buffer for its device has to
    // override this and supply one.
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    // The failure comes without a size in *pDataSize, so the usual two-step read, size first and
    // data second, stops at the first step.
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    // No reference is taken on pData, because nothing is stored; the caller's own reference count
    // stays as it was.
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    // The dimension is not written, not even as a buffer. Code that branches on the resource kind
    // needs a fake that overrides this.
    void STDMETHODCALLTYPE GetType(D3D11_RESOURCE_DIMENSION* pResourceDimension) override {}
    void STDMETHODCALLTYPE SetEvictionPriority(UINT EvictionPriority) override {}
    // The braces value-initialize the result, which for a UINT is 0. A priority given to
    // SetEvictionPriority is not remembered, so the two don't round-trip.
    UINT STDMETHODCALLTYPE GetEvictionPriority() override { return {}; }
    // The description is left unfilled. A fake buffer that is asked for its ByteWidth or usage
    // must keep the description it was created with and return it here.
    void STDMETHODCALLTYPE GetDesc(D3D11_BUFFER_DESC* pDesc) override {}
};

// Direct3D 11 adds no methods of its own to a vertex shader, so the bodies cover IUnknown and
// ID3D11DeviceChild and nothing else. Such an object serves as an identity: a test can compare its
// address with the pointer that a recording context was given.
template <> struct Quiet<ID3D11VertexShader> : ID3D11VertexShader {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // As the count never drops to 0, a smart pointer that releases this shader does not destroy
    // it.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        // Nothing is copied from pData, so debug names and similar tags attached by the code under
        // test are dropped, and the caller is told so by the failing result.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
};

// Same reach as the vertex shader, yet a type of its own: the interfaces are unrelated below
// ID3D11DeviceChild, so the compiler still catches a vertex shader handed to a pixel shader slot.
template <> struct Quiet<ID3D11PixelShader> : ID3D11PixelShader {
    // Shaders can't be turned into one another or into their base through this call; a test that
    // needs the base pointer gets it by the implicit C++ conversion instead.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
};

// An input layout also has no methods beyond those of a device child, and the interface offers no
// way to read its elements back. A fake that must know them has to keep them from the
// CreateInputLayout call.
template <> struct Quiet<ID3D11InputLayout> : ID3D11InputLayout {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        // Refusing here also means that the layout never owns another COM object, so there is
        // nothing to let go when it is destroyed.
        return E_NOTIMPL;
    }
};

// Unlike the shaders, a state object can be asked for its description, so this type has one more
// method to silence after the device child ones.
template <> struct Quiet<ID3D11DepthStencilState> : ID3D11DepthStencilState {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    // The caller's structure keeps its former contents. A test that checks depth or stencil
    // settings through the state object must override this with the description it recorded.
    void STDMETHODCALLTYPE GetDesc(D3D11_DEPTH_STENCIL_DESC* pDesc) override {}
};

// A render target view adds two levels to the device child: GetResource from ID3D11View and its
// own GetDesc. Both must have bodies before a fake view can be created.
template <> struct Quiet<ID3D11RenderTargetView> : ID3D11RenderTargetView {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    // The real call adds a reference to the resource it returns, which the caller then releases.
    // An override that hands out a fake resource can skip the count if that resource also has a
    // Release that does nothing.
    void STDMETHODCALLTYPE GetResource(ID3D11Resource** ppResource) override {}
    // Format and view dimension stay as the caller left them, so a size or format worked out from
    // this view needs an override.
    void STDMETHODCALLTYPE GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* pDesc) override {}
};

// Kept apart from the render target view because the two interfaces are siblings under ID3D11View
// and their GetDesc methods take different structures; one body could not override both.
template <> struct Quiet<ID3D11DepthStencilView> : ID3D11DepthStencilView {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE GetResource(ID3D11Resource** ppResource) override {}
    // A fake for code that looks at the view's format or read-only flags must fill this structure
    // itself.
    void STDMETHODCALLTYPE GetDesc(D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc) override {}
};

// The largest of the set, since a context must answer for all the pipeline stages. QuietContext
// derives from it and replaces the getters that are expected to report an empty pipeline; the
// methods it doesn't replace keep the bodies below. The order of the overrides here is free, as
// the table of virtual functions is laid out by the interface.
template <> struct Quiet<ID3D11DeviceContext> : ID3D11DeviceContext {
    // A caller that probes for a newer context interface, such as ID3D11DeviceContext1, gets a
    // refusal and a null pointer, and so takes its path for plain Direct3D 11.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The context knows no device. Code that reaches the device through the context needs an
    // override that returns the matching fake.
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override {}
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    // The array is not read, so no reference is taken on the buffers and their contents don't
    // matter. A real context holds a reference while a buffer is bound; here binding doesn't
    // prolong a lifetime.
    void STDMETHODCALLTYPE VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE PSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    // The shader pointer is dropped, so PSGetShader can't return it later. A fake that tests save
    // and restore must record it here and override the getter as well.
    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* pPixelShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE PSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* pVertexShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
    }
    // No geometry is touched and no state is checked: a draw without shaders or buffers passes
    // silently. Tests see draws only through a fake that overrides this and notes the counts.
    void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) override {}
    void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override {}
    // Fails before pMappedResource is written, so the caller must test the HRESULT before it uses
    // pData or RowPitch. A fake for code that uploads through Map has to override it with memory
    // of its own and return a success code.
    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags,
                                  D3D11_MAPPED_SUBRESOURCE* pMappedResource) override
    {
        return E_NOTIMPL;
    }
    // Does nothing for any resource, mapped or not. A fake that overrides Map to capture written
    // bytes would normally read them here, when the caller has finished writing.
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) override {}
    void STDMETHODCALLTYPE PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* pInputLayout) override {}
    // Strides and offsets are arrays that run parallel to the buffers. A recording override must
    // copy the values during the call, since the caller's arrays may be locals that are gone
    // afterwards.
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers,
                                              const UINT* pStrides, const UINT* pOffsets) override
    {
    }
    // Format tells a real context whether indices are 16 or 32 bits wide; as nothing is kept, the
    // draws here don't depend on it.
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) override {}
    // The instanced draws are separate virtual methods and don't forward to DrawIndexed or Draw. A
    // fake that counts draws must override each form that the code under test may call.
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation,
                                                INT BaseVertexLocation, UINT StartInstanceLocation) override
    {
    }
    void STDMETHODCALLTYPE DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation,
                                         UINT StartInstanceLocation) override
    {
    }
    // The geometry stage is silenced like the others, so code that unbinds it before drawing, with
    // a null shader, can run against a fake that knows nothing of it.
    void STDMETHODCALLTYPE GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* pShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
    }
    // The topology is not kept; QuietContext answers the matching getter with the undefined
    // topology whatever was set here.
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) override {}
    void STDMETHODCALLTYPE VSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE VSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    // Begin and End record no query, so a pair that is out of order or has no partner goes
    // unnoticed.
    void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* pAsync) override {}
    void STDMETHODCALLTYPE End(ID3D11Asynchronous* pAsync) override {}
    // The result is a failure, not the S_FALSE that a real context uses for data that isn't ready.
    // A loop that polls only while it sees S_FALSE therefore ends at the first call, and pData
    // holds no result.
    HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* pAsync, void* pData, UINT DataSize,
                                      UINT GetDataFlags) override
    {
        return E_NOTIMPL;
    }
    // The predicate has no effect on the draws that follow, which do nothing in either case.
    void STDMETHODCALLTYPE SetPredication(ID3D11Predicate* pPredicate, WINBOOL PredicateValue) override {}
    void STDMETHODCALLTYPE GSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE GSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    // A real context unbinds a target that is still bound elsewhere as an input; no such conflict
    // is resolved here. A test of that order has to record both this call and the shader resource
    // calls.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews,
                                              ID3D11DepthStencilView* pDepthStencilView) override
    {
    }
    // This doesn't pass its targets on to OMSetRenderTargets, so a fake that records targets sees
    // nothing from this combined form unless it overrides it too.
    void STDMETHODCALLTYPE OMSetRenderTargetsAndUnorderedAccessViews(
        UINT NumRTVs, ID3D11RenderTargetView* const* ppRenderTargetViews, ID3D11DepthStencilView* pDepthStencilView,
        UINT UAVStartSlot, UINT NumUAVs, ID3D11UnorderedAccessView* const* ppUnorderedAccessViews,
        const UINT* pUAVInitialCounts) override
    {
    }
    // BlendFactor is declared as an array but arrives as a pointer, and Direct3D allows it to be
    // null. An override that copies the four floats must check it first.
    void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4],
                                           UINT SampleMask) override
    {
    }
    // The stencil reference travels beside the state object, not in it, so an override that
    // records the binding has to keep both values.
    void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState, UINT StencilRef) override
    {
    }
    void STDMETHODCALLTYPE SOSetTargets(UINT NumBuffers, ID3D11Buffer* const* ppSOTargets,
                                        const UINT* pOffsets) override
    {
    }
    void STDMETHODCALLTYPE DrawAuto() override {}
    // The argument buffer is not opened, so the counts it would supply on the GPU are unknown to a
    // fake that records this call.
    void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* pBufferForArgs,
                                                        UINT AlignedByteOffsetForArgs) override
    {
    }
    void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) override
    {
    }
    // No compute work is started, so resources that a shader would have filled keep the contents
    // they had.
    void STDMETHODCALLTYPE Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) override {}
    void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) override {}
    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* pRasterizerState) override {}
    // NumViewports may be 0, with a null array, to clear the viewports. An override that copies
    // them must take that case into account.
    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) override {}
    // Only the rectangles are dropped; whether clipping is on belongs to the rasterizer state,
    // which RSSetState drops as well.
    void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D11_RECT* pRects) override {}
    // Nothing is copied and no bounds are checked. A null source box stands for the whole
    // subresource in Direct3D, a case that a recording override has to tell apart from an empty
    // box.
    void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* pDstResource, UINT DstSubresource, UINT DstX,
                                                 UINT DstY, UINT DstZ, ID3D11Resource* pSrcResource,
                                                 UINT SrcSubresource, const D3D11_BOX* pSrcBox) override
    {
    }
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) override {}
    // The source bytes are never read, so the pointer and the pitches have no effect. An override
    // that keeps the upload must copy it before returning, because the caller may free its memory
    // straight after the call, and must step by SrcRowPitch from row to row.
    void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource,
                                             const D3D11_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch,
                                             UINT SrcDepthPitch) override
    {
    }
    void STDMETHODCALLTYPE CopyStructureCount(ID3D11Buffer* pDstBuffer, UINT DstAlignedByteOffset,
                                              ID3D11UnorderedAccessView* pSrcView) override
    {
    }
    // Clears leave no trace, and a null view is accepted. The colour arrives as a pointer to four
    // floats that need only live for the length of the call.
    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                                 const FLOAT ColorRGBA[4]) override
    {
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* pUnorderedAccessView,
                                                        const UINT Values[4]) override
    {
    }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* pUnorderedAccessView,
                                                         const FLOAT Values[4]) override
    {
    }
    // ClearFlags chooses between depth, stencil or both, so an override that records the clear
    // needs the flags to know which of the two values counts.
    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView, UINT ClearFlags,
                                                 FLOAT Depth, UINT8 Stencil) override
    {
    }
    // The lower mip levels are not made. Code under test gets no error, as the interface has no
    // way to report one here.
    void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* pShaderResourceView) override {}
    void STDMETHODCALLTYPE SetResourceMinLOD(ID3D11Resource* pResource, FLOAT MinLOD) override {}
    // Returns 0.0f, the Direct3D default that lets the most detailed mip be used, whatever
    // SetResourceMinLOD was given before.
    FLOAT STDMETHODCALLTYPE GetResourceMinLOD(ID3D11Resource* pResource) override { return {}; }
    // Source and destination formats and sample counts are not compared, so a mismatch that a real
    // device would reject passes here.
    void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* pDstResource, UINT DstSubresource,
                                              ID3D11Resource* pSrcResource, UINT SrcSubresource,
                                              DXGI_FORMAT Format) override
    {
    }
    // The commands in the list are not replayed, and the context's state is unaffected whichever
    // value RestoreContextState has.
    void STDMETHODCALLTYPE ExecuteCommandList(ID3D11CommandList* pCommandList, WINBOOL RestoreContextState) override {}
    // The hull, domain and compute stages repeat the set of setters that the vertex and pixel
    // stages have. Each is its own virtual method, so an override for one stage sees no traffic
    // from another.
    void STDMETHODCALLTYPE HSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* pHullShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE HSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    void STDMETHODCALLTYPE HSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE DSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* pDomainShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE DSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    void STDMETHODCALLTYPE DSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE CSSetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView* const* ppShaderResourceViews) override
    {
    }
    // pUAVInitialCounts may be null in Direct3D, and an entry of -1 keeps the current hidden
    // counter. No counters exist here, so neither case makes a difference.
    void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs,
                                                     ID3D11UnorderedAccessView* const* ppUnorderedAccessViews,
                                                     const UINT* pUAVInitialCounts) override
    {
    }
    void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* pComputeShader,
                                       ID3D11ClassInstance* const* ppClassInstances, UINT NumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE CSSetSamplers(UINT StartSlot, UINT NumSamplers,
                                         ID3D11SamplerState* const* ppSamplers) override
    {
    }
    void STDMETHODCALLTYPE CSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
    }
    // The output slots are left as they were. QuietContext replaces this body with one that nulls
    // NumBuffers entries, so that code which saves bindings and later releases them finds null
    // pointers.
    void STDMETHODCALLTYPE VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE PSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    // Neither the shader nor the instance count is written. A type that derives from this one
    // directly, and not from QuietContext, must give its own answer if the code under test reads
    // either.
    void STDMETHODCALLTYPE PSGetShader(ID3D11PixelShader** ppPixelShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE PSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    void STDMETHODCALLTYPE VSGetShader(ID3D11VertexShader** ppVertexShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** ppInputLayout) override {}
    // Any of the three arrays can be null in a real call, for a caller that wants just some of the
    // values; with no writes that needs no check here, but an override does need one for each.
    void STDMETHODCALLTYPE IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppVertexBuffers,
                                              UINT* pStrides, UINT* pOffsets) override
    {
    }
    void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) override {}
    void STDMETHODCALLTYPE GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    // QuietContext covers the vertex and pixel getters but not this one, so a fake for code that
    // saves the geometry stage has to override it itself.
    void STDMETHODCALLTYPE GSGetShader(ID3D11GeometryShader** ppGeometryShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    // The caller's variable keeps its value here; through QuietContext it becomes the undefined
    // topology instead.
    void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) override {}
    void STDMETHODCALLTYPE VSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE VSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    void STDMETHODCALLTYPE GetPredication(ID3D11Predicate** ppPredicate, WINBOOL* pPredicateValue) override {}
    void STDMETHODCALLTYPE GSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE GSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    // QuietContext has no override for this getter, so these outputs stay untouched for it as
    // well. A fake for code that saves and restores targets must fill the view array and the depth
    // view, either of which may be null.
    void STDMETHODCALLTYPE OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppRenderTargetViews,
                                              ID3D11DepthStencilView** ppDepthStencilView) override
    {
    }
    void STDMETHODCALLTYPE OMGetRenderTargetsAndUnorderedAccessViews(
        UINT NumRTVs, ID3D11RenderTargetView** ppRenderTargetViews, ID3D11DepthStencilView** ppDepthStencilView,
        UINT UAVStartSlot, UINT NumUAVs, ID3D11UnorderedAccessView** ppUnorderedAccessViews) override
    {
    }
    // The factor and the mask are outputs next to the state, and none of the three is written
    // here; QuietContext supplies the defaults.
    void STDMETHODCALLTYPE OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4],
                                           UINT* pSampleMask) override
    {
    }
    void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState,
                                                  UINT* pStencilRef) override
    {
    }
    void STDMETHODCALLTYPE SOGetTargets(UINT NumBuffers, ID3D11Buffer** ppSOTargets) override {}
    void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** ppRasterizerState) override {}
    // In Direct3D the count is both input, as the capacity of the array, and output. Here it keeps
    // the capacity, while QuietContext sets it to 0.
    void STDMETHODCALLTYPE RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) override {}
    void STDMETHODCALLTYPE RSGetScissorRects(UINT* pNumRects, D3D11_RECT* pRects) override {}
    // The getters for the hull, domain and compute stages stay empty in QuietContext too. Code
    // that reads those stages back needs a fake that answers for them.
    void STDMETHODCALLTYPE HSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE HSGetShader(ID3D11HullShader** ppHullShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE HSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    void STDMETHODCALLTYPE HSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE DSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE DSGetShader(ID3D11DomainShader** ppDomainShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE DSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    void STDMETHODCALLTYPE DSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    void STDMETHODCALLTYPE CSGetShaderResources(UINT StartSlot, UINT NumViews,
                                                ID3D11ShaderResourceView** ppShaderResourceViews) override
    {
    }
    void STDMETHODCALLTYPE CSGetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs,
                                                     ID3D11UnorderedAccessView** ppUnorderedAccessViews) override
    {
    }
    void STDMETHODCALLTYPE CSGetShader(ID3D11ComputeShader** ppComputeShader, ID3D11ClassInstance** ppClassInstances,
                                       UINT* pNumClassInstances) override
    {
    }
    void STDMETHODCALLTYPE CSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override {}
    void STDMETHODCALLTYPE CSGetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer** ppConstantBuffers) override
    {
    }
    // There are no bindings to reset. A fake that records state in its own fields must override
    // this and clear them, or its record would outlive the call.
    void STDMETHODCALLTYPE ClearState() override {}
    // No commands are queued, so there is nothing to send on.
    void STDMETHODCALLTYPE Flush() override {}
    // The zero value of this enum is D3D11_DEVICE_CONTEXT_IMMEDIATE, so the context presents
    // itself as an immediate one.
    D3D11_DEVICE_CONTEXT_TYPE STDMETHODCALLTYPE GetType() override { return {}; }
    UINT STDMETHODCALLTYPE GetContextFlags() override { return {}; }
    // Failure suits the type reported by GetType: an immediate context can't record a command
    // list. The output pointer is not written, so callers must go by the result.
    HRESULT STDMETHODCALLTYPE FinishCommandList(WINBOOL RestoreDeferredContextState,
                                                ID3D11CommandList** ppCommandList) override
    {
        return E_NOTIMPL;
    }
};

// A device on which each creation fails. Code under test that meets it takes its error path,
// unless a fake overrides the creators it needs and returns its own objects. Device inherits
// straight from IUnknown, not from the device child, so the private data methods are declared
// again for it and there is no GetDevice.
template <> struct Quiet<ID3D11Device> : ID3D11Device {
    // Asking for IDXGIDevice is the usual way from a device to its adapter and factory; that route
    // ends here with a null pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // E_NOTIMPL is a failing HRESULT, so both FAILED and a comparison with S_OK detect it.
    // ppBuffer is not written: a caller that ignores the result would go on with the pointer value
    // it had before.
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData,
                                           ID3D11Buffer** ppBuffer) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* pDesc,
                                              const D3D11_SUBRESOURCE_DATA* pInitialData,
                                              ID3D11Texture1D** ppTexture1D) override
    {
        return E_NOTIMPL;
    }
    // Direct3D lets a null output pointer request a check of the arguments alone, answered by
    // S_FALSE. This body makes no such distinction and fails in that case too.
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                              const D3D11_SUBRESOURCE_DATA* pInitialData,
                                              ID3D11Texture2D** ppTexture2D) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* pDesc,
                                              const D3D11_SUBRESOURCE_DATA* pInitialData,
                                              ID3D11Texture3D** ppTexture3D) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* pResource,
                                                       const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                       ID3D11ShaderResourceView** ppSRView) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* pResource,
                                                        const D3D11_UNORDERED_ACCESS_VIEW_DESC* pDesc,
                                                        ID3D11UnorderedAccessView** ppUAView) override
    {
        return E_NOTIMPL;
    }
    // Takes the typed description of the real interface. QuietDevice leaves its own version out on
    // Windows and inherits this one, which refuses in the same way.
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* pResource,
                                                     const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                                     ID3D11RenderTargetView** ppRTView) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* pResource,
                                                     const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                     ID3D11DepthStencilView** ppDepthStencilView) override
    {
        return E_NOTIMPL;
    }
    // The elements are not matched against the shader's input signature, so a faulty layout and a
    // correct one fail alike. A test of the layout must record the descriptions in an override.
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                                const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                                ID3D11InputLayout** ppInputLayout) override
    {
        return E_NOTIMPL;
    }
    // The bytecode is not parsed and its length is not checked, so a test can't tell from this
    // result whether a shader was valid.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 ID3D11ClassLinkage* pClassLinkage,
                                                 ID3D11VertexShader** ppVertexShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                   ID3D11ClassLinkage* pClassLinkage,
                                                   ID3D11GeometryShader** ppGeometryShader) override
    {
        return E_NOTIMPL;
    }
    // The stream output form doesn't go through CreateGeometryShader; a fake that accepts geometry
    // shaders has to override each of the two.
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                                   const D3D11_SO_DECLARATION_ENTRY* pSODeclaration,
                                                                   UINT NumEntries, const UINT* pBufferStrides,
                                                                   UINT NumStrides, UINT RasterizedStream,
                                                                   ID3D11ClassLinkage* pClassLinkage,
                                                                   ID3D11GeometryShader** ppGeometryShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                ID3D11ClassLinkage* pClassLinkage,
                                                ID3D11PixelShader** ppPixelShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateHullShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                               ID3D11ClassLinkage* pClassLinkage,
                                               ID3D11HullShader** ppHullShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 ID3D11ClassLinkage* pClassLinkage,
                                                 ID3D11DomainShader** ppDomainShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                  ID3D11ClassLinkage* pClassLinkage,
                                                  ID3D11ComputeShader** ppComputeShader) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateClassLinkage(ID3D11ClassLinkage** ppLinkage) override { return E_NOTIMPL; }
    // Real devices return the same object for equal descriptions. An override that makes a new
    // fake for each call differs in that respect, which matters to code that compares state
    // pointers.
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc,
                                               ID3D11BlendState** ppBlendState) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc,
                                                      ID3D11DepthStencilState** ppDepthStencilState) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc,
                                                    ID3D11RasterizerState** ppRasterizerState) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc,
                                                 ID3D11SamplerState** ppSamplerState) override
    {
        return E_NOTIMPL;
    }
    // With no query created, there is no valid object to give to Begin, End or GetData on the
    // context, which matches the failing GetData there.
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* pQueryDesc, ID3D11Query** ppQuery) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* pPredicateDesc,
                                              ID3D11Predicate** ppPredicate) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCounter(const D3D11_COUNTER_DESC* pCounterDesc, ID3D11Counter** ppCounter) override
    {
        return E_NOTIMPL;
    }
    // Code that can record on deferred contexts is refused here and has to fall back to the
    // immediate one, if it has such a path.
    HRESULT STDMETHODCALLTYPE CreateDeferredContext(UINT ContextFlags, ID3D11DeviceContext** ppDeferredContext) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenSharedResource(HANDLE hResource, REFIID ReturnedInterface, void** ppResource) override
    {
        return E_NOTIMPL;
    }
    // A failing result, with no support bits written. Callers that look at the bits without the
    // result would read their own initial value.
    HRESULT STDMETHODCALLTYPE CheckFormatSupport(DXGI_FORMAT Format, UINT* pFormatSupport) override
    {
        return E_NOTIMPL;
    }
    // Quality levels can't be learned here, so code that tries sample counts downwards, say 8, 4,
    // 2, is refused at each of them.
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount,
                                                            UINT* pNumQualityLevels) override
    {
        return E_NOTIMPL;
    }
    // Returns void, so there is no result to warn the caller that the structure was not filled in.
    void STDMETHODCALLTYPE CheckCounterInfo(D3D11_COUNTER_INFO* pCounterInfo) override {}
    HRESULT STDMETHODCALLTYPE CheckCounter(const D3D11_COUNTER_DESC* pDesc, D3D11_COUNTER_TYPE* pType,
                                           UINT* pActiveCounters, LPSTR szName, UINT* pNameLength, LPSTR szUnits,
                                           UINT* pUnitsLength, LPSTR szDescription, UINT* pDescriptionLength) override
    {
        return E_NOTIMPL;
    }
    // The data structure stays as it was and the call fails, so a caller should treat an optional
    // feature as absent.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE Feature, void* pFeatureSupportData,
                                                  UINT FeatureSupportDataSize) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* pData) override
    {
        return E_NOTIMPL;
    }
    // Zero is below all the named feature levels, so a check such as level >=
    // D3D_FEATURE_LEVEL_10_0 is false. A fake for code that needs a minimum level must override
    // this.
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return {}; }
    // No creation flags are set, so the device doesn't claim to be a debug or single-threaded one.
    UINT STDMETHODCALLTYPE GetCreationFlags() override { return {}; }
    // This is a failing code even though no device was lost. Code that compares it with S_OK to
    // see whether the device still works will take the device as removed, unless a fake overrides
    // it.
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return E_NOTIMPL; }
    // Writes nothing; QuietDevice overrides it to store null, and a fake with a context of its own
    // must hand that out instead.
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) override {}
    HRESULT STDMETHODCALLTYPE SetExceptionMode(UINT RaiseFlags) override { return E_NOTIMPL; }
    // Stays 0 after SetExceptionMode, which refuses its flags and keeps none of them.
    UINT STDMETHODCALLTYPE GetExceptionMode() override { return {}; }
};

} // namespace quiet_d3d

#pragma GCC diagnostic pop
