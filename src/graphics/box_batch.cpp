/*
 * Gathers boxes on the CPU and draws up to 2048 of them with one indexed draw. BeginBoxBatch makes
 * the shader, layout and buffers once per device and opens a run, QueueBox appends eight vertices
 * per box and draws when the batch is full, and FlushBoxBatch draws the rest and restores the
 * scene program's bindings. They share the one batch object, so a single run is open at a time,
 * and sceneView and sceneProjection must stay the same until the flush.
 */
#include "graphics/box_batch.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "diagnostics/log.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/shaders.h"
#include "world/mesh.h"

namespace {

// One corner of a batched box: DrawBox's vertex, then the rows of the box's world matrix.
struct BoxVertex {
    Float3 position;
    Float4 color;
    Float4 world[4];
};
static_assert(sizeof(BoxVertex) == 92, "BoxVertex is uploaded as is");

// The appended offsets come to 12, 28, 44, 60 and 76, which must match BoxVertex field by field;
// each WORLD element is one matrix row.
const D3D11_INPUT_ELEMENT_DESC kBoxLayout[6] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"WORLD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// DrawBox's 36 indices.
constexpr std::uint32_t kBoxIndices[36] = {0, 3, 2, 0, 2, 1, 0, 4, 7, 0, 7, 3, 0, 1, 5, 0, 5, 4,
                                           6, 2, 3, 6, 3, 7, 6, 5, 1, 6, 1, 2, 6, 4, 5, 4, 6, 7};
// 2048 boxes need 16384 vertices of 92 bytes, 1507328 bytes in all, and 73728 indices.
constexpr std::size_t kBoxesPerDraw = 2048;

struct BoxBatch {
    bool tried = false;             // made once; a failure leaves the boxes to DrawBox for good
    ID3D11Device* device = nullptr; // the device the objects below belong to
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11InputLayout* layout = nullptr;
    OwnedGpuBuffer vertexBuffer;
    OwnedGpuBuffer indexBuffer;
    std::vector<BoxVertex> vertices;
    ShaderProgram* program = nullptr; // the scene program the run draws with
};
BoxBatch batch;

// The pointers are nulled because this runs again at the next Make, and because BeginBoxBatch
// takes null to mean that batching is unavailable.
void Release()
{
    if (batch.vertexShader) batch.vertexShader->Release();
    if (batch.layout) batch.layout->Release();
    batch.vertexShader = nullptr;
    batch.layout = nullptr;
    batch.vertexBuffer.reset();
    batch.indexBuffer.reset();
}

// Returns false at the first failure and leaves what was made so far for the caller to release.
// Objects of an earlier device go first.
bool Make(ID3D11Device* device)
{
    Release();
    ID3DBlob* blob = nullptr;
    if (FAILED(
            D3DCompileFromFile(L"./Shaders/boxes.hlsl", nullptr, nullptr, "VShader", "vs_4_0", 0, 0, &blob, nullptr))) {
        // Boxes are still drawn, one draw each: slower, so said once.
        static bool said = false;
        if (!said)
            WriteLog(L"Shaders/boxes.hlsl could not be compiled: each box is drawn on its own (slower)\n", 3, true);
        said = true;
        return false;
    }
    // The layout is checked against the shader's input signature, so the blob has to outlive both
    // calls.
    const bool made =
        SUCCEEDED(device->CreateVertexShader(blob->GetBufferPointer(), blob->GetBufferSize(), nullptr,
                                             &batch.vertexShader)) &&
        SUCCEEDED(device->CreateInputLayout(kBoxLayout, static_cast<UINT>(std::size(kBoxLayout)),
                                            blob->GetBufferPointer(), blob->GetBufferSize(), &batch.layout));
    blob->Release();
    if (!made) return false;

    ID3D11Buffer* vertices = CreateDynamicVertexBuffer(device, kBoxesPerDraw * 8 * sizeof(BoxVertex));
    if (!vertices) return false;
    batch.vertexBuffer.reset(vertices);
    // Each box's indices are raised by 8 over the one before: box 1 starts with 8, 11, 10.
    ID3D11Buffer* indexBufferOfBoxes = CreateRepeatedIndexBuffer(device, kBoxIndices, 36, kBoxesPerDraw, 8);
    if (!indexBufferOfBoxes) return false;
    batch.indexBuffer.reset(indexBufferOfBoxes);
    batch.vertices.reserve(kBoxesPerDraw * 8);
    return true;
}

void DrawGathered()
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    if (batch.vertices.empty() || !context) return;
    // QueueBox adds vertices in eights, so 24 vertices are 3 boxes and 108 indices in the draw
    // below.
    const auto boxes = static_cast<UINT>(batch.vertices.size() / 8);
    // A failed upload is reported by UpdateBuffer; the draw goes ahead with what the buffer holds,
    // as DrawBox's does.
    UpdateBuffer(context, batch.vertexBuffer.get(), batch.vertices.data(),
                 static_cast<std::uint32_t>(batch.vertices.size() * sizeof(BoxVertex)));
    ID3D11Buffer* vertices = batch.vertexBuffer.get();
    const UINT stride = sizeof(BoxVertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context->IASetIndexBuffer(batch.indexBuffer.get(), DXGI_FORMAT_R32_UINT, 0);
    context->IASetInputLayout(batch.layout);
    context->VSSetShader(batch.vertexShader, nullptr, 0);
    // The world constant is the identity because each vertex carries its box's own world matrix.
    SetTransforms(identityMatrix, sceneView, sceneProjection, context, constantBuffer, {1, 1, 1, 1});
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(boxes * 36, 0, 0);
    batch.vertices.clear();
}

} // namespace

