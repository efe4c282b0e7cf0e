// The DXGI, Direct3D 11 and shader-compiler operations the system relies on, offered on OpenGL 3.3
// core (libepoxy), SDL2, shaderc and SPIRV-Cross.
//
// Objects are COM-like: abstract interfaces with AddRef/Release (an object dies at its last
// Release), created by the factory functions and Create* methods below, each of which returns an
// HRESULT and fills its out pointer only on success. Tests may implement the interfaces with fakes.
//
// What the GL implementation promises:
// - One GL context per device, created on the swap chain's window and kept current on the calling
//   (only) thread. Objects released after their device's last owner (device, context, swap chain)
//   was released only free their memory: the GL context took their GL names with it.
// - The swap chain's back buffer is an RGBA8 texture of BufferDesc.Width x Height (not the window
//   size); Present blits it, scaled, into the window and swaps. A refused swap interval is ignored.
// - Clip space is Direct3D's: depth 0..1 (glClipControl, or a shader fix-up where it is missing);
//   viewports are given from the top-left corner; the default rasterizer culls back faces with
//   clockwise front faces; blending is straight alpha as the blend state says.
// - Dynamic buffers: Map with D3D11_MAP_WRITE_DISCARD hands out memory whose old contents are
//   given up; draws issued before keep the contents they were issued with. Unmap publishes it.
// - Draws happen in submission order, with the state set at the time of the call.
// - HLSL from D3DCompile(FromFile) is compiled to SPIR-V (the blob holds it) and turned into GLSL by
//   CreateVertexShader/CreatePixelShader. Stages link by their semantics; cbuffer register bN reads
//   the buffer bound to slot N exactly as Direct3D reads it (matrices column-major by default). A
//   pixel shader's texture tN sampled with sampler sM reads the view in slot N through the sampler
//   in slot M (GL texture unit N).
// - CreateInputLayout fails with E_INVALIDARG when the vertex shader reads a semantic the layout
//   lacks ("COLOR" and "COLOR0" are the same semantic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

using ULONG = std::uint32_t;
using UINT64 = std::uint64_t;
using SIZE_T = std::size_t;
using FLOAT = float;
using INT = std::int32_t;

// ---- Result codes of DXGI and Direct3D --------------------------------------------------------
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001);
constexpr HRESULT DXGI_ERROR_MORE_DATA = static_cast<HRESULT>(0x887A0003);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004);
constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = static_cast<HRESULT>(0x887A0022);
constexpr HRESULT DXGI_ERROR_WAS_STILL_DRAWING = static_cast<HRESULT>(0x887A000A);

// ---- Formats and enumerations (Direct3D's values) ---------------------------------------------
enum DXGI_FORMAT : UINT {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
};

constexpr UINT DXGI_ENUM_MODES_INTERLACED = 1;
constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr UINT DXGI_SWAP_EFFECT_DISCARD = 0;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr UINT DXGI_PRESENT_DO_NOT_WAIT = 0x8;

enum D3D_DRIVER_TYPE : UINT {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
};
enum D3D_FEATURE_LEVEL : UINT {
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
};
constexpr UINT D3D11_SDK_VERSION = 7;

enum D3D11_USAGE : UINT {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};
constexpr UINT D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr UINT D3D11_BIND_INDEX_BUFFER = 0x2;
constexpr UINT D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr UINT D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D11_BIND_RENDER_TARGET = 0x20;
constexpr UINT D3D11_BIND_DEPTH_STENCIL = 0x40;
constexpr UINT D3D11_CPU_ACCESS_WRITE = 0x10000;

enum D3D11_MAP : UINT {
    D3D11_MAP_WRITE_DISCARD = 4,
};

enum D3D11_DEPTH_WRITE_MASK : UINT {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};
enum D3D11_COMPARISON_FUNC : UINT {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};
enum D3D11_DSV_DIMENSION : UINT {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};
enum D3D11_SRV_DIMENSION : UINT {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
};
constexpr UINT D3D11_CLEAR_DEPTH = 0x1;
constexpr UINT D3D11_CLEAR_STENCIL = 0x2;

enum D3D11_FILL_MODE : UINT {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};
enum D3D11_CULL_MODE : UINT {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};
enum D3D11_BLEND : UINT {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
};
enum D3D11_BLEND_OP : UINT {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};
constexpr BYTE D3D11_COLOR_WRITE_ENABLE_ALL = 0x0F;

enum D3D11_PRIMITIVE_TOPOLOGY : UINT {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};
enum D3D11_INPUT_CLASSIFICATION : UINT {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
};
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFFu;

