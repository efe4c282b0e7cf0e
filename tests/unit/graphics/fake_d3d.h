// A recording stand-in for the device and the immediate context: buffers are byte arrays, every
// context call is logged with what the draw would have seen.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/shaders.h"
#include "graphics/vertex.h"
#include "platform/d3d11.h"
#include "quiet_d3d.h"

// Each fake lives in its own namespace: test files share one executable.
namespace fake_d3d {

// Starts at one reference, as a COM object does on creation. Release only counts down and deletes
// nothing at zero, so a fake can be a plain member or local of a test; one Release too many wraps
// the unsigned count to 4294967295.
template <class Interface> struct FakeObject : quiet_d3d::Quiet<Interface> {
    ULONG refs = 1;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; } // owned by the test
};

// Each byte starts as 0xAB, so bytes nobody wrote can be told from bytes set to zero. The mesh
// test relies on this to show that the shared index buffer was left untouched.
struct FakeBuffer : FakeObject<ID3D11Buffer> {
    explicit FakeBuffer(UINT width, UINT bind = D3D11_BIND_VERTEX_BUFFER)
        : desc{width, D3D11_USAGE_DYNAMIC, bind, D3D11_CPU_ACCESS_WRITE, 0, 0}, bytes(width, 0xAB)
    {
    }
    void GetDesc(D3D11_BUFFER_DESC* out) override { *out = desc; }
    D3D11_BUFFER_DESC desc;
    std::vector<unsigned char> bytes;
    bool mapped = false;
    int maps = 0;
};

// Empty types that convert to the interface pointer wanted; tests tell two of a kind apart by
// address.
struct FakeShader : FakeObject<ID3D11VertexShader> {};
struct FakePixelShader : FakeObject<ID3D11PixelShader> {};
struct FakeLayout : FakeObject<ID3D11InputLayout> {};
struct FakeState : FakeObject<ID3D11DepthStencilState> {};
struct FakeView : FakeObject<ID3D11RenderTargetView> {};
struct FakeDepthView : FakeObject<ID3D11DepthStencilView> {};

// What one draw saw: the buffers' contents at the time of the call.
struct RecordedDraw {
    bool indexed;
    UINT count;
    D3D11_PRIMITIVE_TOPOLOGY topology;
    // Holds the whole buffer, not only the vertices drawn: a two-point line from a 512-vertex
    // buffer records 512, of which the first 2 matter.
    std::vector<Vertex> vertices;       // the bound program's vertex buffer, as vertices
    std::vector<std::uint32_t> indices; // indexed draws: the first `count` indices
    // The bytes as uploaded, so world is still transposed and a test transposes it back before
    // use.
    DrawConstants constants;
    ID3D11DepthStencilState* depthState;
};

// Bindings persist from call to call, and Draw or DrawIndexed copies what is bound at that moment
// into draws. Tests may also set the fields directly.
struct FakeContext : FakeObject<quiet_d3d::QuietContext> {
    // Method names in call order. Topology and the two clears only set a field, so Count finds
    // nothing for them.
    std::vector<std::string> calls;
    std::vector<RecordedDraw> draws;
    HRESULT mapResult = S_OK;
    FakeBuffer* vertexBuffer = nullptr;
    FakeBuffer* indexBuffer = nullptr;
    FakeBuffer* constants = nullptr;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11DepthStencilState* depthState = nullptr;
    std::vector<float> clearColor;
    // Lies outside the 0 to 1 depth range, so a test can tell a clear from no clear at all.
    float clearDepth = -1.0f;

