/*
 * Fills HardwareInfo once from DXGI and the Windows memory status, logging each finding on the
 * way. The DXGI objects depend on one another, factory to adapter to output, and each failure
 * releases what has been obtained so far before returning. Fields filled before a failure keep
 * their values, so the record is complete only when the result is 0.
 */
#include "graphics/hardware.h"

#include <cwchar>
#include <string>
#include <vector>

#include "app/window.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"

HardwareInfoRecord HardwareInfo;

namespace {

// Takes the pointer by reference so that it can be cleared: a second release of the same object
// then does nothing.
template <class T> void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

} // namespace

HRESULT EnumerateHardware()
{
    WriteLog(L"Enumerating hardware...\n", 0, true);

    IDXGIFactory* factory = nullptr;
    IDXGIAdapter* adapter = nullptr;
    IDXGIOutput* output = nullptr;
    HRESULT hr = CreateDXGIFactory(IID_PPV_ARGS(&factory));
    if (FAILED(hr)) {
        ReportFailure(L"Unable to create DirectX graphics interface factory.\nError code: %s (0x%X)", hr);
        return hr;
    }
    hr = factory->EnumAdapters(0, &adapter);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to enumerate graphic adapter.\nError code: %s (0x%X)", hr);
        ReleaseObject(factory);
        return hr;
    }
    hr = adapter->EnumOutputs(0, &output);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to enumerate output device.\nError code: %s (0x%X)", hr);
        ReleaseObject(adapter);
        ReleaseObject(factory);
        return hr;
    }
    // Usable only from here on, where all three objects exist; they go in the reverse order of
    // their creation.
    auto releaseAll = [&] {
        ReleaseObject(output);
        ReleaseObject(adapter);
        ReleaseObject(factory);
    };

    UINT modeCount = 0;
    // The first call, without an array, only asks for the number of modes. The second fills the
    // array and sets the count again, hence the resize after it.
    hr = output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_ENUM_MODES_INTERLACED, &modeCount, nullptr);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to enumerate output modes count.\nError code: %s (0x%X)", hr);
        releaseAll();
        return hr;
    }
    std::vector<DXGI_MODE_DESC> modes(modeCount);
    hr = output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_ENUM_MODES_INTERLACED, &modeCount, modes.data());
    if (FAILED(hr)) {
        ReportFailure(L"Unable to fill output modes list.\nError code: %s (0x%X)", hr);
        releaseAll();
        return hr;
    }
    modes.resize(modeCount);

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);

    DXGI_ADAPTER_DESC adapterDesc{};
    hr = adapter->GetDesc(&adapterDesc);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to get GPU description.\nError code: %s (0x%X)", hr);
        releaseAll();
        return hr;
    }
    std::wmemcpy(HardwareInfo.gpuDescription, adapterDesc.Description, 128);
    HardwareInfo.gpuDescription[127] = 0;
    WriteLog(L"> " + std::wstring(HardwareInfo.gpuDescription) + L"\n", 4, true);

    // Bytes to whole mebibytes: 8589934592 >> 20 is 8192.
    HardwareInfo.videoMemoryMB = static_cast<std::int32_t>(adapterDesc.DedicatedVideoMemory >> 20);
    WriteLog(L"> " + std::to_wstring(HardwareInfo.videoMemoryMB) + L"MB / ", 4, true);

    for (const DXGI_MODE_DESC& mode : modes) {
        // The desktop's right and bottom edges serve as its width and height, as its rectangle
        // starts at 0, 0. Every mode of that size is logged and the last one stays in the record;
        // without a match the refresh fields are left as they were. The rate is a whole division,
        // so 60000 / 1001 is logged as 59.
        if (static_cast<LONG>(mode.Width) != desktop.right || static_cast<LONG>(mode.Height) != desktop.bottom)
            continue;
        HardwareInfo.refreshNumerator = mode.RefreshRate.Numerator;
        HardwareInfo.refreshDenominator = mode.RefreshRate.Denominator;
        // A rate the system does not know (denominator 0) is logged as 0 Hz.
        const UINT hertz = mode.RefreshRate.Denominator ? mode.RefreshRate.Numerator / mode.RefreshRate.Denominator : 0;
        WriteLog(std::to_wstring(hertz) + L"Hz\n", 4, false);
    }

    modes.clear();
    releaseAll();

    // GlobalMemoryStatusEx requires the structure's size to be set beforehand, and 64 is the size
    // of MEMORYSTATUSEX.
    HardwareInfo.memoryStatus.dwLength = 64;
    if (!GlobalMemoryStatusEx(&HardwareInfo.memoryStatus)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        if (SUCCEEDED(hr)) hr = E_FAIL; // a failure without an error number must still stop start-up
        ReportFailure(L"Unable to get memory info.\nError code: %s (0x%X)", hr);
        return hr;
    }
    HardwareInfo.totalPhysicalMemory = HardwareInfo.memoryStatus.ullTotalPhys;

    WriteLog(L"done!\n", 1, true);
    return 0;
}
