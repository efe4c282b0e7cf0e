/*
 * Draws the fixed parts of a frame: BeginFrame clears the targets and binds the shared index and
 * constant buffers, DrawGridPass draws the ground lines, and DrawOverlayPass draws what the
 * current game state lays over the picture. Scene lines take one of two routes, chosen by
 * sceneLines.gathering: straight through the current program's vertex buffer, or collected and
 * drawn in one call by EndSceneLines. BeginFrame has to come before the passes, which rely on its
 * bindings, while each pass picks its own program and depth state.
 */
#include "graphics/frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/game_state.h"
#include "app/settings.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "world/mesh.h"

const Float4 clearColor{0.0f, 0.2f, 0.4f, 0.0f};
double pausePhase = 0.0;

namespace {

constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

struct Segment {
    Float3 from;
    Float3 to;
};
// A 4 x 4 square on the ground in four cells, and a short mark up from the origin.
constexpr Segment kGrid[7] = {
    {{-2, 0, -2}, {-2, 0, 2}}, {{0, 0, -2}, {0, 0, 2}}, {{2, 0, -2}, {2, 0, 2}},   {{-2, 0, -2}, {2, 0, -2}},
    {{-2, 0, 0}, {2, 0, 0}},   {{-2, 0, 2}, {2, 0, 2}}, {{0, 0, 0}, {0, 0.5f, 0}},
};

// State of the gathering route. The vertices come in pairs, one pair per segment, and the buffer
// is reused across batches for as long as the device recorded beside it stays the same.
struct SceneLines {
    bool gathering = false;
    std::vector<Vertex> vertices;
    ID3D11Device* device = nullptr;
    OwnedGpuBuffer buffer;
    std::size_t capacity = 0; // vertices
};
SceneLines sceneLines;

void DrawLineNow(const Vertex* vertices, std::uint32_t count)
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    UpdateBuffer(context, currentProgram->vertexBuffer, vertices, count * sizeof(Vertex));
    SetTransforms(identityMatrix, sceneView, sceneProjection, context, constantBuffer, kWhite);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    context->Draw(count, 0);
}

} // namespace

void BeginSceneLines()
{
    sceneLines.gathering = true;
    sceneLines.vertices.clear();
}

void EndSceneLines()
{
    sceneLines.gathering = false;
    std::vector<Vertex>& vertices = sceneLines.vertices;
    ID3D11DeviceContext* context = GraphicsContext.context;
    ShaderProgram* program = currentProgram;
    // The segments gathered so far are dropped here, since the next BeginSceneLines clears them.
    if (vertices.empty() || !context || !program) return;
    ID3D11Device* device = GraphicsContext.device;
    if (sceneLines.device != device || vertices.size() > sceneLines.capacity) {
        // The size doubles from at least 1024: 3000 vertices give 1024, 2048, 4096, and later
        // batches of up to 4096 reuse that buffer. A failed creation leaves the capacity at 0, so
        // the next non-empty batch tries again.
        std::size_t capacity = std::max<std::size_t>(sceneLines.capacity, 1024);
        while (capacity < vertices.size()) capacity *= 2;
        sceneLines.buffer.reset(device ? CreateDynamicVertexBuffer(device, capacity * sizeof(Vertex)) : nullptr);
        sceneLines.capacity = sceneLines.buffer ? capacity : 0;
        sceneLines.device = device;
    }
    const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    if (!sceneLines.buffer || FAILED(UpdateBuffer(context, sceneLines.buffer.get(), vertices.data(), bytes))) {
        // The program's own vertex buffer has a fixed size that a batch may exceed, so it is
        // handed one segment at a time.
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) DrawLineNow(&vertices[i], 2);
        return;
    }
    ID3D11Buffer* lines = sceneLines.buffer.get();
    const UINT stride = sizeof(Vertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &lines, &stride, &offset);
    SetTransforms(identityMatrix, sceneView, sceneProjection, context, constantBuffer, kWhite);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    context->Draw(static_cast<UINT>(vertices.size()), 0);
    // UseProgram returns early for a program that is already current and would not undo the
    // binding above, so the program's buffer must go back here for later draws.
    context->IASetVertexBuffers(0, 1, &program->vertexBuffer, &program->stride, &program->offset);
}

void BeginFrame()
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    const FLOAT color[4] = {clearColor.x, clearColor.y, clearColor.z, clearColor.w};
    context->ClearRenderTargetView(GraphicsContext.renderTargetView, color);
    context->ClearDepthStencilView(GraphicsContext.depthStencilView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    context->VSSetConstantBuffers(0, 1, &constantBuffer);
    PrimeFont(consolasFont);
    PrimeFont(arialFont);
}

void DrawSceneLine(Float3 from, Float3 to, Float4 fromColor, Float4 toColor)
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    if (!currentProgram || !context) return;
    const Vertex vertices[2] = {{from, fromColor}, {to, toColor}};
    if (sceneLines.gathering) {
        sceneLines.vertices.insert(sceneLines.vertices.end(), vertices, vertices + 2);
        return;
    }
    DrawLineNow(vertices, 2);
}

void DrawGridPass()
{
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOnState, 1);
    UseProgram(testProgram);
    constexpr Float4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Segment& segment : kGrid) DrawSceneLine(segment.from, segment.to, kBlack, kBlack);
}

void DrawOverlayPass()
{
    // The phase advances in every state and restarts once past pi, so the sine below only runs
    // through its positive half: up from 0 to 1 and down again.
    pausePhase += FrameClock.frameTime * 2.0;
    if (pausePhase > std::numbers::pi) pausePhase = 0.0;

    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
    UseProgram(plainProgram);

    const float width = static_cast<float>(Settings.ResolutionX);
    const float height = static_cast<float>(Settings.ResolutionY);
    switch (GameState) {
    case Playing:
        // Held at 0 during play so that a pause begins its pulse close to transparent.
        pausePhase = 0.0;
        break;
    case Paused: {
        // sin of the phase rounded to float can fall a hair below 0 at pi: keep the byte in range.
        const auto alpha = std::clamp(static_cast<int>(255.0f * std::sin(static_cast<float>(pausePhase))), 0, 255);
        // The alpha fills the top byte above white: a phase of pi/6 gives 255 * 0.5, cut to 127,
        // and pi/2 gives the full 255.
        QueueText(arialFont, L"GAME PAUSED", width * 0.5f, 200.0f, 30.0f,
                  (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFFu, 1);
        break;
    }
    case QuitPrompt:
        // DrawRect takes the lower left corner with y downwards, so half the width to the left and
        // half the height down centres the rectangle on the overlay's origin.
        DrawRect(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, -width * 0.5f, height * 0.5f,
                 width, height, {0.0f, 0.0f, 0.0f, 0.25f}, kWhite);
        break;
    default:
        break;
    }
}