    void OMSetRenderTargets(UINT, ID3D11RenderTargetView* const*, ID3D11DepthStencilView*) override
    {
        calls.push_back("OMSetRenderTargets");
    }
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT) override
    {
        depthState = state;
        calls.push_back("OMSetDepthStencilState");
    }
    void OMSetBlendState(ID3D11BlendState*, const FLOAT*, UINT) override { calls.push_back("OMSetBlendState"); }
    void RSSetState(ID3D11RasterizerState*) override { calls.push_back("RSSetState"); }
    void RSSetViewports(UINT, const D3D11_VIEWPORT*) override { calls.push_back("RSSetViewports"); }
    void IASetVertexBuffers(UINT, UINT, ID3D11Buffer* const* buffers, const UINT*, const UINT*) override
    {
        // The downcast is unchecked, so buffers bound here must be FakeBuffer objects. Only the
        // first one is kept; stride and offset are ignored.
        vertexBuffer = static_cast<FakeBuffer*>(buffers[0]);
        calls.push_back("IASetVertexBuffers");
    }
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT, UINT) override
    {
        indexBuffer = static_cast<FakeBuffer*>(buffer);
        calls.push_back("IASetIndexBuffer");
    }
    void IASetInputLayout(ID3D11InputLayout*) override { calls.push_back("IASetInputLayout"); }
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY t) override { topology = t; }
    void VSSetShader(ID3D11VertexShader*, ID3D11ClassInstance* const*, UINT) override
    {
        calls.push_back("VSSetShader");
    }
    void PSSetShader(ID3D11PixelShader*, ID3D11ClassInstance* const*, UINT) override { calls.push_back("PSSetShader"); }
    void GSSetShader(ID3D11GeometryShader*, ID3D11ClassInstance* const*, UINT) override
    {
        calls.push_back("GSSetShader");
    }
    void HSSetShader(ID3D11HullShader*, ID3D11ClassInstance* const*, UINT) override { calls.push_back("HSSetShader"); }
    void DSSetShader(ID3D11DomainShader*, ID3D11ClassInstance* const*, UINT) override
    {
        calls.push_back("DSSetShader");
    }
    void CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override
    {
        calls.push_back("CSSetShader");
    }
    void VSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const* buffers) override
    {
        constants = static_cast<FakeBuffer*>(buffers[0]);
        calls.push_back("VSSetConstantBuffers");
    }
    void PSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*) override { calls.push_back("PSSetConstantBuffers"); }
    HRESULT Map(ID3D11Resource* resource, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE* mapped) override
    {
        // Logged before the result is decided, so Count includes failed maps while the buffer's
        // own maps counter does not.
        calls.push_back("Map");
        if (FAILED(mapResult)) return mapResult;
        auto* buffer = static_cast<FakeBuffer*>(resource);
        buffer->mapped = true;
        ++buffer->maps;
        // Points straight into the byte array, so old contents stay until they are overwritten.
        mapped->pData = buffer->bytes.data();
        return S_OK;
    }
    void Unmap(ID3D11Resource* resource, UINT) override
    {
        calls.push_back("Unmap");
        static_cast<FakeBuffer*>(resource)->mapped = false;
    }
    // The start and base vertex arguments are dropped: a record begins at the first vertex and the
    // first index.
    void Draw(UINT count, UINT) override { Record(false, count); }
    void DrawIndexed(UINT count, UINT, INT) override { Record(true, count); }
    void ClearRenderTargetView(ID3D11RenderTargetView*, const FLOAT color[4]) override
    {
        clearColor.assign(color, color + 4);
    }
    void ClearDepthStencilView(ID3D11DepthStencilView*, UINT, FLOAT depth, BYTE) override { clearDepth = depth; }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }

  private:
    // Copies contents rather than pointers, because the primitives write one shared buffer again
    // and again; seven lines drawn through it must give seven different records.
    void Record(bool indexed, UINT count)
    {
        calls.push_back(indexed ? "DrawIndexed" : "Draw");
        RecordedDraw draw{indexed, count, topology, {}, {}, {}, depthState};
        if (vertexBuffer) {
            // Integer division keeps whole vertices and bounds the copy: 14336 bytes at 28 per
            // vertex give 512.
            draw.vertices.resize(vertexBuffer->bytes.size() / sizeof(Vertex));
            std::memcpy(draw.vertices.data(), vertexBuffer->bytes.data(), draw.vertices.size() * sizeof(Vertex));
        }
        if (indexed && indexBuffer) {
            // The smaller of the count and what the buffer holds keeps the copy in range: 2048
            // bytes hold 512 indices. Entries are read as 32-bit whatever format was bound.
            draw.indices.resize(std::min<std::size_t>(count, indexBuffer->bytes.size() / 4));
            std::memcpy(draw.indices.data(), indexBuffer->bytes.data(), draw.indices.size() * 4);
        }
        // Reads a full DrawConstants, so the bound buffer must be at least that large.
        if (constants) std::memcpy(&draw.constants, constants->bytes.data(), sizeof(DrawConstants));
        draws.push_back(std::move(draw));
    }
};

