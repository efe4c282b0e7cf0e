// Clocks, CPU times and memory figures from the kernel.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "platform/win32.h"
#include "platform/test_hooks.h"

namespace {
// Answers Win32 time, CPU and memory queries from Linux sources: the steady and boot-time clocks,
// /proc, getrusage and sysinfo. Two overrides stand in front of the real sources: a forced
// millisecond value for the clock and tick counts, and stored figures or forced failures for the
// CPU time queries. CPU times end up as 100 ns counts split into a FILETIME. The memory queries
// read the kernel directly and have no override.
const auto processStart = std::chrono::steady_clock::now();
// Negative means no override, so 0 is a valid forced time.
std::atomic<long> clockOverride{-1};
CpuTimesOverride cpuOverride;

// Splits the count into its low and high 32 bits: 0x100000005 becomes low 5, high 1.
FILETIME ToFileTime(std::uint64_t hundredNs)
{
    return FILETIME{static_cast<DWORD>(hundredNs & 0xFFFFFFFFu), static_cast<DWORD>(hundredNs >> 32)};
}
} // namespace

void SetCpuTimesOverride(const CpuTimesOverride& times)
{
    cpuOverride = times;
}

void SetClockOverride(long milliseconds)
{
    clockOverride = milliseconds;
}

long ClockMilliseconds()
{
    const long forced = clockOverride.load();
    if (forced >= 0) return forced;
    // Counts from processStart, set during static initialisation, so values begin near zero, while
    // GetTickCount64 counts from boot.
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - processStart).count());
}

std::uint64_t GetTickCount64()
{
    const long forced = clockOverride.load();
    if (forced >= 0) return static_cast<std::uint64_t>(forced);
    timespec ts{};
    // CLOCK_BOOTTIME goes on counting while the machine is suspended; CLOCK_MONOTONIC would leave
    // that time out.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // The fraction is cut, not rounded: 2 s and 345678901 ns give 2000 + 345 = 2345.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<DWORD>(GetTickCount64());
}

HANDLE GetCurrentProcess()
{
    // A pseudo handle that owns nothing; GetProcessTimes compares against this value.
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
}

BOOL GetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user)
{
    if (cpuOverride.active) {
        // A forced failure leaves the outputs and the last error as they were.
        if (!cpuOverride.systemOk) return FALSE;
        if (idle) *idle = ToFileTime(cpuOverride.idle);
        if (kernel) *kernel = ToFileTime(cpuOverride.kernel);
        if (user) *user = ToFileTime(cpuOverride.user);
        return TRUE;
    }
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    unsigned long long u = 0, nice = 0, sys = 0, idl = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &u, &nice, &sys, &idl, &iowait, &irq,
                              &softirq, &steal);
    std::fclose(f);
    // The first four fields are required. Later ones that could not be read keep their 0 and add
    // nothing to the sums.
    if (n < 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clock ticks summed over all processors, in 100 ns units. Kernel time includes idle, as on Windows.
    const std::uint64_t toHundredNs = 10000000ull / static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
    // With 100 ticks a second the factor is 100000, so 250 ticks become 25000000 units, or 2.5 s.
    // Waiting for I/O counts as idle.
    if (idle) *idle = ToFileTime((idl + iowait) * toHundredNs);
    // Because idle is contained here, busy time is kernel + user - idle.
    if (kernel) *kernel = ToFileTime((sys + irq + softirq + steal + idl + iowait) * toHundredNs);
    if (user) *user = ToFileTime((u + nice) * toHundredNs);
    return TRUE;
}

BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user)
{
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Creation and exit times are not looked up: both read zero, with or without an override.
    if (creation) *creation = FILETIME{};
    if (exit) *exit = FILETIME{};
    if (cpuOverride.active) {
        if (!cpuOverride.processOk) return FALSE;
        if (kernel) *kernel = ToFileTime(cpuOverride.processKernel);
        if (user) *user = ToFileTime(cpuOverride.processUser);
        return TRUE;
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Every thread of the process counts, the software renderer's workers included.
    auto hundredNs = [](const timeval& t) {
        // 1 s and 500000 us give 10000000 + 5000000 = 15000000 units.
        return static_cast<std::uint64_t>(t.tv_sec) * 10000000ull + static_cast<std::uint64_t>(t.tv_usec) * 10ull;
    };
    if (kernel) *kernel = ToFileTime(hundredNs(usage.ru_stime));
    if (user) *user = ToFileTime(hundredNs(usage.ru_utime));
    return TRUE;
}

BOOL GetProcessWorkingSet(std::size_t* bytes)
{
    // Asked on every frame the statistics panel shows: the file stays open and is read again from
    // its start (the kernel regenerates it on each read), a fraction of the cost of fopen and fscanf.
    static int statm = -1;
    static const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    char text[128];
    ssize_t n = -1;
    // The second attempt reopens the file after a read that failed or returned nothing.
    for (int attempt = 0; attempt < 2 && n <= 0; ++attempt) {
        if (statm < 0) statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        if (statm < 0) return FALSE;
        // Reading at offset 0 needs no seek; one byte is held back for the terminator.
        n = pread(statm, text, sizeof text - 1, 0);
        if (n <= 0) {
            close(statm);
            statm = -1;
        }
    }
    if (n <= 0) return FALSE;
    text[n] = '\0';
    // "size resident shared ...", in pages.
    char* end = nullptr;
    // The first number is parsed just to move end past it, to where the resident count begins.
    std::strtoull(text, &end, 10);
    if (end == text) return FALSE;
    char* residentEnd = nullptr;
    const unsigned long long resident = std::strtoull(end, &residentEnd, 10);
    if (residentEnd == end) return FALSE;
    // 500 resident pages of 4096 bytes give 2048000.
    if (bytes) *bytes = static_cast<std::size_t>(resident) * pageSize;
    return TRUE;
}

BOOL GetTotalPhysicalMemory(std::uint64_t* bytes)
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // totalram counts blocks of mem_unit bytes; widening it first keeps the product in 64 bits.
    if (bytes) *bytes = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    return TRUE;
}
