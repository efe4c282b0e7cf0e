/*
 * Draws the debug views straight onto the current render target with depth testing off, so they
 * cover the scene whatever its depth. DrawDebugOverlay sets the state and program, runs
 * DrawPhysics, then picks one panel by mode. DrawPhysics relies on sceneView and sceneProjection
 * still holding the camera of the frame underneath; with another camera its lines and markers
 * would not line up with the picture.
 */
#include "graphics/debug_overlay.h"

#include <cwchar>

#include "app/settings.h"
#include "app/window.h"
#include "diagnostics/perf_monitor.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "input/devices.h"
#include "input/visualisers.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/player.h"

namespace {

constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Float4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Float4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Float4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Turns a vector into the end point of a line, at a tenth of its length: from (1, 2, 3) a velocity
// of (10, 0, 0) ends at (2, 2, 3).
Float3 Along(Float3 p, const btVector3& v)
{
    return {p.x + 0.1f * v.x(), p.y + 0.1f * v.y(), p.z + 0.1f * v.z()};
}

void DrawPhysics()
{
    if (dynamicsWorld) {
        // Read once, so that the begin and end calls stay paired around Bullet's drawing.
        const bool batch = entityPassShortcuts.batchLines;
        if (batch) BeginSceneLines();
        dynamicsWorld->debugDrawWorld();
        if (batch) EndSceneLines();
    }

    const float width = static_cast<float>(Settings.ResolutionX);
    const float height = static_cast<float>(Settings.ResolutionY);
    const Matrix viewProjection = MultiplyMatrices(sceneView, sceneProjection);
    for (const Entity* entity : entities) {
        // The body is dereferenced for both velocities below, so incomplete entities are passed
        // over.
        if (!entity || !entity->body || !entity->motionState) continue;
        const Matrix world = GetEntityMatrix(entity);
        // Matrices here act on row vectors, so the translation is in the fourth row.
        const Float3 p{world.m[3][0], world.m[3][1], world.m[3][2]};
        DrawSceneLine(p, Along(p, entity->body->getLinearVelocity()), kGreen, kGreen);
        DrawSceneLine(p, Along(p, entity->body->getAngularVelocity()), kRed, kRed);
        // Screen positions count from the centre with y downwards, and DrawRect extends upwards
        // from its y. A point at (100, 50) gets a square from x 95 to 105 and y 45 to 55.
        const Float3 screen = ProjectToScreen(viewProjection, p, width, height);
        // Behind the camera: no marker.
        if (screen.z > 0.0f)
            DrawRect(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, screen.x - 5.0f,
                     screen.y + 5.0f, 10.0f, 10.0f, kRed, kWhite);
    }

    if (!Player.entity || !Player.entity->body) return;
    // Contacts are keyed by body pointer; a body without an entry has no contacts to draw.
    const auto found = contactPointsByObject.find(Player.entity->body);
    if (found == contactPointsByObject.end()) return;
    for (const btManifoldPoint* point : found->second) {
        const btVector3& onB = point->getPositionWorldOnB();
        const Float3 p{onB.x(), onB.y(), onB.z()};
        // Black marks the contact point and red the tip, which shows the normal's direction.
        DrawSceneLine(p, Along(p, point->m_normalWorldOnB), kBlack, kRed);
    }
}

void DrawInputPanel()
{
    DrawKeyboardVisualiser(0.0f, -300.0f);
    DrawMouseVisualiser(90.0f, -330.0f);
    DrawGamepadVisualiser(0.0f, -300.0f);

    // QueueText counts from the top left corner, so centre offsets need half the resolution added:
    // at 1920 x 1080 the first number lands at (1220, 360).
    const float halfWidth = static_cast<float>(Settings.ResolutionX) * 0.5f;
    const float halfHeight = static_cast<float>(Settings.ResolutionY) * 0.5f;
    wchar_t text[32];
    std::swprintf(text, 32, L"%.3f", static_cast<double>(mouse.x.value));
    QueueText(consolasFont, text, halfWidth + 260.0f, halfHeight - 180.0f, 10.0f, 0xFFFFFFFFu, 0);
    std::swprintf(text, 32, L"%.3f", static_cast<double>(mouse.y.value));
    QueueText(consolasFont, text, halfWidth + 320.0f, halfHeight - 150.0f, 10.0f, 0xFFFFFFFFu, 0);
}

} // namespace

void DrawDebugOverlay()
{
    if (!GraphicsContext.context) return;
    // The state stays bound on return; a later 3D pass has to bind depthOnState itself, as
    // DrawEntityPass does. Stencil is disabled, so the reference value 1 has no effect.
    GraphicsContext.context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
    UseProgram(plainProgram);

    if (DebugToggles.showPhysics) DrawPhysics();

    if (!DebugToggles.showPanel) return;
    switch (DebugToggles.panelMode) {
    case 0:
        // Bound again so that the panel does not depend on the program DrawPhysics left current.
        UseProgram(plainProgram);
        DrawStatisticsPanel(static_cast<float>(Settings.ResolutionX) * 0.5f,
                            static_cast<float>(Settings.ResolutionY) * 0.5f);
        break;
    case 1:
        UseProgram(plainProgram);
        DrawInputPanel();
        break;
    // Other modes show no panel.
    default:
        break;
    }
}
