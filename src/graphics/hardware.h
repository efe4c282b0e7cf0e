// What start-up learns of the graphics hardware and the machine's memory.
#pragma once

#include <cstdint>

#include "platform/d3d11.h"

struct HardwareInfoRecord {
    std::uint32_t refreshNumerator = 0;
    std::uint32_t refreshDenominator = 0;
    std::int32_t videoMemoryMB = 0;
    wchar_t gpuDescription[128] = {};
    MEMORYSTATUSEX memoryStatus = {};
    std::uint64_t totalPhysicalMemory = 0;
};

extern HardwareInfoRecord HardwareInfo;

// Start-up stage: the first adapter, its first output's refresh rate at the desktop's size, the
// adapter's name and memory, the machine's memory. 0 or the failing call's code (reported).
HRESULT EnumerateHardware();
