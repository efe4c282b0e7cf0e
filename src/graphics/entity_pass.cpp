#include "graphics/entity_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "graphics/box_batch.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "graphics/vertex_numbers.h"
#include "world/entity.h"
#include "world/player.h"

namespace {

constexpr Float4 kWhite{1, 1, 1, 1};

Float4 BoxColor(const Entity& entity)
{
    if (entity.kind == StaticCcd) return kWhite;
    if (entity.kind == Kinematic) return {2, 1, 1, 1};
    switch (entity.body->getActivationState()) {
    case ACTIVE_TAG:
        return {0.9f, 1.1f, 2.0f, 1.0f};
    case WANTS_DEACTIVATION:
        return {1, 0, 0, 1};
    default: // ISLAND_SLEEPING and the rest
        return kWhite;
    }
}

constexpr Float4 kMarkerRed{1, 0, 0, 1};

// The model's vertex markers, kept from frame to frame. Positions that repeat (a mesh written with
// the corners of every triangle apart repeats each point several times) project to the same square:
// every square is the same red, at the same depth, so one of them leaves the same pixels as all.
struct VertexMarkers {
    std::vector<Float3> positions;       // the mesh positions the lists below were made from
    std::vector<std::uint32_t> distinct; // the first position of each value
    std::vector<std::uint32_t> slot;     // for each position, its value's place in distinct
    // What the squares were last projected with, and the results (overlay coordinates, per value).
    Matrix world{};
    Matrix viewProjection{};
    float width = 0, height = 0;
    bool projected = false;
    std::vector<Float3> screen;
    std::vector<std::uint32_t> squares; // values whose square is in the vertex buffer, in order
    ID3D11Device* device = nullptr;     // the device the buffers belong to
    OwnedGpuBuffer vertexBuffer;        // four vertices per square, overlay world coordinates
    OwnedGpuBuffer indexBuffer;         // six indices per square
    std::size_t capacity = 0;           // squares the two buffers hold
    bool uploaded = false;              // the vertex buffer holds the squares listed
};
VertexMarkers vertexMarkers;

void FindDistinctPositions(const Mesh& mesh)
{
    const std::size_t n = mesh.positions.size();
    if (vertexMarkers.positions.size() == n &&
        (n == 0 || std::memcmp(vertexMarkers.positions.data(), mesh.positions.data(), n * sizeof(Float3)) == 0))
        return;
    vertexMarkers.positions = mesh.positions;
    vertexMarkers.distinct.clear();
    vertexMarkers.slot.assign(n, 0);
    struct Bits {
        std::uint32_t x, y, z;
        bool operator==(const Bits&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Bits& b) const
        {
            return (static_cast<std::size_t>(b.x) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<std::size_t>(b.y) * 0xC2B2AE3D27D4EB4Full) ^
                   (static_cast<std::size_t>(b.z) * 0x165667B19E3779F9ull);
        }
    };
    // Equal bits give equal projections; values equal but for their bits (0 and -0) are kept apart.
    std::unordered_map<Bits, std::uint32_t, Hash> first;
    first.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Bits key{};
        std::memcpy(&key, &mesh.positions[i], sizeof key);
        const auto [found, added] = first.try_emplace(key, static_cast<std::uint32_t>(vertexMarkers.distinct.size()));
        if (added) vertexMarkers.distinct.push_back(static_cast<std::uint32_t>(i));
        vertexMarkers.slot[i] = found->second;
    }
    vertexMarkers.projected = false;
    vertexMarkers.uploaded = false;
}

// Equal bits project equally (a -0 or a NaN among them included): the sameness the markers' cache needs.
bool SameBits(const Matrix& a, const Matrix& b)
{
    std::array<std::uint32_t, 16> x{}, y{};
    static_assert(sizeof x == sizeof(Matrix));
    std::memcpy(x.data(), &a, sizeof x);
    std::memcpy(y.data(), &b, sizeof y);
    return x == y;
}

// Projects every distinct position, unless nothing it depends on changed since the last frame.
void ProjectMarkers(const Matrix& viewProjection, float width, float height)
{
    if (vertexMarkers.projected && SameBits(vertexMarkers.world, objectWorld) &&
        SameBits(vertexMarkers.viewProjection, viewProjection) && vertexMarkers.width == width &&
        vertexMarkers.height == height)
        return;
    vertexMarkers.screen.resize(vertexMarkers.distinct.size());
    for (std::size_t k = 0; k < vertexMarkers.distinct.size(); ++k) {
        const Float4 p = TransformPoint(objectWorld, vertexMarkers.positions[vertexMarkers.distinct[k]]);
        vertexMarkers.screen[k] = ProjectToScreen(viewProjection, {p.x, p.y, p.z}, width, height);
    }
    vertexMarkers.world = objectWorld;
    vertexMarkers.viewProjection = viewProjection;
    vertexMarkers.width = width;
    vertexMarkers.height = height;
    vertexMarkers.projected = true;
    vertexMarkers.uploaded = false;
}

