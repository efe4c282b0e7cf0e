/*
 * Turns shapes and meshes into indexed triangle draws. The 2D shapes and the box build their
 * vertices on the stack and pass them to Submit, which overwrites the program's vertex buffer and
 * the given index buffer for each draw. Meshes take another route: their geometry is copied once
 * into cached arrays, then into immutable buffers, which DrawMesh binds for its own draw and
 * replaces with the shared ones afterwards. The 2D shapes use the overlay transforms, while boxes
 * and meshes use objectWorld with the scene's view and projection, so the caller has to set
 * objectWorld first.
 */
#include "graphics/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/buffers.h"
#include "graphics/device.h"
#include "diagnostics/failure.h"

namespace {

constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The common end of every primitive: vertices, indices, transforms, one indexed triangle draw.
// A failed upload is reported by UpdateBuffer; the draw goes ahead with what the buffers hold.
void Submit(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
            const Vertex* vertices, std::uint32_t vertexCount, const std::uint32_t* indexData, std::uint32_t indexCount,
            const Matrix& world, const Matrix& view, const Matrix& projection, Float4 constantColor)
{
    // Nothing is bound here: the draw reads whichever buffers are bound already. The program
    // passed in must therefore be the current one and the index buffer the bound one, or the
    // upload and the draw would concern different buffers.
    if (!context || !program || !program->vertexBuffer) return;
    UpdateBuffer(context, program->vertexBuffer, vertices, vertexCount * static_cast<std::uint32_t>(sizeof(Vertex)));
    UpdateBuffer(context, indices, indexData, indexCount * static_cast<std::uint32_t>(sizeof(std::uint32_t)));
    SetTransforms(world, view, projection, context, constants, constantColor);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(indexCount, 0, 0);
}

} // namespace

void DrawRect(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
              float x, float y, float width, float height, Float4 vertexColor, Float4 constantColor)
{
    // The rectangle grows right and up from its corner, because y is negated only in the
    // translation. With x = 10, y = 20, width 100 and height 50 it covers 10 to 110 across and, in
    // overlay space with y upwards, -20 to 30.
    const Vertex vertices[4] = {{{0.0f, 0.0f, 0.0f}, vertexColor},
                                {{width, 0.0f, 0.0f}, vertexColor},
                                {{width, height, 0.0f}, vertexColor},
                                {{0.0f, height, 0.0f}, vertexColor}};
    // Both triangles run clockwise with y upwards, which Direct3D takes as front facing by
    // default.
    static constexpr std::uint32_t kIndices[6] = {0, 2, 1, 0, 3, 2};
    Submit(context, program, indices, constants, vertices, 4, kIndices, 6, TranslationMatrix(x, -y, 0.0f), overlayView,
           overlayProjection, constantColor);
}

void DrawLine(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
              float x1, float y1, float x2, float y2, float thickness, Float4 startColor, Float4 endColor,
              Float4 constantColor)
{
    // From here on y points upwards, so the length, the angle and the translation all share the
    // overlay's own direction.
    y1 = -y1;
    y2 = -y2;
    const float length = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    const float h = thickness * 0.5f;
    // The line is a flat strip along the x axis, starting at the local origin and centred on its
    // thickness. The colours sit on its two ends, so they blend along the length.
    const Vertex vertices[4] = {{{0.0f, -h, 0.0f}, startColor},
                                {{0.0f, h, 0.0f}, startColor},
                                {{length, -h, 0.0f}, endColor},
                                {{length, h, 0.0f}, endColor}};
    static constexpr std::uint32_t kIndices[6] = {0, 3, 2, 0, 1, 3};
    // A line from (0, 0) to (30, 40) becomes (0, 0) to (30, -40): length 50, angle about -53
    // degrees. Equal end points give angle 0 and length 0, a strip without area.
    const auto angle = static_cast<float>(std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1)));
    // The strip's start lies on the pivot of the rotation, so turning it leaves that point in
    // place and the translation puts it on the first end point.
    const Matrix world = MultiplyMatrices(RotationZ(angle), TranslationMatrix(x1, y1, 0.0f));
    Submit(context, program, indices, constants, vertices, 4, kIndices, 6, world, overlayView, overlayProjection,
           constantColor);
}

