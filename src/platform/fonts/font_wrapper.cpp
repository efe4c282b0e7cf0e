// The font wrapper: glyphs rendered into its atlas, text geometry built from layouts, measured strings,
// and the drawing through Direct3D 11 (the real one on Windows, the stand-in on Linux): the atlas
// texture, the glyph shaders and one draw per geometry, made on the wrapper's device at its first
// draw. Also the factory that makes wrappers, and the failures tests ask for.
#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/d3d11.h"
#include "platform/fonts/font_wrapper.h"
#include "platform/fonts/font_wrapper_internal.h"

// Draws text as textured quads whose glyph coverage lives in an atlas kept in memory and mirrored
// in a texture. AnalyzeTextLayout finds each laid-out glyph, rasterising it into the atlas on a
// miss, and appends four vertices to a geometry. Flush then copies changed atlas rows to the
// texture, and DrawGeometry flushes, uploads vertices and constants, and issues one indexed draw.
// A wrapper has its own atlas, caches and Direct3D objects, but shares the WriteFactory of the
// factory that made it. The counters and injected failures are global to all wrappers.
FontWorkCounters fontCounters = {};

namespace {

// A code of 0 marks an empty slot; skip is how many calls still succeed before the failure is
// delivered.
struct InjectedFailure {
    HRESULT code;
    int skip;
};
// Indexed by the numeric value of FontOperation, so the array must be long enough for its highest
// value.
InjectedFailure injectedFailures[5] = {};

// Kept to what every HLSL compiler we meet accepts (Wine's included): no loops, no discard, no
// arrays indexed by the vertex id.
const char kGlyphShader[] = R"(
cbuffer TextConstants : register(b0)
{
    float4x4 transform; // a row-vector transform, read transposed: mul(transform, v) applies it
    float4 scales;      // xy: the viewport's size in pixels; zw: 1 / the atlas's size in texels
};
Texture2D atlas : register(t0);
SamplerState atlasSampler : register(s0);

struct VertexIn
{
    float2 position : POSITION;
    float2 texel : TEXCOORD0;
    float4 color : COLOR0;
};
struct PixelIn
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

PixelIn VShader(VertexIn input)
{
    PixelIn output;
    float4 p = mul(transform, float4(input.position, 0.0, 1.0));
    output.position = float4(p.x / scales.x * 2.0 - 1.0, 1.0 - p.y / scales.y * 2.0, 0.0, 1.0);
    output.uv = input.texel * scales.zw;
    output.color = input.color;
    return output;
}

float4 PShader(PixelIn input) : SV_Target
{
    return float4(input.color.rgb, input.color.a * atlas.Sample(atlasSampler, input.uv).r);
}
)";

// Mirrors the shader's cbuffer byte for byte: 64 bytes of matrix and 16 of scales, 80 in all,
// which meets Direct3D's rule that constant buffers are a multiple of 16 bytes. Change both
// together.
struct TextConstants {
    float transform[16];
    float scales[4];
};

// Nulls the caller's pointer, so releasing twice is harmless and a null pointer can later be read
// as "not made".
template <class T> void Release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// The pipeline state a draw changes, read before and set back after it (FW1_RESTORESTATE).
struct SavedState {
    ID3D11InputLayout* inputLayout = nullptr;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11Buffer* vertexBuffer = nullptr;
    UINT stride = 0, offset = 0;
    ID3D11Buffer* indexBuffer = nullptr;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11Buffer* vertexConstants = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11SamplerState* sampler = nullptr;
    ID3D11BlendState* blend = nullptr;
    FLOAT blendFactor[4] = {};
    UINT sampleMask = 0;
    ID3D11DepthStencilState* depth = nullptr;
    UINT stencilRef = 0;
    ID3D11RasterizerState* rasterizer = nullptr;
    D3D11_RECT scissors[D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE] = {};
    // Goes into RSGetScissorRects as the array's capacity and comes back as the number of
    // rectangles bound, which Restore then sets.
    UINT scissorCount = D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE;

    // The Get calls add a reference to each object they return, and only Restore drops them, so a
    // Save must be followed by exactly one Restore. Only slot 0 is read for buffers, views and
    // samplers, because that is the only slot the draw binds.
    void Save(ID3D11DeviceContext* context)
    {
        context->IAGetInputLayout(&inputLayout);
        context->IAGetPrimitiveTopology(&topology);
        context->IAGetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
        context->IAGetIndexBuffer(&indexBuffer, &indexFormat, &indexOffset);
        context->VSGetShader(&vertexShader, nullptr, nullptr);
        context->VSGetConstantBuffers(0, 1, &vertexConstants);
        context->PSGetShader(&pixelShader, nullptr, nullptr);
        context->PSGetShaderResources(0, 1, &view);
        context->PSGetSamplers(0, 1, &sampler);
        context->OMGetBlendState(&blend, blendFactor, &sampleMask);
        context->OMGetDepthStencilState(&depth, &stencilRef);
        context->RSGetState(&rasterizer);
        context->RSGetScissorRects(&scissorCount, scissors);
    }

