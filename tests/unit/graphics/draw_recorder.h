// A stand-in for the immediate context that keeps every draw with the vertices it would have
// drawn (resolved through the indices) and the constants it would have read, so tests can check
// where overlay geometry lands without a display.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/shaders.h"
#include "graphics/transforms.h"
#include "graphics/vertex.h"
#include "platform/d3d11.h"
#include "quiet_d3d.h"

// Each fake lives in its own namespace: test files share one executable.
namespace draw_recorder {

// Ordinary memory in place of a GPU buffer. Map hands out these bytes directly, so what is written
// stays readable for Record, and the size stays at the width given here.
struct RecordingBuffer : quiet_d3d::Quiet<ID3D11Buffer> {
    explicit RecordingBuffer(UINT width)
        : desc{width, D3D11_USAGE_DYNAMIC, 0, D3D11_CPU_ACCESS_WRITE, 0, 0}, bytes(width)
    {
    }
    // The count is fixed because these buffers are members of a test object: a Release from the
    // code under test must not destroy them.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void GetDesc(D3D11_BUFFER_DESC* out) override { *out = desc; }
    D3D11_BUFFER_DESC desc;
    std::vector<unsigned char> bytes;
};

struct Bounds {
    // The limits start inside out, so the first point sets all four. Without points, left stays
    // greater than right.
    float left = 1e30f, right = -1e30f, low = 1e30f, high = -1e30f; // y upwards
    float CentreX() const { return (left + right) * 0.5f; }
    float CentreY() const { return (low + high) * 0.5f; }
};

// Vertices and constants are copies made at the time of the draw, because the next draw reuses the
// same buffers and overwrites them. The depth state is a plain pointer, meant for comparing and
// not owned.
struct RecordedDraw {
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    bool indexed = false;
    UINT count = 0;
    UINT start = 0;
    std::vector<Vertex> vertices; // in draw order
    DrawConstants constants{};
    ID3D11DepthStencilState* depthState = nullptr;

    // The constants hold transposed matrices, as SetTransforms writes them for the shader;
    // transposing once more gives back the matrix the caller passed.
    Matrix World() const { return TransposeMatrix(constants.world); }
    Matrix View() const { return TransposeMatrix(constants.view); }
    Matrix Projection() const { return TransposeMatrix(constants.projection); }
    // Each vertex through the world matrix (for overlay draws: overlay x, y upwards).
    std::vector<Float3> Points() const
    {
        std::vector<Float3> points;
        const Matrix world = World();
        for (const Vertex& v : vertices) {
            // View and projection are not applied, so world draws give world positions and overlay
            // draws give overlay units.
            const Float4 p = TransformPoint(world, v.position);
            points.push_back({p.x, p.y, p.z});
        }
        return points;
    }
    Bounds Extent() const
    {
        Bounds b;
        for (const Float3& p : Points()) {
            b.left = std::min(b.left, p.x);
            b.right = std::max(b.right, p.x);
            b.low = std::min(b.low, p.y);
            b.high = std::max(b.high, p.y);
        }
        return b;
    }
};

// Remembers the vertex and index buffers, topology and depth state last bound, and Record combines
// them into a RecordedDraw. The setters with empty bodies cover state that no recorded draw keeps.
struct DrawRecorder : quiet_d3d::QuietContext {
    std::vector<RecordedDraw> draws;
    ID3D11Buffer* vertexBuffer = nullptr;
    ID3D11Buffer* indexBuffer = nullptr;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11DepthStencilState* depthState = nullptr;
    int maps = 0;

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void OMSetRenderTargets(UINT, ID3D11RenderTargetView* const*, ID3D11DepthStencilView*) override {}
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT) override { depthState = state; }
    void OMSetBlendState(ID3D11BlendState*, const FLOAT*, UINT) override {}
    void RSSetState(ID3D11RasterizerState*) override {}
    void RSSetViewports(UINT, const D3D11_VIEWPORT*) override {}
    void IASetVertexBuffers(UINT, UINT, ID3D11Buffer* const* buffers, const UINT*, const UINT*) override
    {
        // Slot 0 is the one recorded, so the array has to hold at least one buffer.
        vertexBuffer = buffers[0];
    }
    void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT, UINT) override { indexBuffer = buffer; }
    void IASetInputLayout(ID3D11InputLayout*) override {}
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY t) override { topology = t; }
    void VSSetShader(ID3D11VertexShader*, ID3D11ClassInstance* const*, UINT) override {}
    void PSSetShader(ID3D11PixelShader*, ID3D11ClassInstance* const*, UINT) override {}
    void GSSetShader(ID3D11GeometryShader*, ID3D11ClassInstance* const*, UINT) override {}
    void HSSetShader(ID3D11HullShader*, ID3D11ClassInstance* const*, UINT) override {}
    void DSSetShader(ID3D11DomainShader*, ID3D11ClassInstance* const*, UINT) override {}
    void CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override {}
    void VSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*) override {}
    void PSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*) override {}
    HRESULT Map(ID3D11Resource* resource, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE* mapped) override
    {
        ++maps;
        // Succeeds for whatever it is given and hands out the whole storage; the map type is
        // ignored, so old bytes remain after a discard until they are overwritten. The cast is
        // unchecked: a mapped resource must be a RecordingBuffer.
        mapped->pData = static_cast<RecordingBuffer*>(resource)->bytes.data();
        return S_OK;
    }
    // Nothing to copy back, as writes went straight into the buffer's bytes.
    void Unmap(ID3D11Resource*, UINT) override {}
    void Draw(UINT count, UINT start) override { Record(false, count, start); }
    // The last argument, the base vertex, is not applied, so indices count from the start of the
    // vertex buffer.
    void DrawIndexed(UINT count, UINT start, INT) override { Record(true, count, start); }
    void ClearRenderTargetView(ID3D11RenderTargetView*, const FLOAT*) override {}
    void ClearDepthStencilView(ID3D11DepthStencilView*, UINT, FLOAT, BYTE) override {}

  private:
    void Record(bool indexed, UINT count, UINT start)
    {
        RecordedDraw draw;
        draw.topology = topology;
        draw.indexed = indexed;
        draw.count = count;
        draw.start = start;
        draw.depthState = depthState;
        // A vertex buffer must be bound by now, which UseProgram does for the overlay programs.
        const auto& vb = static_cast<RecordingBuffer*>(vertexBuffer)->bytes;
        auto vertexAt = [&](std::size_t i) {
            Vertex v{};
            // A vertex is copied just if it ends within the buffer. With room for 512, index 511
            // is the last one read, and a higher one gives an empty vertex and no read past the
            // end.
            if ((i + 1) * sizeof(Vertex) <= vb.size()) std::memcpy(&v, vb.data() + i * sizeof(Vertex), sizeof v);
            return v;
        };
        for (UINT i = 0; i < count; ++i) {
            // For an indexed draw, start counts indices and not vertices. They are 32 bits wide,
            // so a start of 6 begins at byte 24, and the value found there replaces the position
            // as the vertex number.
            std::size_t index = start + i;
            if (indexed) {
                std::uint32_t value = 0;
                std::memcpy(&value, static_cast<RecordingBuffer*>(indexBuffer)->bytes.data() + index * 4, 4);
                index = value;
            }
            draw.vertices.push_back(vertexAt(index));
        }
        // Taken from the global constant buffer, since the calls that bind constants are ignored.
        // It therefore holds what was uploaded last before this draw. The leading colons name the
        // global, not a member.
        std::memcpy(&draw.constants, static_cast<RecordingBuffer*>(::constantBuffer)->bytes.data(),
                    sizeof(DrawConstants));
        draws.push_back(std::move(draw));
    }
};