void DrawRectOutline(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices,
                     ID3D11Buffer* constants, float x, float y, float width, float height, float thickness,
                     Float4 lineColor, Float4 constantColor)
{
    // Each side is a DrawLine lengthened by half the thickness at both ends, which fills the
    // corners that would otherwise be notched. For x = 0, width 100 and thickness 4, the first
    // side runs from -2 to 102. As in DrawRect, (x, y) is the lower left corner.
    const float h = thickness * 0.5f;
    DrawLine(context, program, indices, constants, x - h, y, x + width + h, y, thickness, lineColor, lineColor,
             constantColor);
    DrawLine(context, program, indices, constants, x + width, y + h, x + width, y - height - h, thickness, lineColor,
             lineColor, constantColor);
    DrawLine(context, program, indices, constants, x + width + h, y - height, x - h, y - height, thickness, lineColor,
             lineColor, constantColor);
    DrawLine(context, program, indices, constants, x, y - height - h, x, y + h, thickness, lineColor, lineColor,
             constantColor);
}

void DrawEllipse(ID3D11DeviceContext* context, ShaderProgram* program, ID3D11Buffer* indices, ID3D11Buffer* constants,
                 float x, float y, float radiusX, float radiusY, Float4 vertexColor, Float4 constantColor)
{
    // Vertex 0 is the centre and vertex k + 1 lies on the unit circle at k * 9 degrees, so the fan
    // has 40 triangles. The radii come in only through the world matrix.
    Vertex vertices[42];
    vertices[0] = {{0.0f, 0.0f, 0.0f}, vertexColor};
    for (int k = 0; k <= 40; ++k) {
        const auto angle = static_cast<double>(static_cast<float>(k * std::numbers::pi / 20.0));
        vertices[k + 1] = {{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0.0f},
                           vertexColor};
    }
    std::uint32_t indexData[120];
    for (std::uint32_t k = 1; k <= 39; ++k) {
        indexData[(k - 1) * 3 + 0] = k;
        indexData[(k - 1) * 3 + 1] = k + 1;
        indexData[(k - 1) * 3 + 2] = 0;
    }
    // The last triangle closes the ring by going from vertex 40, at 351 degrees, back to vertex 1
    // at 0 degrees.
    indexData[117] = 40;
    indexData[118] = 1;
    indexData[119] = 0;
    // The negative x scale mirrors the circle. The shape stays the same, but the fan's
    // counter-clockwise triangles become clockwise like those of the other 2D shapes.
    const Matrix world = MultiplyMatrices(ScalingMatrix(-radiusX, radiusY, 1.0f), TranslationMatrix(x, -y, 0.0f));
    Submit(context, program, indices, constants, vertices, 42, indexData, 120, world, overlayView, overlayProjection,
           constantColor);
}

void DrawBox(Float3 halfExtents, Float4 vertexColor, Float4 constantColor)
{
    // Half sizes, so the box spans twice each value and is centred on the object's origin.
    const float a = halfExtents.x, b = halfExtents.y, c = halfExtents.z;
    const Vertex vertices[8] = {{{-a, -b, -c}, vertexColor}, {{a, -b, -c}, vertexColor}, {{a, b, -c}, vertexColor},
                                {{-a, b, -c}, vertexColor},  {{-a, -b, c}, vertexColor}, {{a, -b, c}, vertexColor},
                                {{a, b, c}, vertexColor},    {{-a, b, c}, vertexColor}};
    // Two triangles per face: the first 18 indices cover the three faces that meet at corner 0,
    // the other 18 the three that meet at the opposite corner 6.
    static constexpr std::uint32_t kIndices[36] = {0, 3, 2, 0, 2, 1, 0, 4, 7, 0, 7, 3, 0, 1, 5, 0, 5, 4,
                                                   6, 2, 3, 6, 3, 7, 6, 5, 1, 6, 1, 2, 6, 4, 5, 4, 6, 7};
    Submit(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, vertices, 8, kIndices, 36, objectWorld,
           sceneView, sceneProjection, constantColor);
}

void DrawMesh(Mesh& mesh, Float4 constantColor)
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    ShaderProgram* program = currentProgram;
    if (!context || !program || !program->vertexBuffer) return;
    if (!mesh.vertexBuffer || !mesh.indexBuffer || !mesh.gpuVertices || !mesh.gpuIndices) {
        // After a refused creation the mesh is skipped instead of trying, and reporting the
        // failure, on every draw.
        if (mesh.gpuBuffersRefused || !CreateMeshBuffers(mesh)) return;
    }
    // The counts are read afresh, but never beyond what the cached arrays (and buffers) hold.
    const auto m = static_cast<std::uint32_t>(std::min(mesh.indices.size(), mesh.gpuIndexCount));
    ID3D11Buffer* meshVertices = mesh.vertexBuffer.get();
    const UINT stride = sizeof(Vertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &meshVertices, &stride, &offset);
    context->IASetIndexBuffer(mesh.indexBuffer.get(), DXGI_FORMAT_R32_UINT, 0);
    SetTransforms(objectWorld, sceneView, sceneProjection, context, constantBuffer, constantColor);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(m, 0, 0);
    // Every other primitive draws through the program's buffer and the shared index buffer.
    context->IASetVertexBuffers(0, 1, &program->vertexBuffer, &program->stride, &program->offset);
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
}

