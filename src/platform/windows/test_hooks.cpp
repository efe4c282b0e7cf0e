// The test hooks on real Win32, and the calls they steer: the clocks, the CPU times and Raw Input.
// While a hook is unset its call is the system's own, so the product runs on the real calls.
#define KORVEL_WIN32_LAYER
#include "platform/test_hooks.h"

#include "platform/rawinput/stored_reports.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace {

const auto processStart = std::chrono::steady_clock::now();
std::atomic<long> clockOverride{-1};
CpuTimesOverride cpuOverride;

FILETIME ToFileTime(std::uint64_t hundredNs)
{
    return FILETIME{static_cast<DWORD>(hundredNs & 0xFFFFFFFFu), static_cast<DWORD>(hundredNs >> 32)};
}

// Reports stored by tests. Their handles carry a tag in the high bits, far from the small values the
// system's own handles take, so a real report is never mistaken for one.
StoredReports reports(std::uintptr_t{0x4B52} << 48);
DWORD registrationFailure = 0;
// The classes registered through this layer, for ResetRawInput to take back.
std::vector<USHORT> registeredUsages;

} // namespace

void SetClockOverride(long milliseconds)
{
    clockOverride = milliseconds;
}

long ClockMilliseconds()
{
    const long forced = clockOverride.load();
    if (forced >= 0) return forced;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - processStart).count());
}

ULONGLONG KorvelGetTickCount64()
{
    const long forced = clockOverride.load();
    if (forced >= 0) return static_cast<ULONGLONG>(forced);
    return GetTickCount64();
}

DWORD KorvelGetTickCount()
{
    return static_cast<DWORD>(KorvelGetTickCount64());
}

void SetCpuTimesOverride(const CpuTimesOverride& times)
{
    cpuOverride = times;
}

BOOL KorvelGetSystemTimes(FILETIME* idle, FILETIME* kernel, FILETIME* user)
{
    if (!cpuOverride.active) return GetSystemTimes(idle, kernel, user);
    if (!cpuOverride.systemOk) return FALSE;
    if (idle) *idle = ToFileTime(cpuOverride.idle);
    if (kernel) *kernel = ToFileTime(cpuOverride.kernel);
    if (user) *user = ToFileTime(cpuOverride.user);
    return TRUE;
}

BOOL KorvelGetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user)
{
    if (!cpuOverride.active || process != GetCurrentProcess())
        return GetProcessTimes(process, creation, exit, kernel, user);
    if (!cpuOverride.processOk) return FALSE;
    if (creation) *creation = FILETIME{};
    if (exit) *exit = FILETIME{};
    if (kernel) *kernel = ToFileTime(cpuOverride.processKernel);
    if (user) *user = ToFileTime(cpuOverride.processUser);
    return TRUE;
}

HRAWINPUT StoreRawInputReport(const RAWINPUT& report)
{
    return reports.Store(report);
}

UINT KorvelGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize)
{
    const RAWINPUT* report = reports.Find(rawInput);
    if (!report) {
        const UINT result = GetRawInputData(rawInput, command, data, size, headerSize);
        NameKeyByPosition(command, data, result);
        return result;
    }
    return StoredReports::Read(report, command, data, size, headerSize);
}

void SetRawInputRegistrationFailure(DWORD error)
{
    registrationFailure = error;
}

BOOL KorvelRegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count, UINT size)
{
    if (registrationFailure != 0) {
        SetLastError(registrationFailure);
        return FALSE;
    }
    if (!RegisterRawInputDevices(devices, count, size)) return FALSE;
    for (UINT i = 0; i < count; ++i) {
        if (devices[i].usUsagePage == HID_USAGE_PAGE_GENERIC && !(devices[i].dwFlags & RIDEV_REMOVE))
            registeredUsages.push_back(devices[i].usUsage);
    }
    return TRUE;
}

bool RawInputRegistered(USHORT usage)
{
    UINT count = 0;
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    if (count == 0 || GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) == UINT(-1))
        return false;
    for (const RAWINPUTDEVICE& device : devices) {
        if (device.usUsagePage == HID_USAGE_PAGE_GENERIC && device.usUsage == usage) return true;
    }
    return false;
}

void ResetRawInput()
{
    for (const USHORT usage : registeredUsages) {
        const RAWINPUTDEVICE remove{HID_USAGE_PAGE_GENERIC, usage, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&remove, 1, sizeof remove);
    }
    registeredUsages.clear();
    registrationFailure = 0;
    reports.Clear();
}