// Installs the recorder as the device context with plainProgram bound to recording buffers, and
// the overlay matrices the start-up stage would set. Undone by the destructor.
class RecordingDevice {
  public:
    RecordingDevice()
    {
        GraphicsContext.context = &recorder;
        GraphicsContext.depthOffState = depthOff;
        ::constantBuffer = &constants;
        ::indexBuffer = &indices;
        recorder.IASetIndexBuffer(&indices, DXGI_FORMAT_R32_UINT, 0);
        plainProgram.loaded = true;
        plainProgram.vertexBuffer = &vertices;
        plainProgram.stride = sizeof(Vertex);
        // The same 512 vertices that the buffer below has room for; raising one means raising the
        // other.
        plainProgram.capacity = 512;
        testProgram.loaded = true;
        testProgram.vertexBuffer = &testVertices;
        // Leaves testProgram bound on purpose: code that has to draw with plainProgram must select
        // it itself, and a check that it did so proves something.
        currentProgram = nullptr;
        UseProgram(testProgram);
        identityMatrix = IdentityMatrix();
        overlayView = LookAtMatrix({0, 0, -1}, {0, 0, 0}, {0, 1, 0});
        // Overlay units for a 1280 x 720 screen: x runs from -640 to 640 and y from -360 to 360.
        overlayProjection = OrthographicMatrix(1280, 720, 0.001f, 10000);
    }
    ~RecordingDevice()
    {
        // These globals point at members of this object, so they are cleared before the members
        // go.
        GraphicsContext.context = nullptr;
        GraphicsContext.depthOffState = nullptr;
        ::constantBuffer = nullptr;
        ::indexBuffer = nullptr;
        plainProgram.loaded = false;
        plainProgram.vertexBuffer = nullptr;
        testProgram.loaded = false;
        testProgram.vertexBuffer = nullptr;
        currentProgram = nullptr;
    }
    // A copy would leave the globals pointing at the first object, and destroying either one would
    // clear them for both.
    RecordingDevice(const RecordingDevice&) = delete;
    RecordingDevice& operator=(const RecordingDevice&) = delete;

    DrawRecorder recorder;
    RecordingBuffer vertices{512 * sizeof(Vertex)};
    RecordingBuffer testVertices{512 * sizeof(Vertex)};
    // Room for 512 indices of four bytes each.
    RecordingBuffer indices{2048};
    RecordingBuffer constants{sizeof(DrawConstants)};
    struct State : quiet_d3d::Quiet<ID3D11DepthStencilState> {
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } depthOffObject;
    // Set by its initialiser, and so ready when the constructor's body installs it. Tests compare
    // a draw's depthState with this address to see that the depth test was off.
    ID3D11DepthStencilState* depthOff = &depthOffObject;
};

} // namespace draw_recorder

using namespace draw_recorder;
