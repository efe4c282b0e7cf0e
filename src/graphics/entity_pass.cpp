#include "graphics/entity_pass.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <numbers>
#include <string_view>

#include "app/settings.h"
#include "app/window.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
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

} // namespace

void DrawEntityPass()
{
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOnState, 1);
    UseProgram(testProgram);

    // The length is read at every step: nothing may change it here, but nothing is assumed either.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& entity = *entities[i];
        if (entity.kind == Character) continue;
        objectWorld = GetEntityMatrix(&entity);
        DrawBox({entity.size.x(), entity.size.y(), entity.size.z()}, BoxColor(entity), kWhite);
        objectWorld = identityMatrix;
    }

    if (Player.entity != nullptr) {
        // The model's feet are at its origin: lower it by the body's half height.
        objectWorld = MultiplyMatrices(GetEntityMatrix(Player.entity), TranslationMatrix(0, -Player.entity->size.y(), 0));
        DrawModel(Player.model, DebugToggles.showPhysics);
    }
}

void DrawModel(Mesh& mesh, bool markers)
{
    if (mesh.positions.empty()) return;

    const Matrix upright = MultiplyMatrices(MultiplyMatrices(ScalingMatrix(-0.0016f, 0.0016f, 0.0016f),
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
    const float halfWidth = static_cast<float>(Settings.ResolutionX / 2);
    const float halfHeight = static_cast<float>(Settings.ResolutionY / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const Float4 p = TransformPoint(objectWorld, mesh.positions[i]);
        const Float3 s = ProjectToScreen(viewProjection, {p.x, p.y, p.z}, width, height);
        DrawRect(context, currentProgram, indexBuffer, constantBuffer, s.x - 1, s.y + 1, 2, 2, {1, 0, 0, 1}, kWhite);
        const auto red = static_cast<std::uint32_t>((i * 255) / n);
        wchar_t number[24];
        const int length = std::swprintf(number, std::size(number), L"%zu", i);
        QueueText(consolasFont, std::wstring_view(number, static_cast<std::size_t>(std::max(length, 0))),
                  halfWidth + s.x + 1, halfHeight + s.y + 1, 12, 0xFF000000u + red, 0);
    }
}