bool CreateMeshBuffers(Mesh& mesh)
{
    mesh.vertexBuffer.reset();
    mesh.indexBuffer.reset();
    // A direct call is always a new attempt. Without a device the flag stays false, so DrawMesh
    // tries again on a later draw.
    mesh.gpuBuffersRefused = false;
    ID3D11Device* device = GraphicsContext.device;
    if (!device) return false;
    // The cached arrays never change once built: the buffers are immutable copies made once, here.
    const Vertex* vertices = BuildMeshVertices(mesh);
    const std::uint32_t* indices = BuildMeshIndices(mesh);
    // An empty list still gets a one-entry buffer: a width of 0 is not a buffer.
    static const Vertex kNoVertex{};
    static const std::uint32_t kNoIndex = 0;
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(std::max<std::size_t>(mesh.gpuVertexCount, 1) * sizeof(Vertex));
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    D3D11_SUBRESOURCE_DATA data{mesh.gpuVertexCount > 0 ? static_cast<const void*>(vertices) : &kNoVertex, 0, 0};
    ID3D11Buffer* vertexBuffer = nullptr;
    HRESULT hr = device->CreateBuffer(&desc, &data, &vertexBuffer);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to create model vertex buffer.\nError code: %s (0x%X)", hr);
        mesh.gpuBuffersRefused = true;
        return false;
    }
    mesh.vertexBuffer.reset(vertexBuffer);
    desc.ByteWidth = static_cast<UINT>(std::max<std::size_t>(mesh.gpuIndexCount, 1) * sizeof(std::uint32_t));
    desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    data.pSysMem = mesh.gpuIndexCount > 0 ? static_cast<const void*>(indices) : &kNoIndex;
    ID3D11Buffer* indexBufferOfMesh = nullptr;
    hr = device->CreateBuffer(&desc, &data, &indexBufferOfMesh);
    if (FAILED(hr)) {
        // The two buffers exist together or not at all, so the vertex buffer goes when the index
        // buffer fails.
        mesh.vertexBuffer.reset();
        ReportFailure(L"Unable to create model index buffer.\nError code: %s (0x%X)", hr);
        mesh.gpuBuffersRefused = true;
        return false;
    }
    mesh.indexBuffer.reset(indexBufferOfMesh);
    return true;
}

std::uint32_t* BuildMeshIndices(Mesh& mesh)
{
    // A non-null pointer means built, even for an empty mesh, as make_unique gives a non-null
    // pointer for zero elements too. Later changes to mesh.indices do not reach the copy until
    // ReleaseMeshArrays has run. The mesh keeps ownership of the returned array.
    if (mesh.gpuIndices) return mesh.gpuIndices.get();
    mesh.gpuIndices = std::make_unique<std::uint32_t[]>(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) mesh.gpuIndices[i] = mesh.indices[i];
    mesh.gpuIndexCount = mesh.indices.size();
    return mesh.gpuIndices.get();
}

Vertex* BuildMeshVertices(Mesh& mesh)
{
    if (mesh.gpuVertices) return mesh.gpuVertices.get();
    mesh.gpuVertices = std::make_unique<Vertex[]>(mesh.positions.size());
    // The mesh has positions only here, so each vertex is given white as its colour.
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) mesh.gpuVertices[i] = {mesh.positions[i], kWhite};
    mesh.gpuVertexCount = mesh.positions.size();
    return mesh.gpuVertices.get();
}

void ReleaseMeshArrays(Mesh& mesh)
{
    mesh.gpuIndices.reset();
    mesh.gpuVertices.reset();
    mesh.gpuIndexCount = 0;
    mesh.gpuVertexCount = 0;
    // The buffers are copies of the arrays: they go with them, and a new geometry gets a new try.
    mesh.vertexBuffer.reset();
    mesh.indexBuffer.reset();
    mesh.gpuBuffersRefused = false;
}
