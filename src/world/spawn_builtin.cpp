// The spawn callback of the built-in object types "cube" and "test".
#include "console/console_buffer.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/spawn_registry.h"

// Ids are matched exactly, case included, so "Cube" falls through to the final false.
bool SpawnBuiltinObject(const std::wstring& id, float x, float y, float z)
{
    if (id == L"cube") {
        auto* motionState = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)));
        Entity* cube = CreateEntity(Dynamic, Box, 10.0f, btVector3(0.3f, 0.3f, 0.3f), motionState, dynamicsWorld);
        // Appended at the end, which keeps the creation order that MixBodies in world_hash.cpp
        // walks and hashes.
        entities.push_back(cube);
        return true;
    }
    if (id == L"test") {
        AddConsoleText(1, L"callback test\n");
        return true;
    }
    return false;
}
