// The hooks tests and benchmarks drive the platform with: forced clocks and CPU times, raw input
// reports made up by the test, refused registrations, failures of the font wrapper and of the
// graphics layer. The product never calls them. Linux implements them in src/platform/linux/,
// Windows in src/platform/windows/test_hooks.cpp (over the real calls, which they leave alone
// while unset), the font wrapper's in src/platform/fonts/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rawinput.h"
#include "platform/win32.h"

// ---- Clocks and load --------------------------------------------------------------------------
// While set (non-negative), ClockMilliseconds and GetTickCount/GetTickCount64 return this value, so
// tests can drive time instead of waiting. -1 restores the real clocks.
void SetClockOverride(long milliseconds);

struct CpuTimesOverride {
    bool active = false;
    bool systemOk = true;
    bool processOk = true;
    std::uint64_t idle = 0, kernel = 0, user = 0;
    std::uint64_t processKernel = 0, processUser = 0;
};
// While active, GetSystemTimes and GetProcessTimes (of the current process) report these values
// in 100 ns units, or fail.
void SetCpuTimesOverride(const CpuTimesOverride& times);

// ---- Raw Input --------------------------------------------------------------------------------
// Stores a report (header dwType and data as given; dwSize and hDevice filled in) and returns the
// handle for a WM_INPUT message's lParam: GetRawInputData reads it back as it reads the system's.
// The newest 65536 stay readable.
HRAWINPUT StoreRawInputReport(const RAWINPUT& report);
// While non-zero, RegisterRawInputDevices fails with this error.
void SetRawInputRegistrationFailure(DWORD error);
// Whether this process registered the class of usage (page 1) and has not removed it.
bool RawInputRegistered(USHORT usage);
// Forgets every stored report and the registration failure, and unregisters the classes this
// process registered.
void ResetRawInput();

// ---- Font wrapper -----------------------------------------------------------------------------
enum class FontOperation { CreateFactory, CreateFontWrapper, GetDWriteFactory, CreateTextFormat, CreateTextGeometry };
// The call of the operation after `skip` more successful ones fails with the code (0 clears).
void SetFontFailure(FontOperation operation, HRESULT code, int skip = 0);

// ---- Graphics (the Linux stand-in only) -------------------------------------------------------
// The stand-in fails its own creating calls on request. On Windows the device is the system's own
// Direct3D 11, which takes no orders: these are not offered there.
enum class GraphicsCall {
    CreateDXGIFactory,
    EnumAdapters,
    EnumOutputs,
    GetDisplayModeListCount, // GetDisplayModeList without an array
    GetDisplayModeListFill,  // GetDisplayModeList with an array
    AdapterGetDesc,
    GlobalMemoryStatusEx, // fails with the low 16 bits of the code as the last error
    D3D11CreateDeviceAndSwapChain,
    CreateTexture2D,
    CreateDepthStencilState,
    CreateDepthStencilView,
    GetBuffer,
    CreateRenderTargetView,
    CreateRasterizerState,
    CreateBlendState,
    D3DCompileFromFile,
    CreateVertexShader,
    CreatePixelShader,
    CreateInputLayout,
    CreateBuffer,
    Map,
    CreateShaderResourceView,
    CreateSamplerState,
    D3DCompile,
    Count
};
// The (skip + 1)-th next call of that kind fails once with the code, without doing anything. A
// non-zero filter counts only CreateBuffer calls with exactly those bind flags.
// The environment variable KORVEL_GRAPHICS_FAULT="<call name>[@filter][#skip]=<code>" (e.g.
// "CreateBuffer@0x4=0x8007000E" for the first constant buffer) sets one such fault when the
// process first uses the layer.
void FailGraphicsCall(GraphicsCall call, HRESULT code, unsigned skip = 0, UINT filter = 0);
void ClearGraphicsFaults();
// Name as used by KORVEL_GRAPHICS_FAULT ("CreateBuffer"); false for an unknown name.
const char* GraphicsCallName(GraphicsCall call);
bool GraphicsCallFromName(const std::string& name, GraphicsCall* call);