    void Restore(ID3D11DeviceContext* context)
    {
        context->IASetInputLayout(inputLayout);
        context->IASetPrimitiveTopology(topology);
        context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
        context->IASetIndexBuffer(indexBuffer, indexFormat, indexOffset);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->VSSetConstantBuffers(0, 1, &vertexConstants);
        context->PSSetShader(pixelShader, nullptr, 0);
        context->PSSetShaderResources(0, 1, &view);
        context->PSSetSamplers(0, 1, &sampler);
        context->OMSetBlendState(blend, blendFactor, sampleMask);
        context->OMSetDepthStencilState(depth, stencilRef);
        context->RSSetState(rasterizer);
        context->RSSetScissorRects(scissorCount, scissors);
        // Released only after the Set calls: by now the context holds its own references, so the
        // objects outlive ours.
        Release(inputLayout);
        Release(vertexBuffer);
        Release(indexBuffer);
        Release(vertexShader);
        Release(vertexConstants);
        Release(pixelShader);
        Release(view);
        Release(sampler);
        Release(blend);
        Release(depth);
        Release(rasterizer);
    }
};

} // namespace

// Counts down and then fires once. With skip 2, the first two calls return 0, the third returns
// the code and empties the slot, and the fourth returns 0 again.
HRESULT TakeInjectedFailure(FontOperation operation)
{
    InjectedFailure& slot = injectedFailures[static_cast<int>(operation)];
    if (slot.code == 0) return 0;
    if (slot.skip > 0) {
        --slot.skip;
        return 0;
    }
    HRESULT code = slot.code;
    slot = {};
    return code;
}

// Replaces whatever was pending for the operation; a code of 0 disarms it.
void SetFontFailure(FontOperation operation, HRESULT code, int skip)
{
    injectedFailures[static_cast<int>(operation)] = {code, skip};
}

// The Direct3D objects of one wrapper, each owned through one reference. The pointers start null,
// so the destructor also handles a set whose creation stopped halfway.
struct FontWrapperGpu {
    FontWrapperGpu() = default;
    FontWrapperGpu(const FontWrapperGpu&) = delete;
    FontWrapperGpu& operator=(const FontWrapperGpu&) = delete;
    ~FontWrapperGpu()
    {
        Release(vertexShader);
        Release(pixelShader);
        Release(inputLayout);
        Release(constants);
        Release(vertices);
        Release(indices);
        Release(texture);
        Release(view);
        Release(sampler);
        Release(blend);
        Release(depth);
        Release(rasterizer);
    }

    bool failed = false; // the shaders or states could not be made: text cannot be drawn
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11InputLayout* inputLayout = nullptr;
    ID3D11Buffer* constants = nullptr;
    ID3D11Buffer* vertices = nullptr;
    std::size_t vertexCapacity = 0; // vertices the vertex buffer holds
    ID3D11Buffer* indices = nullptr;
    std::size_t indexedQuads = 0; // quads the index buffer covers
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    // The atlas height the texture was made with, or 0 while there is no texture. Flush compares
    // it with the atlas to notice growth.
    int textureHeight = 0;
    ID3D11SamplerState* sampler = nullptr;
    ID3D11BlendState* blend = nullptr;
    ID3D11DepthStencilState* depth = nullptr;
    ID3D11RasterizerState* rasterizer = nullptr;
};

