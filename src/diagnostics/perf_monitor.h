// CPU-usage sampling for the statistics panel.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

struct PerfMonitorRecord {
    std::uint64_t prevSystemKernel = 0;
    std::uint64_t prevSystemUser = 0;
    std::uint64_t prevProcessKernel = 0;
    std::uint64_t prevProcessUser = 0;
    std::uint16_t lastUsage = 0xFFFF;
    std::uint64_t lastSampleTick = 0;
    std::atomic<std::int32_t> busy{0};
    std::uint8_t historyCapacity = 100;
    std::int16_t currentUsage = 0;
    std::deque<std::uint16_t> usageHistory;
};

extern PerfMonitorRecord PerfMonitor;

void PrimeCpuHistory();
// The share of the machine's processor time this process used since the last measurement, in
// percent; measured at most every 200 ms, -1 (0xFFFF) until two measurements exist.
std::uint16_t SampleCpuUsage();
// The statistics panel with its lower right corner at (x, y) in overlay coordinates.
void DrawStatisticsPanel(float x, float y);

struct Float4;
// The frame-count bar for f frames in the current second: red to green up to 255, then green to
// blue; its end x for a panel corner at x, truncated, stopping at the position of 256.
Float4 FrameBarColour(std::int32_t framesThisSecond);
float FrameBarEnd(float x, std::int32_t framesThisSecond);

// The working set the panel showed last; a failed query leaves it as it was.
extern std::size_t panelWorkingSet;
