// Display names of Windows virtual-key codes.
#pragma once

#include <cstdint>
#include <string>

// The name of codes 1 to 255 that have one; "???" for every other code (0, codes above 255 and the
// codes without a name). Touches no other state, so it may run during static initialisation.
std::string KeyName(std::uint32_t code);