enum D3D11_FILTER : UINT {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
};
enum D3D11_TEXTURE_ADDRESS_MODE : UINT {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};
constexpr FLOAT D3D11_FLOAT32_MAX = 3.402823466e+38f;
constexpr UINT D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT = 128;
constexpr UINT D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr UINT D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr UINT D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE = 16;

constexpr UINT D3DCOMPILE_DEBUG = 0x1;

// ---- Descriptions -----------------------------------------------------------------------------
struct DXGI_RATIONAL {
    UINT Numerator;
    UINT Denominator;
};
struct DXGI_MODE_DESC {
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    UINT ScanlineOrdering;
    UINT Scaling;
};
static_assert(sizeof(DXGI_MODE_DESC) == 28, "DXGI_MODE_DESC is 28 bytes");
struct DXGI_SAMPLE_DESC {
    UINT Count;
    UINT Quality;
};
struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount;
    HWND OutputWindow;
    BOOL Windowed;
    UINT SwapEffect;
    UINT Flags;
};
struct DXGI_ADAPTER_DESC {
    wchar_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
};

struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};
struct D3D11_DEPTH_STENCILOP_DESC {
    UINT StencilFailOp;
    UINT StencilDepthFailOp;
    UINT StencilPassOp;
    UINT StencilFunc;
};
struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    BYTE StencilReadMask;
    BYTE StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};
struct D3D11_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    UINT Flags;
    D3D11_TEX2D_DSV Texture2D;
};
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};
struct D3D11_RENDER_TARGET_BLEND_DESC {
    BOOL BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    BYTE RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};
struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};
using D3D11_RECT = RECT;
struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};
struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};
struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_TEX2D_SRV Texture2D;
    };
};
struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};
struct D3D_SHADER_MACRO {
    const char* Name;
    const char* Definition;
};

// ---- Interface ids ----------------------------------------------------------------------------
// GetBuffer and CreateDXGIFactory take the id of the interface asked for, as on Windows;
// IID_PPV_ARGS(&pointer) passes the id of the pointer's interface and the pointer's address.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
// The id of an interface that is asked for by id (its kInterfaceId, Windows' own value).
template <typename Interface> constexpr REFIID InterfaceIdOf(Interface**)
{
    return Interface::kInterfaceId;
}
#define IID_PPV_ARGS(pointerAddress) InterfaceIdOf(pointerAddress), reinterpret_cast<void**>(pointerAddress)

// ---- Interfaces -------------------------------------------------------------------------------
struct IUnknown {
    virtual ULONG AddRef() = 0;
    // Destroys the object when the count reaches 0; returns the count left.
    virtual ULONG Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

struct ID3DBlob : IUnknown {
    virtual void* GetBufferPointer() = 0;
    virtual SIZE_T GetBufferSize() = 0;
};

struct ID3D11Resource : IUnknown {};
struct ID3D11Buffer : ID3D11Resource {
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};
struct ID3D11Texture2D : ID3D11Resource {
    static constexpr IID kInterfaceId{0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};
struct ID3D11RenderTargetView : IUnknown {};
struct ID3D11DepthStencilView : IUnknown {};
struct ID3D11DepthStencilState : IUnknown {};
struct ID3D11RasterizerState : IUnknown {};
struct ID3D11BlendState : IUnknown {};
struct ID3D11ShaderResourceView : IUnknown {};
struct ID3D11SamplerState : IUnknown {
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};
struct ID3D11InputLayout : IUnknown {};
struct ID3D11VertexShader : IUnknown {};
struct ID3D11PixelShader : IUnknown {};
// Stages the system never fills; binding null unbinds them.
struct ID3D11GeometryShader : IUnknown {};
struct ID3D11HullShader : IUnknown {};
struct ID3D11DomainShader : IUnknown {};
struct ID3D11ComputeShader : IUnknown {};
struct ID3D11ClassInstance : IUnknown {};
struct ID3D11ClassLinkage : IUnknown {};

struct ID3D11DeviceContext;

struct ID3D11Device : IUnknown {
    // Dynamic buffers need D3D11_CPU_ACCESS_WRITE; ByteWidth 0 is E_INVALIDARG.
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    // R8G8B8A8_UNORM (render target, shader resource), R8_UNORM (shader resource) and D32_FLOAT
    // (depth) textures, one mip level. Initial data is read with its SysMemPitch (0: rows packed);
    // it is required for IMMUTABLE ones and refused for depth.
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    // A view of a whole texture made with D3D11_BIND_SHADER_RESOURCE (and not as a render target:
    // GL holds rendered rows bottom-up). desc may be null; otherwise its format is the texture's
    // (or UNKNOWN), its dimension TEXTURE2D and its mips 0..1.
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    // Point and linear filters (no anisotropy, no comparison), every address mode but MIRROR_ONCE.
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    // The immediate context, with a reference the caller releases. It lives as long as the device.
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const void* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    // bytecode: a blob of D3DCompileFromFile for the matching stage, else E_INVALIDARG; a shader
    // the GL driver refuses gives E_FAIL.
    virtual HRESULT CreateVertexShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                       ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, SIZE_T length, ID3D11ClassLinkage* linkage,
                                      ID3D11PixelShader** shader) = 0;
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count, const void* bytecode,
                                      SIZE_T length, ID3D11InputLayout** layout) = 0;
};

