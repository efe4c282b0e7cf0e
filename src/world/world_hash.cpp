/*
 * Folds the simulation state into a single running hash, each value seeding the next, so that the
 * order of entities counts as well as their contents.
 */
#include "world/world_hash.h"

#include <cstring>

#include "platform/journal/journal_format.h"
#include "world/entity.h"

namespace {

std::uint64_t Mix(std::uint64_t hash, const btVector3& v)
{
    // Copies out the three components because btVector3 also stores a fourth, which should not
    // affect the hash.
    const btScalar values[3] = {v.x(), v.y(), v.z()};
    return Fnv1a64(values, sizeof values, hash);
}

} // namespace

std::uint64_t WorldHash()
{
    const std::uint64_t count = entities.size();
    std::uint64_t hash = Fnv1a64(&count, sizeof count);
    for (const Entity* entity : entities) {
        const btRigidBody* body = entity ? entity->body : nullptr;
        if (!body) {
            // An entity without a body still leaves a mark, so its place in the list changes the
            // result.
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
