// One number for the state of the world: what a replay must reproduce bit for bit.
#pragma once

#include <cstdint>

// FNV-1a, bit for bit, over every entity's transform (rotation rows and origin) and linear and angular
// velocity in creation order; the camera (its record and the orbit's yaw, pitch, zoom and field of view);
// the game state; the selected entity; and the console's lines (finished, pending and typed).
std::uint64_t WorldHash();