struct ID3D11DeviceContext : IUnknown {
    // Up to one render target; the pair is drawn into until the next call.
    virtual void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                    ID3D11DepthStencilView* depthView) = 0;
    // Null restores the default (depth test on, LESS, writes on). The stencil is not offered; the
    // reference is only kept for OMGetDepthStencilState.
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) = 0;
    // Null restores the default (no blending). Blend factor (null: 1, 1, 1, 1) and sample mask are
    // kept for OMGetBlendState; they change nothing drawn.
    virtual void OMSetBlendState(ID3D11BlendState* state, const FLOAT blendFactor[4], UINT sampleMask) = 0;
    // Null restores the default rasterizer (solid, back faces culled, clockwise front faces, no
    // scissor).
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    virtual void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) = 0;
    // Rectangles from the render target's top-left corner; only the first clips (one viewport),
    // and only while the rasterizer state has ScissorEnable. Count 0 unbinds them all.
    virtual void RSSetScissorRects(UINT count, const D3D11_RECT* rects) = 0;
    // Slots 0 to 127, of which pixel shaders read t0 to t15.
    virtual void PSSetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView* const* views) = 0;
    // Slots 0 to 15; null: the default sampler (linear, clamped).
    virtual void PSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers) = 0;
    // The Get* calls hand out a reference to every object they return (null for an empty slot);
    // the caller releases them.
    virtual void OMGetDepthStencilState(ID3D11DepthStencilState** state, UINT* stencilRef) = 0;
    virtual void OMGetBlendState(ID3D11BlendState** state, FLOAT blendFactor[4], UINT* sampleMask) = 0;
    virtual void RSGetState(ID3D11RasterizerState** state) = 0;
    // rects null: *count becomes the number bound. Otherwise *count entries are filled, zeros past
    // the bound ones. The same for viewports.
    virtual void RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports) = 0;
    virtual void RSGetScissorRects(UINT* count, D3D11_RECT* rects) = 0;
    virtual void IAGetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers, UINT* strides,
                                    UINT* offsets) = 0;
    virtual void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, UINT* offset) = 0;
    virtual void IAGetInputLayout(ID3D11InputLayout** layout) = 0;
    virtual void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) = 0;
    // No class instances exist: *count, when asked for, is 0.
    virtual void VSGetShader(ID3D11VertexShader** shader, ID3D11ClassInstance** instances, UINT* count) = 0;
    virtual void PSGetShader(ID3D11PixelShader** shader, ID3D11ClassInstance** instances, UINT* count) = 0;
    virtual void VSGetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers) = 0;
    virtual void PSGetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer** buffers) = 0;
    virtual void PSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views) = 0;
    virtual void PSGetSamplers(UINT startSlot, UINT count, ID3D11SamplerState** samplers) = 0;
    // Slot 0 only (the system has one vertex stream).
    virtual void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                                    const UINT* offsets) = 0;
    // R32_UINT or R16_UINT.
    virtual void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void GSSetShader(ID3D11GeometryShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void HSSetShader(ID3D11HullShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void DSSetShader(ID3D11DomainShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    virtual void CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const* instances, UINT count) = 0;
    // Slots 0 to 13.
    virtual void VSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) = 0;
    // Dynamic buffers with D3D11_MAP_WRITE_DISCARD, subresource 0; anything else is E_INVALIDARG.
    // The memory holds ByteWidth bytes of undefined contents until Unmap.
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    // Copies rows into a DEFAULT texture's subresource 0 (other resources: nothing). box: the region
    // (front 0, back 1), null for the whole texture; an empty or out-of-range box copies nothing,
    // as does a row pitch shorter than the box's row (0: rows packed).
    virtual void UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box, const void* data,
                                   UINT rowPitch, UINT depthPitch) = 0;
    // Nothing is drawn while the shaders, the input layout or the topology are missing.
    virtual void Draw(UINT vertexCount, UINT startVertex) = 0;
    virtual void DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) = 0;
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, BYTE stencil) = 0;
};