namespace {

HRESULT CompileStage(const char* entry, const char* target, ID3DBlob** code)
{
    ID3DBlob* errors = nullptr;
    // The length leaves out the string's terminating zero. The compiler can return messages even
    // on success, so the blob is released either way.
    HRESULT result = D3DCompile(kGlyphShader, sizeof(kGlyphShader) - 1, "font wrapper glyph shader", nullptr, nullptr,
                                entry, target, 0, 0, code, &errors);
    Release(errors);
    return result;
}

// Stops at the first failure and returns its code. Whatever was made by then stays in gpu and is
// released by its destructor.
HRESULT CreateObjects(ID3D11Device* device, FontWrapperGpu& gpu)
{
    ID3DBlob* vertexCode = nullptr;
    ID3DBlob* pixelCode = nullptr;
    HRESULT result = CompileStage("VShader", "vs_4_0", &vertexCode);
    if (SUCCEEDED(result)) result = CompileStage("PShader", "ps_4_0", &pixelCode);
    if (SUCCEEDED(result))
        result = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                            &gpu.vertexShader);
    if (SUCCEEDED(result))
        result = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                           &gpu.pixelShader);
    if (SUCCEEDED(result)) {
        // ABGR in a 32-bit value is R, G, B, A in memory.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(TextVertex, x), D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(TextVertex, u), D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(TextVertex, color), D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        // Direct3D checks the layout against the vertex shader's input signature, so the compiled
        // vertex code must live until this call.
        result = device->CreateInputLayout(elements, 3, vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                           &gpu.inputLayout);
    }
    Release(vertexCode);
    Release(pixelCode);
    if (FAILED(result)) return result;

    D3D11_BUFFER_DESC constantDesc = {};
    constantDesc.ByteWidth = sizeof(TextConstants);
    // Dynamic and CPU-writable because DrawGeometry maps and rewrites it on every draw.
    constantDesc.Usage = D3D11_USAGE_DYNAMIC;
    constantDesc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    constantDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    result = device->CreateBuffer(&constantDesc, nullptr, &gpu.constants);
    if (FAILED(result)) return result;

    D3D11_SAMPLER_DESC samplerDesc = {};
    // Quads lie on whole pixels at the size of their bitmaps, so without a scaling matrix one
    // texel lands on one pixel and filtering has nothing to add.
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    result = device->CreateSamplerState(&samplerDesc, &gpu.sampler);
    if (FAILED(result)) return result;

    // Straight alpha: colour by the glyph's coverage, alpha accumulated as the rest of the frame does.
    D3D11_BLEND_DESC blendDesc = {};
    D3D11_RENDER_TARGET_BLEND_DESC& target = blendDesc.RenderTarget[0];
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
    target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOp = D3D11_BLEND_OP_ADD;
    // Alpha uses ONE rather than SRC_ALPHA so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5
    // * (1 - 0.5) = 0.75.
    target.SrcBlendAlpha = D3D11_BLEND_ONE;
    target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    result = device->CreateBlendState(&blendDesc, &gpu.blend);
    if (FAILED(result)) return result;

    D3D11_DEPTH_STENCIL_DESC depthDesc = {};
    // With the depth test and depth writes off, text covers what was drawn before it and leaves
    // the depth buffer unchanged.
    depthDesc.DepthEnable = FALSE;
    depthDesc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depthDesc.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depthDesc.StencilEnable = FALSE;
    result = device->CreateDepthStencilState(&depthDesc, &gpu.depth);
    if (FAILED(result)) return result;

    D3D11_RASTERIZER_DESC rasterizerDesc = {};
    rasterizerDesc.FillMode = D3D11_FILL_SOLID;
    // No culling, so a caller's matrix that mirrors the quads and reverses their winding does not
    // make the text vanish.
    rasterizerDesc.CullMode = D3D11_CULL_NONE;
    rasterizerDesc.DepthClipEnable = TRUE;
    rasterizerDesc.ScissorEnable = TRUE; // the viewport, or the clip rectangle when one is given
    return device->CreateRasterizerState(&rasterizerDesc, &gpu.rasterizer);
}

// The wrapper's objects, made on first use. Null when they cannot be made.
FontWrapperGpu* ObjectsFor(ID3D11Device* device, std::unique_ptr<FontWrapperGpu>& gpu)
{
    if (!device) return nullptr;
    if (!gpu) {
        gpu = std::make_unique<FontWrapperGpu>();
        // The failure is remembered, so a device that cannot make the objects is not asked to
        // compile the shaders again at each draw.
        gpu->failed = FAILED(CreateObjects(device, *gpu));
    }
    return gpu->failed ? nullptr : gpu.get();
}

// The context to work with: the caller's, else the device's immediate one (a reference the caller
// releases).
ID3D11DeviceContext* ContextFor(ID3D11Device* device, ID3D11DeviceContext* given, bool* owned)
{
    *owned = false;
    // The caller's context gets no extra reference, so owned stays false. GetImmediateContext does
    // add one, which is why the flag is set for it.
    if (given) return given;
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    *owned = immediate != nullptr;
    return immediate;
}

} // namespace

// ---- Drawing ----------------------------------------------------------------------------------

FontWrapper::FontWrapper() : cache(std::make_unique<FontWrapperCache>()) {}
FontWrapper::~FontWrapper() = default;