// Room for the squares in the marker buffers: the vertex buffer is rewritten when the squares move,
// the index buffer never changes.
bool ReserveMarkerBuffers(std::size_t squares)
{
    ID3D11Device* device = GraphicsContext.device;
    if (squares <= vertexMarkers.capacity && vertexMarkers.vertexBuffer && vertexMarkers.indexBuffer &&
        vertexMarkers.device == device)
        return true;
    if (!device) return false;
    std::size_t capacity = std::max<std::size_t>(vertexMarkers.capacity, 1024);
    while (capacity < squares) capacity *= 2;
    vertexMarkers.vertexBuffer.reset();
    vertexMarkers.indexBuffer.reset();
    vertexMarkers.capacity = 0;
    vertexMarkers.uploaded = false;

    ID3D11Buffer* vertices = CreateDynamicVertexBuffer(device, capacity * 4 * sizeof(Vertex));
    if (!vertices) return false;
    vertexMarkers.vertexBuffer.reset(vertices);
    // DrawRect's triangles: 0, 2, 1 and 0, 3, 2.
    constexpr std::uint32_t kCorners[6] = {0, 2, 1, 0, 3, 2};
    ID3D11Buffer* indices = CreateRepeatedIndexBuffer(device, kCorners, 6, capacity, 4);
    if (!indices) {
        vertexMarkers.vertexBuffer.reset();
        return false;
    }
    vertexMarkers.indexBuffer.reset(indices);
    vertexMarkers.capacity = capacity;
    vertexMarkers.device = device;
    return true;
}

