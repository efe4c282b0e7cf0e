/*
 * Measures this process's share of the machine's processor time from the difference between two
 * readings of the system and process times. PerfMonitor holds the earlier reading, the last result
 * and the history that the statistics panel plots. PrimeCpuHistory fills that history with zeros;
 * SampleCpuUsage then appends to it and drops the oldest entry once it is full.
 */
#include "diagnostics/perf_monitor.h"

#include "platform/win32.h"
#include "platform/journal/journal.h"

PerfMonitorRecord PerfMonitor;

namespace {
std::uint64_t HundredNs(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
} // namespace

void PrimeCpuHistory()
{
    PerfMonitorRecord& p = PerfMonitor;
    p.historyCapacity = 100;
    // Starts at 1, so 99 zeros go in and the first sample makes the full 100.
    for (int i = 1; i < p.historyCapacity; ++i) p.usageHistory.push_back(0);
    while (p.usageHistory.size() > p.historyCapacity) p.usageHistory.pop_front();
}

std::uint16_t SampleCpuUsage()
{
    PerfMonitorRecord& p = PerfMonitor;
    std::uint16_t u = p.lastUsage;
    // Only the caller that raises busy from 0 measures; an overlapping one reuses the last result.
    if (p.busy.fetch_add(1) == 0) {
        const std::uint64_t now = JournalGetTickCount();
        std::uint64_t idle = 0, kernel = 0, user = 0, processKernel = 0, processUser = 0;
        // A replay takes the recorded times instead of asking the system.
        const auto systemTimes = [&] {
            FILETIME idleTime{}, kernelTime{}, userTime{};
            if (!GetSystemTimes(&idleTime, &kernelTime, &userTime)) return false;
            idle = HundredNs(idleTime), kernel = HundredNs(kernelTime), user = HundredNs(userTime);
            return true;
        };
        const auto processTimes = [&] {
            FILETIME creationTime{}, exitTime{}, kernelTime{}, userTime{};
            if (!GetProcessTimes(GetCurrentProcess(), &creationTime, &exitTime, &kernelTime, &userTime)) return false;
            processKernel = HundredNs(kernelTime), processUser = HundredNs(userTime);
            return true;
        };
        // Too early or without times, the call ends before the history grows.
        if (now - p.lastSampleTick <= 200 || !JournalSystemTimes(systemTimes, idle, kernel, user) ||
            !JournalProcessTimes(processTimes, processKernel, processUser)) {
            p.busy.fetch_sub(1);
            return u;
        }
        if (p.lastSampleTick != 0) {
            // System kernel time already includes idle time, so kernel + user is all processor
            // time: 8000000 units elapsed with 1000000 used gives 12.5, stored as 12.
            const std::uint64_t system = (kernel + user) - (p.prevSystemKernel + p.prevSystemUser);
            if (system != 0) {
                const std::uint64_t process = (processKernel + processUser) - (p.prevProcessKernel + p.prevProcessUser);
                p.lastUsage =
                    static_cast<std::uint16_t>(static_cast<double>(process) * 100.0 / static_cast<double>(system));
            }
        }
        p.prevSystemKernel = kernel;
        p.prevSystemUser = user;
        p.prevProcessKernel = processKernel;
        p.prevProcessUser = processUser;
        p.lastSampleTick = JournalGetTickCount();
        u = p.lastUsage;
    }
    p.busy.fetch_sub(1);
    // 0xFFFF becomes -1 here and enters the history as 0, while the caller still gets 0xFFFF.
    const auto signedUsage = static_cast<std::int16_t>(u);
    p.currentUsage = signedUsage < 0 ? std::int16_t{0} : signedUsage > 100 ? std::int16_t{100} : signedUsage;
    p.usageHistory.push_back(static_cast<std::uint16_t>(p.currentUsage));
    if (p.usageHistory.size() > p.historyCapacity) p.usageHistory.pop_front();
    return u;
}