// Brings the texture up to date with the atlas, either by making it anew or by sending only the
// dirty rows. MarkUploaded is reached only after an upload was issued; the early returns leave the
// atlas marked, so the next flush sends the same rows.
void FontWrapper::Flush(ID3D11DeviceContext* givenContext)
{
    FontWrapperGpu* gpu = ObjectsFor(device, this->gpu);
    if (!gpu) return;
    // A texture cannot change size, so growth of the atlas needs a new one, filled with the whole
    // atlas.
    bool whole = !gpu->texture || gpu->textureHeight != atlas.Height() || atlas.Resized();
    // Equal bounds mean an empty dirty range.
    if (!whole && atlas.FirstDirtyRow() == atlas.LastDirtyRow()) return;

    if (whole) {
        Release(gpu->view);
        Release(gpu->texture);
        gpu->textureHeight = 0;
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = static_cast<UINT>(atlas.Width());
        desc.Height = static_cast<UINT>(atlas.Height());
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        // One byte per texel, so the row pitch equals the width.
        D3D11_SUBRESOURCE_DATA data = {atlas.Pixels(), static_cast<UINT>(atlas.Width()), 0};
        if (FAILED(device->CreateTexture2D(&desc, &data, &gpu->texture)) ||
            FAILED(device->CreateShaderResourceView(gpu->texture, nullptr, &gpu->view))) {
            // If only the view failed, the texture must go too. The null view then tells
            // DrawGeometry to draw nothing.
            Release(gpu->texture);
            Release(gpu->view);
            return; // tried again at the next flush
        }
        gpu->textureHeight = atlas.Height();
        fontCounters.atlasBytesUploaded += static_cast<std::uint64_t>(atlas.Width()) * atlas.Height();
    } else {
        bool owned = false;
        ID3D11DeviceContext* context = ContextFor(device, givenContext, &owned);
        if (!context) return;
        const int first = atlas.FirstDirtyRow(), last = atlas.LastDirtyRow();
        // The box's right, bottom and back are exclusive, like the atlas's last dirty row: a first
        // of 10 and a last of 15 upload the five rows 10 to 14.
        D3D11_BOX box = {0, static_cast<UINT>(first), 0, static_cast<UINT>(atlas.Width()), static_cast<UINT>(last), 1};
        // The source pointer must address the box's first row, not the start of the atlas.
        context->UpdateSubresource(gpu->texture, 0, &box,
                                   atlas.Pixels() + static_cast<std::size_t>(first) * atlas.Width(),
                                   static_cast<UINT>(atlas.Width()), 0);
        fontCounters.atlasBytesUploaded += static_cast<std::uint64_t>(atlas.Width()) * (last - first);
        if (owned) context->Release();
    }
    atlas.MarkUploaded();
}