bool BeginBoxBatch()
{
    ID3D11Device* device = GraphicsContext.device;
    ShaderProgram* program = currentProgram;
    // Only testProgram is accepted, since the batch replaces just the vertex stage and draws with
    // the pixel shader already bound.
    if (!device || !GraphicsContext.context || program != &testProgram || !program->vertexBuffer) return false;
    if (batch.device != device) {
        // A new device (tests make several) gets its own objects.
        batch.device = device;
        batch.tried = false;
    }
    if (!batch.tried) {
        // Set before Make so that a failure is not retried on every run.
        batch.tried = true;
        if (!Make(device)) Release();
    }
    if (!batch.vertexShader || !batch.layout || !batch.vertexBuffer || !batch.indexBuffer) return false;
    batch.program = program;
    batch.vertices.clear();
    return true;
}

void QueueBox(const Matrix& world, Float3 halfExtents, Float4 vertexColor)
{
    const float a = halfExtents.x, b = halfExtents.y, c = halfExtents.z;
    // The order must match kBoxIndices. The corners stay in the box's own space; the vertex shader
    // applies the world rows.
    const Float3 corners[8] = {{-a, -b, -c}, {a, -b, -c}, {a, b, -c}, {-a, b, -c},
                               {-a, -b, c},  {a, -b, c},  {a, b, c},  {-a, b, c}};
    BoxVertex vertex{};
    vertex.color = vertexColor;
    for (int row = 0; row < 4; ++row)
        vertex.world[row] = {world.m[row][0], world.m[row][1], world.m[row][2], world.m[row][3]};
    for (const Float3& corner : corners) {
        vertex.position = corner;
        batch.vertices.push_back(vertex);
    }
    // Drawing as soon as box 2048 is in keeps the upload within the vertex buffer.
    if (batch.vertices.size() >= kBoxesPerDraw * 8) DrawGathered();
}

void FlushBoxBatch()
{
    DrawGathered();
    ID3D11DeviceContext* context = GraphicsContext.context;
    ShaderProgram* program = batch.program;
    // program is null without an open run, so a flush then binds nothing.
    if (!context || !program) return;
    context->VSSetShader(program->vertexShader, nullptr, 0);
    context->IASetInputLayout(program->inputLayout);
    context->IASetVertexBuffers(0, 1, &program->vertexBuffer, &program->stride, &program->offset);
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    batch.program = nullptr;
}