// The red squares of every distinct position in one draw, as DrawRect would place each: its
// translation is added to the corners here, which gives the same floats the vertex shader's world
// step gives, and the draw's world is the identity. Squares at positions that are not finite numbers
// are left to DrawRect. False when the buffers cannot be had: the caller draws the squares one by one.
bool DrawMarkerSquares(ID3D11DeviceContext* context)
{
    ShaderProgram* program = currentProgram;
    if (!context || !program || !program->vertexBuffer) return true;
    if (vertexMarkers.device != GraphicsContext.device) vertexMarkers.uploaded = false;
    if (!vertexMarkers.uploaded) {
        vertexMarkers.squares.clear();
        const float width = static_cast<float>(Settings.ResolutionX), height = static_cast<float>(Settings.ResolutionY);
        // A 2 x 2 square lights the two columns and rows whose pixel centres it holds: where its edges
        // are clear of every centre, those after left - 0.5 and top - 0.5. A square whose four pixels
        // squares listed before it light already changes none of them (one colour, one depth), so it
        // is left out: on a dense model most are. Squares with an edge near a centre are always drawn
        // and light nothing here, so rounding decides nothing.
        constexpr float kClear = 1.0f / 64;
        // Pixels -3 .. size + 2 are tracked: squares there may still light a pixel of the buffer.
        const int columns = std::max(Settings.ResolutionX, 0) + 6, rows = std::max(Settings.ResolutionY, 0) + 6;
        std::vector<std::uint64_t> lit((static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) + 63) / 64);
        const auto at = [&](int c, int r) {
            return static_cast<std::size_t>(r + 3) * static_cast<std::size_t>(columns) +
                   static_cast<std::size_t>(c + 3);
        };
        const auto isLit = [&](std::size_t bit) { return (lit[bit / 64] >> (bit % 64)) & 1u; };
        for (std::size_t k = 0; k < vertexMarkers.screen.size(); ++k) {
            const Float3 s = vertexMarkers.screen[k];
            if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
            const float left = width * 0.5f + s.x - 1, top = height * 0.5f + s.y - 1;
            if (left < -3 || top < -3 || left > width + 1 || top > height + 1) continue; // no pixel of the buffer
            const float column = std::ceil(left - 0.5f), row = std::ceil(top - 0.5f);
            const float fx = left - 0.5f - (column - 1), fy = top - 0.5f - (row - 1);
            if (fx > kClear && fx < 1 - kClear && fy > kClear && fy < 1 - kClear) {
                const int c = static_cast<int>(column), r = static_cast<int>(row);
                const std::size_t bits[4] = {at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)};
                if (isLit(bits[0]) && isLit(bits[1]) && isLit(bits[2]) && isLit(bits[3])) continue;
                for (const std::size_t bit : bits) lit[bit / 64] |= std::uint64_t{1} << (bit % 64);
            }
            vertexMarkers.squares.push_back(static_cast<std::uint32_t>(k));
        }
        if (!ReserveMarkerBuffers(vertexMarkers.squares.size())) return false;
        std::vector<Vertex> vertices;
        vertices.reserve(vertexMarkers.squares.size() * 4);
        for (const std::uint32_t k : vertexMarkers.squares) {
            const float x = vertexMarkers.screen[k].x - 1, y = -(vertexMarkers.screen[k].y + 1);
            vertices.push_back({{0.0f + x, 0.0f + y, 0.0f}, kMarkerRed});
            vertices.push_back({{2.0f + x, 0.0f + y, 0.0f}, kMarkerRed});
            vertices.push_back({{2.0f + x, 2.0f + y, 0.0f}, kMarkerRed});
            vertices.push_back({{0.0f + x, 2.0f + y, 0.0f}, kMarkerRed});
        }
        if (FAILED(UpdateBuffer(context, vertexMarkers.vertexBuffer.get(), vertices.data(),
                                static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)))))
            return false;
        vertexMarkers.uploaded = true;
    }
    if (!vertexMarkers.squares.empty()) {
        ID3D11Buffer* squares = vertexMarkers.vertexBuffer.get();
        const UINT stride = sizeof(Vertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &squares, &stride, &offset);
        context->IASetIndexBuffer(vertexMarkers.indexBuffer.get(), DXGI_FORMAT_R32_UINT, 0);
        SetTransforms(identityMatrix, overlayView, overlayProjection, context, constantBuffer, kWhite);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->DrawIndexed(static_cast<UINT>(vertexMarkers.squares.size() * 6), 0, 0);
        context->IASetVertexBuffers(0, 1, &program->vertexBuffer, &program->stride, &program->offset);
        context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    }
    for (std::size_t k = 0; k < vertexMarkers.screen.size(); ++k) {
        const Float3 s = vertexMarkers.screen[k];
        if (!std::isfinite(s.x) || !std::isfinite(s.y))
            DrawRect(context, program, indexBuffer, constantBuffer, s.x - 1, s.y + 1, 2, 2, kMarkerRed, kWhite);
    }
    return true;
}

} // namespace

EntityPassShortcuts entityPassShortcuts;

bool BoxOutsideView(const Matrix& world, Float3 halfExtents, const Matrix& viewProjection)
{
    // The box's centre and its three half axes in clip space (row vectors: p' = p * M).
    const Matrix toClip = MultiplyMatrices(world, viewProjection);
    const float extent[3] = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
    const auto* centre = toClip.m[3];
    // Each plane as weights of (x, y, z, w): -w <= x <= w, -w <= y <= w, 0 <= z <= w.
    static constexpr float kPlanes[6][4] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                            {0, -1, 0, 1}, {0, 0, 1, 0},  {0, 0, -1, 1}};
    for (const auto& plane : kPlanes) {
        const auto along = [&](const float* v) {
            return plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] + plane[3] * v[3];
        };
        const float middle = along(centre);
        float reach = 0.0f; // how far the box's corners reach from its centre towards the plane
        float scale = std::fabs(middle);
        for (int axis = 0; axis < 3; ++axis) {
            const float part = std::fabs(along(toClip.m[axis])) * extent[axis];
            reach += part;
            scale += part;
        }
        // Outside only by a clear margin: the GPU's own rounding never brings such a box back.
        if (middle + reach < -1e-3f * scale - 1e-6f) return true;
    }
    return false;
}