struct IDXGIOutput : IUnknown {
    // With modes null: the count. Otherwise fills up to *count modes (DXGI_ERROR_MORE_DATA when
    // more exist). Modes of the display in the order the system lists them; RefreshRate is the
    // rate in Hz over 1, or 0/1 when the system does not know it.
    virtual HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* count, DXGI_MODE_DESC* modes) = 0;
};
struct IDXGIAdapter : IUnknown {
    // Adapter 0 has output n for display n; DXGI_ERROR_NOT_FOUND past the last.
    virtual HRESULT EnumOutputs(UINT index, IDXGIOutput** output) = 0;
    // Description: GL_RENDERER. DedicatedVideoMemory: what the driver reports (NVX/ATI/Mesa
    // queries), else 0.
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};
struct IDXGIFactory : IUnknown {
    static constexpr IID kInterfaceId{0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};
    // One adapter (the GL driver); DXGI_ERROR_NOT_FOUND for other indices.
    virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
};
struct IDXGISwapChain : IUnknown {
    // Buffer 0 as ID3D11Texture2D: the back buffer texture (RGBA8, the size of the description).
    // Another interface id is E_NOINTERFACE; another index DXGI_ERROR_INVALID_CALL.
    virtual HRESULT GetBuffer(UINT index, REFIID riid, void** buffer) = 0;
    // Blits the back buffer into the window, scaled to its size, and swaps. The sync interval
    // (0 or 1) is asked of the driver when it changes; a refusal is not an error.
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    // Fullscreen on the desktop of the window's display, or windowed.
    virtual HRESULT SetFullscreenState(BOOL fullscreen, IDXGIOutput* target) = 0;
};

// ---- Entry points -----------------------------------------------------------------------------
// riid: IDXGIFactory's id, else E_NOINTERFACE.
HRESULT CreateDXGIFactory(REFIID riid, void** factory);

// adapter must be null (the default one), driverType HARDWARE, one feature level 11_0. The GL
// context is created on desc->OutputWindow; DXGI_ERROR_UNSUPPORTED when OpenGL 3.3 core cannot be
// had. featureLevel may be null.
using HMODULE = void*;
HRESULT D3D11CreateDeviceAndSwapChain(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, HMODULE software, UINT flags,
                                      const D3D_FEATURE_LEVEL* featureLevels, UINT featureLevelCount, UINT sdkVersion,
                                      const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain,
                                      ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                      ID3D11DeviceContext** context);

// HLSL (vs_4_0 / ps_4_0 and later shader models) compiled for the entry point. Missing file:
// 0x80070002. Syntax error or missing entry point: E_FAIL, with the compiler's text in *errors
// when asked for. Defines and include handlers are not offered (pass null).
HRESULT D3DCompileFromFile(const wchar_t* fileName, const D3D_SHADER_MACRO* defines, void* include,
                           const char* entryPoint, const char* target, UINT flags1, UINT flags2, ID3DBlob** code,
                           ID3DBlob** errors);
// The same for source in memory; sourceName (may be null) names it in the compiler's messages.
// No source or no size: E_INVALIDARG.
HRESULT D3DCompile(const void* source, SIZE_T size, const char* sourceName, const D3D_SHADER_MACRO* defines,
                   void* include, const char* entryPoint, const char* target, UINT flags1, UINT flags2, ID3DBlob** code,
                   ID3DBlob** errors);

// Memory status as GlobalMemoryStatusEx gives it. dwLength must be 64, else the call fails with
// ERROR_INVALID_PARAMETER as the last error.
struct MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    UINT64 ullTotalPhys;
    UINT64 ullAvailPhys;
    UINT64 ullTotalPageFile;
    UINT64 ullAvailPageFile;
    UINT64 ullTotalVirtual;
    UINT64 ullAvailVirtual;
    UINT64 ullAvailExtendedVirtual;
};
static_assert(sizeof(MEMORYSTATUSEX) == 64, "MEMORYSTATUSEX is 64 bytes");
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

// ---- Test hooks -------------------------------------------------------------------------------
// FailGraphicsCall and its kin (platform/test_hooks.h) make this layer's creating calls fail.

// The swap chain's back buffer as RGBA8 rows from the top, read back now (draws issued so far
// included).
bool ReadBackBuffer(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height);
// CopyBackBufferBottomUp (platform/system.h) gives the same pixels bottom row first, as the driver
// holds them; the frame waits only for that copy.

// Code in src/platform that drives GL directly between this layer's draws (the benchmarks'
// reference) calls this afterwards: the context then binds its whole state again before its next
// draw. Such code must leave the bound framebuffer and viewport as it found them.
void ForgetGlState(ID3D11DeviceContext* context);
