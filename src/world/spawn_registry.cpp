/*
 * Keeps object types in registration order and answers a spawn request by running the first
 * matching entry's callback count times.
 */
#include "world/spawn_registry.h"

#include "console/console_buffer.h"

std::vector<ObjectType> objectTypes;

bool RegisterObjectType(const std::wstring& id, SpawnCallback spawn)
{
    // A repeated id is appended too, but SpawnObject stops at the first match.
    objectTypes.push_back(ObjectType{id, spawn});
    return true;
}

bool SpawnObject(std::uint32_t count, float x, float y, float z, const std::wstring& id)
{
    for (const ObjectType& type : objectTypes) {
        if (type.id != id) {
            continue;
        }
        // Copied: a callback may register further types, which moves the list.
        const SpawnCallback spawn = type.spawn;
        // Stays false for a count of 0 or a null callback; otherwise the last call decides.
        bool result = false;
        for (std::uint32_t i = 0; i < count && spawn != nullptr; ++i) {
            result = spawn(id, x, y, z);
        }
        return result;
    }
    AddConsoleText(3, L"Unrecognized object id: '" + id + L"'\n");
    return false;
}