void DrawEntityPass()
{
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOnState, 1);
    UseProgram(testProgram);
    const Matrix viewProjection = MultiplyMatrices(sceneView, sceneProjection);

    // Every box is drawn with the same program and states: they may all go in one run of draws.
    const bool batching = entityPassShortcuts.batchBoxes && BeginBoxBatch();
    // The length is read at every step: nothing may change it here, but nothing is assumed either.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& entity = *entities[i];
        if (entity.kind == Character) continue;
        const Matrix world = GetEntityMatrix(&entity);
        const Float3 halfExtents{entity.size.x(), entity.size.y(), entity.size.z()};
        // A box no pixel of which can be on screen is not drawn at all.
        if (entityPassShortcuts.cullBoxes && BoxOutsideView(world, halfExtents, viewProjection)) continue;
        if (batching) {
            QueueBox(world, halfExtents, BoxColor(entity));
        } else {
            objectWorld = world;
            DrawBox(halfExtents, BoxColor(entity), kWhite);
        }
        objectWorld = identityMatrix;
    }
    if (batching) FlushBoxBatch();

    if (Player.entity != nullptr) {
        // The model's feet are at its origin: lower it by the body's half height.
        objectWorld =
            MultiplyMatrices(GetEntityMatrix(Player.entity), TranslationMatrix(0, -Player.entity->size.y(), 0));
        DrawModel(Player.model, DebugToggles.showPhysics);
    }
}

void DrawModel(Mesh& mesh, bool markers)
{
    if (mesh.positions.empty()) return;

    const Matrix upright =
        MultiplyMatrices(MultiplyMatrices(ScalingMatrix(-0.0016f, 0.0016f, 0.0016f),
                                          RotationAboutAxis({0, 1, 0}, std::numbers::pi_v<float> / 2)),
                         RotationAboutAxis({1, 0, 0}, -std::numbers::pi_v<float> / 2));
    objectWorld = MultiplyMatrices(upright, objectWorld);
    DrawMesh(mesh, kWhite);
    if (!markers) return;

    ID3D11DeviceContext* context = GraphicsContext.context;
    const Matrix viewProjection = MultiplyMatrices(sceneView, sceneProjection);
    const float width = static_cast<float>(Settings.ResolutionX);
    const float height = static_cast<float>(Settings.ResolutionY);

    const Float4 origin = TransformPoint(objectWorld, {0, 0, 0});
    const Float3 o = ProjectToScreen(viewProjection, {origin.x, origin.y, origin.z}, width, height);
    DrawRect(context, currentProgram, indexBuffer, constantBuffer, o.x - 2, o.y + 2, 4, 4, {0, 1, 0, 1}, kWhite);

    const std::size_t n = mesh.positions.size();
    // The screen's centre in whole pixels.
    const int centreX = Settings.ResolutionX / 2, centreY = Settings.ResolutionY / 2;
    const auto halfWidth = static_cast<float>(centreX);
    const auto halfHeight = static_cast<float>(centreY);
    const NumberMetrics metrics{DigitAdvance(consolasFont, 12), 15, 12};
    const auto number = [&](std::size_t i, Float3 s) {
        QueueNumber(consolasFont, i, halfWidth + s.x + 1, halfHeight + s.y + 1, 12,
                    0xFF000000u + static_cast<std::uint32_t>((i * 255) / n));
    };
    static NumberPlaces places;
    if (entityPassShortcuts.batchMarkers) {
        FindDistinctPositions(mesh);
        ProjectMarkers(viewProjection, width, height);
        if (DrawMarkerSquares(context)) {
            const auto screenOf = [&](std::size_t i) { return vertexMarkers.screen[vertexMarkers.slot[i]]; };
            PlaceVertexNumbers(n, Settings.ResolutionX, Settings.ResolutionY, metrics, places, &vertexMarkers.distinct,
                               screenOf, [&](std::size_t i) { number(i, screenOf(i)); });
            return;
        }
    }
    std::vector<Float3> screen(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Float4 p = TransformPoint(objectWorld, mesh.positions[i]);
        screen[i] = ProjectToScreen(viewProjection, {p.x, p.y, p.z}, width, height);
        DrawRect(context, currentProgram, indexBuffer, constantBuffer, screen[i].x - 1, screen[i].y + 1, 2, 2,
                 kMarkerRed, kWhite);
    }
    PlaceVertexNumbers(
        n, Settings.ResolutionX, Settings.ResolutionY, metrics, places, nullptr,
        [&](std::size_t i) { return screen[i]; },
        [&](std::size_t i) {
            // Without the shortcuts each number is a text of its own.
            wchar_t digits[24];
            const int length = std::swprintf(digits, std::size(digits), L"%zu", i);
            QueueText(consolasFont, std::wstring_view(digits, static_cast<std::size_t>(std::max(length, 0))),
                      halfWidth + screen[i].x + 1, halfHeight + screen[i].y + 1, 12,
                      0xFF000000u + static_cast<std::uint32_t>((i * 255) / n), 0);
        });
}