// Makes fake buffers (kept until the device goes); every other object is refused.
struct FakeDevice : FakeObject<quiet_d3d::QuietDevice> {
    // Held by unique_ptr so that pointers already handed out stay valid when the vector grows. A
    // released buffer stays in the list too, so positions count every buffer made so far.
    std::vector<std::unique_ptr<FakeBuffer>> buffers;
    HRESULT createResult = S_OK;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Buffer** out) override
    {
        // Fails before a buffer is added or the out pointer is written, so the list size shows how
        // many creations succeeded.
        if (FAILED(createResult)) return createResult;
        buffers.push_back(std::make_unique<FakeBuffer>(desc->ByteWidth, desc->BindFlags));
        buffers.back()->desc.Usage = desc->Usage;
        if (data && data->pSysMem) std::memcpy(buffers.back()->bytes.data(), data->pSysMem, desc->ByteWidth);
        *out = buffers.back().get();
        return S_OK;
    }
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC*, const D3D11_SUBRESOURCE_DATA*, ID3D11Texture2D**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC*, ID3D11DepthStencilState**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateDepthStencilView(ID3D11Resource*, const D3D11_DEPTH_STENCIL_VIEW_DESC*,
                                   ID3D11DepthStencilView**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC*, ID3D11RasterizerState**) override { return E_NOTIMPL; }
    HRESULT CreateBlendState(const D3D11_BLEND_DESC*, ID3D11BlendState**) override { return E_NOTIMPL; }
    HRESULT CreateVertexShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11VertexShader**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreatePixelShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11PixelShader**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC*, UINT, const void*, SIZE_T, ID3D11InputLayout**) override
    {
        return E_NOTIMPL;
    }
};

// A program whose objects are fakes, with a vertex buffer of 512 vertices.
struct FakeProgram {
    // 14336 bytes. The size must agree with the stride and capacity set in Fill, or code that
    // relies on those could write past the end.
    FakeBuffer vertexBuffer{512 * 28};
    FakeShader vertexShader;
    FakePixelShader pixelShader;
    FakeLayout layout;

    // Stores plain addresses without AddRef, so this object must stay alive until Empty clears
    // them.
    void Fill(ShaderProgram& program)
    {
        program.loaded = true;
        program.vertexShader = &vertexShader;
        program.pixelShader = &pixelShader;
        program.inputLayout = &layout;
        program.vertexBuffer = &vertexBuffer;
        program.stride = 28;
        program.capacity = 512;
    }
    // The fakes are not the program's to release.
    static void Empty(ShaderProgram& program)
    {
        program.loaded = false;
        program.vertexShader = nullptr;
        program.pixelShader = nullptr;
        program.inputLayout = nullptr;
        program.vertexBuffer = nullptr;
    }
};

// The process-wide graphics records pointed at fakes for one test, and put back afterwards.
struct FakeGraphics {
    FakeDevice device;
    FakeContext context;
    FakeBuffer constants{208, D3D11_BIND_CONSTANT_BUFFER};
    FakeBuffer indices{2048, D3D11_BIND_INDEX_BUFFER};
    FakeState depthOn;
    FakeState depthOff;
    FakeView renderTarget;
    FakeDepthView depthView;
    FakeProgram test;
    FakeProgram plain;
    // Initialised before the constructor body runs, so it captures the record as it was before the
    // fakes go in.
    GraphicsContextRecord saved = GraphicsContext;

    FakeGraphics()
    {
        GraphicsContext = GraphicsContextRecord{};
        GraphicsContext.device = &device;
        GraphicsContext.context = &context;
        GraphicsContext.depthOnState = &depthOn;
        GraphicsContext.depthOffState = &depthOff;
        GraphicsContext.renderTargetView = &renderTarget;
        GraphicsContext.depthStencilView = &depthView;
        constantBuffer = &constants;
        indexBuffer = &indices;
        // Bound by hand so that a draw is recorded in full even when the test does not call
        // BeginFrame.
        context.constants = &constants;
        context.indexBuffer = &indices;
        test.Fill(testProgram);
        plain.Fill(plainProgram);
        // No program is current at the start; a test that draws through currentProgram calls
        // UseProgram first.
        currentProgram = nullptr;
    }
    // The context record gets its old value back; the other globals become null, because the fakes
    // they point at die with this object.
    ~FakeGraphics()
    {
        GraphicsContext = saved;
        constantBuffer = nullptr;
        indexBuffer = nullptr;
        FakeProgram::Empty(testProgram);
        FakeProgram::Empty(plainProgram);
        currentProgram = nullptr;
    }
};

// The point through the matrix (row vector), without the perspective division.
inline Float3 Through(const Matrix& m, Float3 p)
{
    const Float4 v = TransformPoint(m, p);
    return {v.x, v.y, v.z};
}

} // namespace fake_d3d

using namespace fake_d3d;