// Draws the whole geometry in one call. A missing device, empty geometry or failed upload ends it
// silently. Once a context is obtained, failures only clear ready, so control still reaches the
// release at the end.
void FontWrapper::DrawGeometry(ID3D11DeviceContext* givenContext, TextGeometry* geometry, const FW1_RECTF* clipRect,
                               const float* matrix, UINT flags)
{
    if (!device || !geometry || geometry->vertices.empty()) return;
    Flush(givenContext); // glyphs added since the last flush must be in the texture before drawing
    FontWrapperGpu* gpu = ObjectsFor(device, this->gpu);
    if (!gpu || !gpu->view) return;
    bool owned = false;
    ID3D11DeviceContext* context = ContextFor(device, givenContext, &owned);
    if (!context) return;

    UINT viewportCount = 1;
    D3D11_VIEWPORT viewport = {};
    context->RSGetViewports(&viewportCount, &viewport);
    const std::size_t vertexCount = geometry->vertices.size();
    const std::size_t quads = vertexCount / TextGeometry::kVerticesPerGlyph;
    // The vertex shader divides by the viewport's size, so without a positive width and height
    // nothing is drawn.
    bool ready = viewportCount > 0 && viewport.Width > 0.0f && viewport.Height > 0.0f;

    // Buffers grow in powers of two, so that they are rarely made again.
    if (ready && vertexCount > gpu->vertexCapacity) {
        // The doubling starts at 4096: a first draw of 5000 vertices makes room for 8192.
        std::size_t capacity = std::max<std::size_t>(4096, gpu->vertexCapacity);
        while (capacity < vertexCount) capacity *= 2;
        Release(gpu->vertices);
        // Zeroed before the new buffer is made, so that after a failure the next draw sees no
        // capacity and tries again.
        gpu->vertexCapacity = 0;
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = static_cast<UINT>(capacity * sizeof(TextVertex));
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        ready = SUCCEEDED(device->CreateBuffer(&desc, nullptr, &gpu->vertices));
        if (ready) gpu->vertexCapacity = capacity;
    }
    if (ready && quads > gpu->indexedQuads) {
        std::size_t capacity = std::max<std::size_t>(1024, gpu->indexedQuads);
        while (capacity < quads) capacity *= 2;
        // The indices depend only on the number of quads, never on the text, so the buffer can be
        // immutable and is rebuilt only to grow.
        std::vector<std::uint32_t> indexData(capacity * 6);
        for (std::size_t q = 0; q < capacity; ++q) {
            auto base = static_cast<std::uint32_t>(q * 4);
            // Corners come as top-left, top-right, bottom-left, bottom-right. Quad 1 has base 4
            // and gets the triangles 4, 5, 6 and 5, 7, 6, which share the diagonal.
            const std::uint32_t corners[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
            std::copy(std::begin(corners), std::end(corners), indexData.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        Release(gpu->indices);
        gpu->indexedQuads = 0;
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = static_cast<UINT>(indexData.size() * sizeof(std::uint32_t));
        desc.Usage = D3D11_USAGE_IMMUTABLE;
        desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
        D3D11_SUBRESOURCE_DATA data = {indexData.data(), 0, 0};
        ready = SUCCEEDED(device->CreateBuffer(&desc, &data, &gpu->indices));
        if (ready) gpu->indexedQuads = capacity;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // DISCARD hands out fresh memory, so earlier draws the GPU has not finished keep their
    // vertices. The old contents are lost, so everything is written again from the start.
    if (ready && SUCCEEDED(context->Map(gpu->vertices, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        std::memcpy(mapped.pData, geometry->vertices.data(), vertexCount * sizeof(TextVertex));
        context->Unmap(gpu->vertices, 0);
    } else {
        ready = false;
    }
    if (ready && SUCCEEDED(context->Map(gpu->constants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        TextConstants constants = {};
        // A null matrix means no transform. The 16 floats are copied as they stand; the shader's
        // default column-major packing does the transposing.
        std::memcpy(constants.transform, matrix ? matrix : identity, sizeof(constants.transform));
        constants.scales[0] = viewport.Width;
        constants.scales[1] = viewport.Height;
        // Vertices hold texel positions, not 0 to 1 coordinates, so geometry built before the
        // atlas grew stays valid: only this scale changes. Texel row 64 is v = 0.25 in a texture
        // 256 high and 0.125 once it is 512.
        constants.scales[2] = 1.0f / static_cast<float>(atlas.Width());
        constants.scales[3] = 1.0f / static_cast<float>(gpu->textureHeight);
        std::memcpy(mapped.pData, &constants, sizeof(constants));
        context->Unmap(gpu->constants, 0);
    } else {
        ready = false;
    }

    if (ready) {
        // Without the flag, the state set below stays bound after the draw.
        const bool restore = (flags & FW1_RESTORESTATE) != 0;
        SavedState saved;
        // Must come before the first Set call, or it would save the text's own state.
        if (restore) saved.Save(context);

        const UINT stride = sizeof(TextVertex), offset = 0;
        context->IASetInputLayout(gpu->inputLayout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->IASetVertexBuffers(0, 1, &gpu->vertices, &stride, &offset);
        context->IASetIndexBuffer(gpu->indices, DXGI_FORMAT_R32_UINT, 0);
        context->VSSetShader(gpu->vertexShader, nullptr, 0);
        context->VSSetConstantBuffers(0, 1, &gpu->constants);
        context->PSSetShader(gpu->pixelShader, nullptr, 0);
        context->PSSetShaderResources(0, 1, &gpu->view);
        context->PSSetSamplers(0, 1, &gpu->sampler);
        context->OMSetBlendState(gpu->blend, nullptr, 0xFFFFFFFFu);
        context->OMSetDepthStencilState(gpu->depth, 0);
        context->RSSetState(gpu->rasterizer);
        D3D11_RECT scissor = {static_cast<LONG>(viewport.TopLeftX), static_cast<LONG>(viewport.TopLeftY),
                              static_cast<LONG>(viewport.TopLeftX + viewport.Width),
                              static_cast<LONG>(viewport.TopLeftY + viewport.Height)};
        // With the viewport at (100, 50), a clip from (10, 5) to (200, 25) becomes (110, 55) to
        // (300, 75). The max turns an inverted rectangle into an empty one, which clips everything
        // away.
        if (clipRect) // pixels from the viewport's top-left corner
            scissor = {scissor.left + static_cast<LONG>(clipRect->Left), scissor.top + static_cast<LONG>(clipRect->Top),
                       scissor.left + static_cast<LONG>(std::max(clipRect->Left, clipRect->Right)),
                       scissor.top + static_cast<LONG>(std::max(clipRect->Top, clipRect->Bottom))};
        context->RSSetScissorRects(1, &scissor);

        // Six indices per quad; the index buffer may cover more quads than this geometry has.
        context->DrawIndexed(static_cast<UINT>(quads * 6), 0, 0);
        ++fontCounters.drawCalls;

        if (restore) saved.Restore(context);
    }
    if (owned) context->Release();
}

// ---- Atlas ------------------------------------------------------------------------------------

GlyphAtlas::GlyphAtlas() : pixels(static_cast<std::size_t>(kWidth) * kInitialHeight, 0) {}

// Packs glyphs left to right on shelves, each as tall as its tallest cell, and opens a new shelf
// below when a row is full. Space is never given back, so positions handed out stay valid. False
// means an empty size, a glyph too large for the atlas, or no room at the maximum height; x and y
// are then left unwritten.
bool GlyphAtlas::Allocate(int w, int h, int* x, int* y)
{
    const int cellW = w + 1, cellH = h + 1; // one texel of padding right and below (and a first row/column)
    // The extra 1 accounts for the blank first column and row, so a glyph passing this test fits
    // on an empty shelf at the top of a full-height atlas.
    if (w <= 0 || h <= 0 || cellW + 1 > kWidth || cellH + 1 > kMaxHeight) return false;
    // Zero occurs only before the first allocation; starting at 1 leaves the blank column.
    if (shelfX == 0) shelfX = 1;
    if (shelfX + cellW > kWidth) { // next shelf
        // A shelf whose tallest glyph has 12 rows is 13 high with its padding, so the next shelf's
        // glyphs start 13 rows lower.
        shelfY += shelfHeight;
        shelfHeight = 0;
        shelfX = 1;
    }
    int top = shelfY + 1;
    // Also checked on the current shelf, since a glyph taller than its neighbours may reach past
    // the bottom.
    while (top + cellH > height) {
        if (height >= kMaxHeight) return false;
        height *= 2;
        // Only the height grows. With the width fixed, row offsets do not change, so existing
        // texels stay in place and the new rows are appended as zeros.
        pixels.resize(static_cast<std::size_t>(kWidth) * height, 0);
        resized = true;
        ++fontCounters.atlasGrowths;
    }
    *x = shelfX;
    *y = top;
    shelfX += cellW;
    shelfHeight = std::max(shelfHeight, cellH);
    return true;
}

// Copies a bitmap to a place obtained from Allocate and widens the dirty range. The pitch is the
// source's bytes from one row to the next, which may exceed w.
void GlyphAtlas::Write(int x, int y, int w, int h, const std::uint8_t* source, int pitch)
{
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(y + row) * kWidth + x],
                    source + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(w));
    // Equal bounds mean nothing is pending, so the range starts afresh instead of stretching from
    // row 0.
    if (dirtyFirst == dirtyLast) {
        dirtyFirst = y;
        dirtyLast = y + h;
    } else {
        // One range covers all pending writes: rows 1 to 13 and 40 to 52 become 1 to 52, including
        // the untouched rows between.
        dirtyFirst = std::min(dirtyFirst, y);
        dirtyLast = std::max(dirtyLast, y + h);
    }
}

// Call it only once the texture has the atlas's contents, because it forgets both the dirty rows
// and the growth.
void GlyphAtlas::MarkUploaded()
{
    dirtyFirst = dirtyLast = 0;
    resized = false;
}

// ---- Wrapper ----------------------------------------------------------------------------------

HRESULT FontWrapper::GetDWriteFactory(std::shared_ptr<WriteFactory>* factory)
{
    // The injected failure is tested before the arguments, so a pending code is delivered, and
    // used up, even by a call with a null pointer.
    if (HRESULT injected = TakeInjectedFailure(FontOperation::GetDWriteFactory)) return injected;
    if (!factory) return E_INVALIDARG;
    *factory = writeFactory;
    return S_OK;
}

// Returns the cached slot for a glyph, rasterising it on a miss; the result is never null. A slot
// of zero width means there is nothing to draw.
const GlyphSlot* FontWrapper::FindGlyph(FontFace* glyphFace, std::uint32_t glyph, float size, bool aliased, int phase)
{
    // Sizes are keyed in 64ths, so tiny differences share a bitmap: 16.0 gives 1024, and 16.005
    // gives 1024.32, which also rounds to 1024.
    GlyphKey key = {glyphFace, glyph, static_cast<int>(std::lround(size * 64.0f)), aliased, phase};
    auto found = cache->glyphs.find(key);
    if (found != cache->glyphs.end()) return &found->second;

    GlyphSlot slot = {};
    // The same scratch bitmap serves every rasterisation, so its coverage must be copied into the
    // atlas before the next one.
    GlyphBitmap& bitmap = cache->bitmap;
    if (writeFactory->Fonts()->Source().Render(glyphFace, glyph, size, aliased, phase, &bitmap)) {
        ++fontCounters.glyphsRasterised;
        if (bitmap.width > 0 && bitmap.height > 0) {
            int x = 0, y = 0;
            if (atlas.Allocate(bitmap.width, bitmap.height, &x, &y)) {
                atlas.Write(x, y, bitmap.width, bitmap.height, bitmap.coverage.data(), bitmap.width);
                slot = {x, y, bitmap.width, bitmap.height, bitmap.left, bitmap.top};
            } else {
                // The atlas had no room. The slot stays empty and the glyph is skipped when drawn.
                ++fontCounters.glyphsDropped;
            }
        }
    }
    // Empty slots are cached as well, so blanks, failed renders and dropped glyphs are not
    // rasterised again at each lookup.
    return &cache->glyphs.emplace(key, slot).first->second;
}

// Appends to the geometry without clearing it, so several layouts, each in its own colour, can be
// collected and drawn together.
void FontWrapper::AnalyzeTextLayout(ID3D11DeviceContext* context, TextLayout* layout, float x, float y, UINT color,
                                    UINT flags, TextGeometry* geometry)
{
    if (!layout || !geometry) return;
    bool aliased = (flags & FW1_ALIASED) != 0;
    float size = layout->FontSize();
    for (const LaidOutGlyph& g : layout->Glyphs()) {
        // The pen's whole pixel places the quad; its fraction, in quarters, picks the rasterised
        // variant. Both depend only on the absolute position, so segments drawn one after another
        // land exactly where the whole text would.
        float pen = x + g.x;
        float whole = std::floor(pen);
        // A pen at 10.3 gives pixel 10 and phase 1, since 0.3 * 4 = 1.2. Floor keeps the fraction
        // positive left of zero as well: -0.3 gives pixel -1 and phase 3.
        int phase = aliased ? 0 : static_cast<int>(std::lround((pen - whole) * 4.0f));
        // Aliased glyphs have no fractional variants, so the pen snaps to the nearest pixel: 10.6
        // becomes 11.
        if (aliased) whole = std::round(pen);
        // A fraction near 1 rounds up to a full pixel: 10.9 gives phase 4, which becomes pixel 11,
        // phase 0.
        if (phase == 4) {
            whole += 1.0f;
            phase = 0;
        }
        const GlyphSlot* slot = FindGlyph(g.face, g.glyph, size, aliased, phase);
        if (slot->w == 0) continue;
        float left = whole + static_cast<float>(slot->left);
        // The baseline snaps to a whole pixel, as there are no vertical phases. The slot's top
        // counts upwards from it: a baseline of 20.4 with a top of 9 puts the quad at 11.
        float top = std::round(y + g.y) - static_cast<float>(slot->top);
        float right = left + static_cast<float>(slot->w), bottom = top + static_cast<float>(slot->h);
        float u0 = static_cast<float>(slot->x), v0 = static_cast<float>(slot->y);
        float u1 = u0 + static_cast<float>(slot->w), v1 = v0 + static_cast<float>(slot->h);
        TextVertex a = {left, top, u0, v0, color}, b = {right, top, u1, v0, color};
        TextVertex c = {left, bottom, u0, v1, color}, d = {right, bottom, u1, v1, color};
        // This order of corners is what the index buffer in DrawGeometry expects.
        geometry->vertices.insert(geometry->vertices.end(), {a, b, c, d});
    }
    // With FW1_NOFLUSH the new glyphs stay only in the atlas until a later Flush, at the latest
    // the one in DrawGeometry.
    if (!(flags & FW1_NOFLUSH)) Flush(context);
}

FW1_RECTF FontWrapper::MeasureString(const wchar_t* text, const wchar_t* family, float size,
                                     const FW1_RECTF* layoutRect, UINT flags)
{
    // Null text measures as an empty box at the rectangle's top-left corner.
    if (!text) {
        FW1_RECTF box = layoutRect ? *layoutRect : FW1_RECTF{0.0f, 0.0f, 0.0f, 0.0f};
        return {box.Left, box.Top, box.Left, box.Top};
    }
    return MeasureString(std::wstring_view(text), family, size, layoutRect, flags);
}

// Lays the text out once and remembers the box, so repeated measurements cost one lookup.
FW1_RECTF FontWrapper::MeasureString(std::wstring_view text, const wchar_t* family, float size,
                                     const FW1_RECTF* layoutRect, UINT flags)
{
    FW1_RECTF box = layoutRect ? *layoutRect : FW1_RECTF{0.0f, 0.0f, 0.0f, 0.0f};
    const wchar_t* fam = family && *family ? family : fileInfo.requestedFamily.c_str();
    // The mask keeps just the flags ConfigureLayout reads, so calls that differ only in drawing
    // flags share an entry. A new layout flag must be added here too, or different layouts would
    // get the same answer. The view borrows the strings, so a hit copies none.
    const MeasureKeyView view = {
        text,     fam,     size,      flags & (FW1_CENTER | FW1_RIGHT | FW1_VCENTER | FW1_BOTTOM | FW1_NOWORDWRAP),
        box.Left, box.Top, box.Right, box.Bottom};
    auto found = cache->measurements.find(view);
    if (found != cache->measurements.end()) return found->second;

    TextFormat format;
    format.family = fam;
    format.size = ValidSize(size) ? size : 16.0f;
    std::unique_ptr<TextLayout> layout;
    // Stands if the layout cannot be made: an empty box at the top-left corner, cached like any
    // other result.
    FW1_RECTF result = {box.Left, box.Top, box.Left, box.Top};
    // An inverted rectangle counts as having no width or height.
    float width = std::max(0.0f, box.Right - box.Left), height = std::max(0.0f, box.Bottom - box.Top);
    if (SUCCEEDED(writeFactory->CreateTextLayout(text.data(), static_cast<UINT>(text.size()), &format, width, height,
                                                 &layout))) {
        ConfigureLayout(*layout, flags);
        DWRITE_TEXT_METRICS m = {};
        layout->GetMetrics(&m);
        float textLeft = box.Left + m.left;
        // Layout metrics are relative to the rectangle: a left edge of 10, an offset of 5 and a
        // width of 40 give 15 to 55. Trailing spaces count towards the width.
        result = {textLeft, box.Top + m.top, textLeft + m.widthIncludingTrailingWhitespace, box.Top + m.top + m.height};
    }
    // Bounds the memory used by ever-changing text. The cache is emptied as a whole, and entries
    // return as they are measured again.
    if (cache->measurements.size() >= 4096) cache->measurements.clear();
    // The stored key needs its own strings, since the view's may not outlive the call.
    cache->measurements.emplace(MeasureKey{std::wstring(view.text), std::wstring(view.family), view.size, view.flags,
                                           view.left, view.top, view.right, view.bottom},
                                result);
    return result;
}

// Used for both measuring and DrawString, so the same flags align text alike in both. FW1_CENTER
// wins over FW1_RIGHT, and FW1_VCENTER over FW1_BOTTOM, when both are given.
void FontWrapper::ConfigureLayout(TextLayout& layout, UINT flags)
{
    layout.SetWordWrapping((flags & FW1_NOWORDWRAP) ? DWRITE_WORD_WRAPPING_NO_WRAP : DWRITE_WORD_WRAPPING_WRAP);
    layout.SetTextAlignment((flags & FW1_CENTER)  ? DWRITE_TEXT_ALIGNMENT_CENTER
                            : (flags & FW1_RIGHT) ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                  : DWRITE_TEXT_ALIGNMENT_LEADING);
    layout.SetParagraphAlignment((flags & FW1_VCENTER)  ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                 : (flags & FW1_BOTTOM) ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                        : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
}

// Builds a layout and a geometry for this one call and discards them; only the rasterised glyphs
// are kept. Null or empty text, or a failed layout, draws nothing.
void FontWrapper::DrawString(ID3D11DeviceContext* context, const wchar_t* text, float size, float x, float y,
                             UINT color, UINT flags)
{
    if (!text || !*text) return;
    TextFormat format;
    format.family = fileInfo.requestedFamily;
    format.size = ValidSize(size) ? size : 16.0f;
    std::unique_ptr<TextLayout> layout;
    if (FAILED(
            writeFactory->CreateTextLayout(text, static_cast<UINT>(std::wcslen(text)), &format, 0.0f, 0.0f, &layout)))
        return;
    // The layout box has zero width, so wrapping must be off whatever the caller passed, or the
    // text would be broken into many lines.
    ConfigureLayout(*layout, flags | FW1_NOWORDWRAP);
    TextGeometry geometry;
    AnalyzeTextLayout(context, layout.get(), x, y, color, flags | FW1_NOFLUSH, &geometry);
    // Sends all of the string's new glyphs at once. DrawGeometry flushes again, but returns early
    // from that when no rows are dirty.
    Flush(context);
    // The caller's own flags are passed on, so FW1_RESTORESTATE still takes effect.
    DrawGeometry(context, &geometry, nullptr, nullptr, flags);
}

// ---- Factory ----------------------------------------------------------------------------------

FontFactory::FontFactory()
    : writeFactory(std::make_shared<WriteFactory>(std::make_shared<FontCollection>(CreateGlyphSource())))
{
}
FontFactory::~FontFactory() = default;

HRESULT FontFactory::CreateFontWrapper(ID3D11Device* device, const wchar_t* family,
                                       std::shared_ptr<FontWrapper>* wrapper)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateFontWrapper)) return injected;
    if (!wrapper || !family || !*family) return E_INVALIDARG;
    FontFileInfo info = {};
    // Strict, so a missing family is reported as DWRITE_E_NOFONT instead of being quietly replaced
    // by any installed font. The face serves only as proof; the wrapper keeps the file
    // information.
    FontFace* face = writeFactory->Fonts()->Find(family, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                                 DWRITE_FONT_STRETCH_NORMAL, true, &info);
    if (!face) return DWRITE_E_NOFONT;
    std::shared_ptr<FontWrapper> created(new FontWrapper());
    created->writeFactory = writeFactory;
    created->fileInfo = info;
    // The device is not used yet, and may be null: such a wrapper still measures and builds
    // geometry, but Flush and DrawGeometry return without doing anything.
    created->device = device;
    *wrapper = std::move(created);
    return S_OK;
}

HRESULT FontFactory::CreateTextGeometry(std::unique_ptr<TextGeometry>* geometry)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateTextGeometry)) return injected;
    if (!geometry) return E_INVALIDARG;
    *geometry = std::make_unique<TextGeometry>();
    return S_OK;
}

// The version must equal FW1_VERSION exactly. Each successful call makes a separate factory with
// its own glyph source and font collection.
HRESULT FW1CreateFactory(UINT version, std::shared_ptr<FontFactory>* factory)
{
    if (HRESULT injected = TakeInjectedFailure(FontOperation::CreateFactory)) return injected;
    if (!factory || version != FW1_VERSION) return E_INVALIDARG;
    *factory = std::make_shared<FontFactory>();
    return S_OK;
}
