/*
 * Fills the entity list with the starting bodies and advances the world once per frame.
 * BuildStartingScene needs the physics stage to have run, since it adds to dynamicsWorld and its
 * platforms are later found by entity index. UpdateWorld then drives the platforms from one shared
 * clock before the player, the physics step and the camera.
 */
#include "world/scene.h"

#include <cmath>
#include <numbers>

#include "app/game_state.h"
#include "console/console_buffer.h"
#include "graphics/transforms.h"
#include "world/entity.h"
#include "world/model_import.h"
#include "world/physics.h"
#include "world/player.h"
#include "world/player_camera.h"

double platformClock = 0.0;

namespace {

struct SceneEntity {
    btVector3 origin;
    BodyKind kind;
    btVector3 size;
    float mass;
};

const SceneEntity kStartingScene[] = {
    {{-3, 1, -1}, StaticCcd, {0.3f, 2, 5}, 0},           // wall
    {{0, 0.5f, 0}, Kinematic, {0.45f, 0.15f, 0.45f}, 0}, // spinning platform
    {{3, 1, 0}, Kinematic, {0.45f, 0.15f, 0.45f}, 0},    // sliding platform
    {{3, 2, 2}, Kinematic, {0.45f, 0.15f, 0.45f}, 0},    // rising and sinking platform
    {{0, 6, 0}, Dynamic, {0.3f, 0.3f, 0.3f}, 10},        {{0, 40, 0}, Dynamic, {0.3f, 0.3f, 0.3f}, 10},
    {{0, 80, 0}, Dynamic, {0.3f, 0.3f, 0.3f}, 10},       {{3, 4, 2}, Dynamic, {0.3f, 0.3f, 0.3f}, 10},
};

// Ground is entity 0, the player 1 and the wall 2, so the table's second row lands at 3.
// Reordering the table or registering another body earlier shifts these indices.
constexpr std::size_t kSpinningPlatform = 3;
constexpr std::size_t kSlidingPlatform = 4;
constexpr std::size_t kRisingPlatform = 5;

} // namespace

bool BuildStartingScene()
{
    for (const SceneEntity& item : kStartingScene) {
        auto* motionState = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), item.origin));
        Entity* entity = item.kind == Dynamic
                             ? CreateEntity(item.kind, Box, item.mass, item.size, motionState, dynamicsWorld)
                             : CreateEntityWithInertia(item.kind, Box, item.mass, item.size, motionState,
                                                       btVector3(0, 0, 0), dynamicsWorld);
        entities.push_back(entity);
    }
    // A failed load leaves the model as it was, and the result is still true.
    LoadModel(Player.model, "chara.fbx");
    return true;
}

void AnimatePlatforms(double frameTime)
{
    // The clock is an angle growing by a quarter turn per second, so a cycle lasts four seconds.
    platformClock += frameTime * std::numbers::pi / 2;
    if (platformClock >= 2 * std::numbers::pi) platformClock = 0.0;
    const float t = static_cast<float>(platformClock);
    const float s = std::sin(t);
    const float c = std::cos(t);

    if (entities.size() > kSpinningPlatform) {
        Matrix spin = IdentityMatrix();
        spin.m[0][0] = c;
        spin.m[0][2] = -s;
        spin.m[2][0] = s;
        spin.m[2][2] = c;
        spin.m[3][1] = 0.5f;
        SetEntityTransform(entities[kSpinningPlatform], spin);
    }
    if (entities.size() > kSlidingPlatform) SetEntityTransform(entities[kSlidingPlatform], TranslationMatrix(3, 1, s));
    // Height runs between 0.5 and 1.5: a quarter through the cycle s is 1 and y is 0.5.
    if (entities.size() > kRisingPlatform)
        SetEntityTransform(entities[kRisingPlatform], TranslationMatrix(3, 1 - 0.5f * s, 2));
}

void UpdateWorld()
{
    const double frameTime = FrameClock.frameTime;
    if (GameState == Playing) {
        Player.moveEnabled = !DevConsole.open;
        Camera.lookEnabled = !DevConsole.open;
        // Platforms move first because CheckGround derives the player's carried velocity from
        // their new transforms, for the step that StepPhysics takes next.
        AnimatePlatforms(frameTime);
        UpdatePlayer();
        StepPhysics(frameTime);
        UpdateCamera(frameTime);
    } else if (GameState == Paused && !DevConsole.open) {
        Camera.lookEnabled = true;
        UpdateCamera(frameTime);
    }
}
