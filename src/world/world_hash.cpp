/*
 * Folds the bodies, camera, game state, selection and console text into one number by threading a
 * running hash through a chain of helpers. Each helper takes the hash so far and returns it
 * extended, so the result depends on the order of the calls as well as on the values.
 */
#include "world/world_hash.h"

#include <cstring>
#include <string>

#include "app/game_state.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "platform/journal/journal_format.h"
#include "world/entity.h"
#include "world/player.h"
#include "world/player_camera.h"

namespace {

template <typename T> std::uint64_t MixValue(std::uint64_t hash, const T& value)
{
    // Hashes the object's raw bytes, so T should have no padding, and its width counts: sizes are
    // cast to 64 bits before they come here. Floats compare by bits, so 0.0 and -0.0 differ.
    return Fnv1a64(&value, sizeof value, hash);
}

std::uint64_t Mix(std::uint64_t hash, const btVector3& v)
{
    // Copied out because btVector3 also stores a fourth component, which must stay out of the
    // hash.
    const btScalar values[3] = {v.x(), v.y(), v.z()};
    return Fnv1a64(values, sizeof values, hash);
}

std::uint64_t Mix(std::uint64_t hash, const Float3& v)
{
    const float values[3] = {v.x, v.y, v.z};
    return Fnv1a64(values, sizeof values, hash);
}

// Its length, then each unit widened to 32 bits: the same text hashes alike whatever wchar_t's size.
std::uint64_t Mix(std::uint64_t hash, const std::wstring& text)
{
    // Without the length, the lines "ab", "c" and "a", "bc" would feed in the same units.
    hash = MixValue(hash, static_cast<std::uint64_t>(text.size()));
    for (const wchar_t c : text) hash = MixValue(hash, static_cast<std::uint32_t>(c));
    return hash;
}

std::uint64_t MixBodies(std::uint64_t hash)
{
    hash = MixValue(hash, static_cast<std::uint64_t>(entities.size()));
    for (const Entity* entity : entities) {
        const btRigidBody* body = entity ? entity->body : nullptr;
        if (!body) {
            // A null entity or one without a body still leaves a mark, so its place in the list
            // counts.
            hash = Fnv1a64("-", 1, hash);
            continue;
        }
        const btTransform& t = body->getWorldTransform();
        for (int row = 0; row < 3; ++row) hash = Mix(hash, t.getBasis()[row]);
        hash = Mix(hash, t.getOrigin());
        hash = Mix(hash, body->getLinearVelocity());
        hash = Mix(hash, body->getAngularVelocity());
    }
    return hash;
}

std::uint64_t MixCamera(std::uint64_t hash)
{
    hash = MixValue(hash, static_cast<std::uint8_t>(Camera.lookEnabled));
    hash = Mix(hash, Camera.eye);
    hash = Mix(hash, Camera.eyeGoal);
    hash = MixValue(hash, Camera.eyeSmoothing);
    hash = Mix(hash, Camera.focus);
    hash = Mix(hash, Camera.focusGoal);
    hash = MixValue(hash, Camera.focusSmoothing);
    hash = MixValue(hash, Camera.heading);
    for (const float value : {orbitYaw, orbitPitch, zoom, fovScale}) hash = MixValue(hash, value);
    return hash;
}

std::uint64_t MixConsole(std::uint64_t hash)
{
    hash = MixValue(hash, static_cast<std::uint8_t>(DevConsole.open));
    hash = MixValue(hash, static_cast<std::uint64_t>(DevConsole.lines.size()));
    for (const std::wstring& line : DevConsole.lines) hash = Mix(hash, line);
    hash = Mix(hash, DevConsole.pendingLine);
    return Mix(hash, DevConsole.input);
}

} // namespace

std::uint64_t WorldHash()
{
    // Hashing no bytes yields the starting value that the first helper extends.
    std::uint64_t hash = Fnv1a64(nullptr, 0);
    hash = MixBodies(hash);
    hash = MixCamera(hash);
    hash = MixValue(hash, GameState);
    hash = MixValue(hash, selectedEntityIndex);
    return MixConsole(hash);
}
