// Object types the developer console can spawn by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SpawnCallback = bool (*)(const std::wstring& id, float x, float y, float z);

struct ObjectType {
    std::wstring id;
    SpawnCallback spawn;
};

extern std::vector<ObjectType> objectTypes;

bool RegisterObjectType(const std::wstring& id, SpawnCallback spawn);
bool SpawnObject(std::uint32_t count, float x, float y, float z, const std::wstring& id);
// The callback registered for "test" and "cube".
bool SpawnBuiltinObject(const std::wstring& id, float x, float y, float z);
