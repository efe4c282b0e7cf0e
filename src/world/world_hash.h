// One number for the state of the world: what a replay must reproduce bit for bit.
#pragma once

#include <cstdint>

// FNV-1a over every entity's transform (rotation rows and origin) and linear and angular velocity,
// bit for bit, in creation order.
std::uint64_t WorldHash();
