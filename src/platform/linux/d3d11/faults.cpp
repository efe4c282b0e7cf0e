// Graphics calls made to fail on purpose (KORVEL_GRAPHICS_FAULT and the tests), and text helpers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/text/text_convert.h"

// ---- Faults -----------------------------------------------------------------------------------
namespace {

// Holds at most one planned failure for each graphics call. A slot is armed by FailGraphicsCall or
// by the environment variable; the matching entry point then asks TakeGraphicsFault, which counts
// down the skips, hands over the code once and disarms the slot. The functions that touch the
// table first make sure the variable has been read, so its fault is in place before they act.
struct Fault {
    bool armed = false;
    // Matching calls let through before the failure: 2 makes the third one fail.
    unsigned skip = 0;
    HRESULT code = 0;
    // 0 matches every kind; another value matches only calls that pass the same kind.
    UINT filter = 0;
};
std::array<Fault, static_cast<std::size_t>(GraphicsCall::Count)> faults;

// Must keep the order of GraphicsCall, because lookups turn the index into the enum value and
// back. The assertion below checks only the number of names, so two swapped entries would go
// unnoticed.
constexpr const char* kCallNames[] = {"CreateDXGIFactory",
                                      "EnumAdapters",
                                      "EnumOutputs",
                                      "GetDisplayModeListCount",
                                      "GetDisplayModeListFill",
                                      "AdapterGetDesc",
                                      "GlobalMemoryStatusEx",
                                      "D3D11CreateDeviceAndSwapChain",
                                      "CreateTexture2D",
                                      "CreateDepthStencilState",
                                      "CreateDepthStencilView",
                                      "GetBuffer",
                                      "CreateRenderTargetView",
                                      "CreateRasterizerState",
                                      "CreateBlendState",
                                      "D3DCompileFromFile",
                                      "CreateVertexShader",
                                      "CreatePixelShader",
                                      "CreateInputLayout",
                                      "CreateBuffer",
                                      "Map",
                                      "CreateShaderResourceView",
                                      "CreateSamplerState",
                                      "D3DCompile"};
static_assert(std::size(kCallNames) == static_cast<std::size_t>(GraphicsCall::Count));

void ReadFaultFromEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The form is name, optional #skip, optional @filter, then =code.
        // "CreateBuffer#2@4=0x8007000E" fails the third CreateBuffer call of kind 4 with that
        // code.
        const char* text = std::getenv("KORVEL_GRAPHICS_FAULT");
        if (!text || !*text) return;
        const std::string rule = text;
        const auto equals = rule.find('=');
        // npos is the largest value, so the minimum picks whichever mark comes first.
        const auto name = rule.substr(0, std::min({equals, rule.find('#'), rule.find('@')}));
        GraphicsCall call;
        if (equals == std::string::npos || !GraphicsCallFromName(name, &call)) {
            std::fprintf(stderr, "KORVEL_GRAPHICS_FAULT: cannot read \"%s\"\n", text);
            return;
        }
        // #skip and @filter may come in either order, since strtoul stops at the first character
        // that is not part of the number.
        const std::string head = rule.substr(0, equals);
        unsigned skip = 0;
        UINT filter = 0;
        if (const auto at = head.find('#'); at != std::string::npos)
            skip = static_cast<unsigned>(std::strtoul(head.c_str() + at + 1, nullptr, 0));
        if (const auto at = head.find('@'); at != std::string::npos)
            filter = static_cast<UINT>(std::strtoul(head.c_str() + at + 1, nullptr, 0));
        const auto code = static_cast<HRESULT>(std::strtoul(rule.c_str() + equals + 1, nullptr, 0));
        faults[static_cast<std::size_t>(call)] = {true, skip, code, filter};
    });
}

} // namespace

void FailGraphicsCall(GraphicsCall call, HRESULT code, unsigned skip, UINT filter)
{
    // Read first, or a later first read could overwrite the fault set here.
    ReadFaultFromEnvironment();
    faults[static_cast<std::size_t>(call)] = {true, skip, code, filter};
}

void ClearGraphicsFaults()
{
    // Without this, the variable could still arm a fault after the clear.
    ReadFaultFromEnvironment();
    faults.fill({});
}

const char* GraphicsCallName(GraphicsCall call)
{
    const auto index = static_cast<std::size_t>(call);
    return index < std::size(kCallNames) ? kCallNames[index] : "";
}

bool GraphicsCallFromName(const std::string& name, GraphicsCall* call)
{
    for (std::size_t i = 0; i < std::size(kCallNames); ++i) {
        if (name == kCallNames[i]) {
            *call = static_cast<GraphicsCall>(i);
            return true;
        }
    }
    return false;
}

bool TakeGraphicsFault(GraphicsCall call, HRESULT* code, UINT kind)
{
    ReadFaultFromEnvironment();
    Fault& fault = faults[static_cast<std::size_t>(call)];
    // A call of another kind leaves here, before it can use up a skip.
    if (!fault.armed || (fault.filter != 0 && fault.filter != kind)) return false;
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    // Each arming fails one call; *code is written only when the result is true.
    fault.armed = false;
    *code = fault.code;
    return true;
}

std::string NarrowText(const wchar_t* text)
{
    return WideToUtf8(text ? text : L"");
}
