// DXGI's factory, adapter and output on SDL and OpenGL; the machine's memory status.
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/d3d11.h"
#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/linux/d3d11/gl_context.h"
#include "platform/linux/win32/sdl_window.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

// Answers the display and memory queries a program makes before it has a device. The factory hands
// out a single adapter, the adapter one output for each SDL display, and the output that display's
// modes. The adapter's description is read from an OpenGL context during enumeration and kept, so
// GetDesc needs no context later. Queries ask TakeGraphicsFault for a planned failure before they
// check their arguments. Objects start with one reference, which belongs to the caller, and delete
// themselves when Release brings the count to zero.
template <class Interface> class Counted : public Interface {
  public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // Held in a local because refs_ is gone once the object has deleted itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  private:
    ULONG refs_ = 1;
};

class Output final : public Counted<IDXGIOutput> {
  public:
    explicit Output(int display) : display_(display) {}

    // Works in two steps: with null modes it only reports how many there are; with an array,
    // *count is the room on entry and the number written on return. With 12 modes and room for 8,
    // it copies 8, sets *count to 8 and returns DXGI_ERROR_MORE_DATA.
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) override
    {
        HRESULT fault;
        // The two steps have separate faults, so the fill can fail after the count has succeeded.
        if (TakeGraphicsFault(modes ? GraphicsCall::GetDisplayModeListFill : GraphicsCall::GetDisplayModeListCount,
                              &fault))
            return fault;
        if (!count) return DXGI_ERROR_INVALID_CALL;
        std::vector<DXGI_MODE_DESC> list;
        // Only the 8-bit RGBA format is offered; it stands for every mode of the display.
        const int total = format == DXGI_FORMAT_R8G8B8A8_UNORM ? SDL_GetNumDisplayModes(display_) : 0;
        for (int i = 0; i < total; ++i) {
            SDL_DisplayMode mode{};
            // An unreadable mode is left out, so both steps take their size from the list and not
            // from total.
            if (SDL_GetDisplayMode(display_, i, &mode) != 0) continue;
            // The refresh rate is a fraction: 60 Hz becomes 60/1.
            list.push_back({static_cast<UINT>(mode.w),
                            static_cast<UINT>(mode.h),
                            {static_cast<UINT>(mode.refresh_rate), 1},
                            format,
                            0,
                            0});
        }
        if (!modes) {
            *count = static_cast<UINT>(list.size());
            return S_OK;
        }
        const UINT filled = std::min<UINT>(*count, static_cast<UINT>(list.size()));
        std::memcpy(modes, list.data(), filled * sizeof(DXGI_MODE_DESC));
        *count = filled;
        return filled < list.size() ? DXGI_ERROR_MORE_DATA : S_OK;
    }

  private:
    int display_;
};

class Adapter final : public Counted<IDXGIAdapter> {
  public:
    explicit Adapter(const DXGI_ADAPTER_DESC& desc) : desc_(desc) {}

    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::EnumOutputs, &fault)) return fault;
        if (!output) return DXGI_ERROR_INVALID_CALL;
        // The comparison is signed because SDL returns a negative number on failure; as unsigned
        // it would be huge and let nearly any index through.
        if (static_cast<int>(index) >= SDL_GetNumVideoDisplays()) return DXGI_ERROR_NOT_FOUND;
        *output = new Output(static_cast<int>(index));
        return S_OK;
    }

    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::AdapterGetDesc, &fault)) return fault;
        if (!desc) return E_INVALIDARG;
        *desc = desc_;
        return S_OK;
    }

  private:
    DXGI_ADAPTER_DESC desc_;
};

// Dedicated video memory in bytes as the driver tells it, else 0.
SIZE_T VideoMemory()
{
    GLint kilobytes = 0;
    // Both vendor extensions count in kilobytes. The cast comes before the multiplication because
    // 8388608 KB (8 GiB) times 1024 does not fit in 32 bits.
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        glGetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, &kilobytes);
        return static_cast<SIZE_T>(kilobytes) * 1024;
    }
    if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        GLint free[4] = {}; // free memory is all this extension tells
        glGetIntegerv(GL_VBO_FREE_MEMORY_ATI, free);
        return static_cast<SIZE_T>(free[0]) * 1024;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // GLX can be asked only when SDL runs on X11 and the current context was made through GLX.
    if (driver && std::strcmp(driver, "x11") == 0 && glXGetCurrentContext()) {
        Display* display = glXGetCurrentDisplay();
        if (display && epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) {
            unsigned int megabytes = 0;
            if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, &megabytes))
                return static_cast<SIZE_T>(megabytes) << 20;
        }
    }
    return 0;
}

// Asks a GL context for the renderer's name and memory: the current one, else a short-lived one
// on a window made for it. False when no OpenGL 3.3 core context can be had.
bool DescribeRenderer(DXGI_ADAPTER_DESC* desc)
{
    // Both stay null when the caller already has a current context, which tells the cleanup below
    // that there is nothing to destroy.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!SDL_GL_GetCurrentContext()) {
        if (!EnsureSdlVideo()) return false;
        // SDL reads these attributes while creating the window and the context, so they must be
        // set before either.
        RequestGlContext();
        window = CreateProbeWindow();
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) {
            DestroyProbeWindow(window);
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string name = renderer ? renderer : "";
    // Description holds 127 units and the terminator; the renderer string is ASCII in practice.
    std::size_t i = 0;
    // Going through unsigned char keeps a byte above 127 from turning into a negative value when
    // widened.
    for (; i < name.size() && i < 127; ++i) desc->Description[i] = static_cast<unsigned char>(name[i]);
    desc->Description[i] = 0;
    // Needs the context still current, so it comes before the cleanup.
    desc->DedicatedVideoMemory = VideoMemory();
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        DestroyProbeWindow(window);
    }
    return true;
}

class Factory final : public Counted<IDXGIFactory> {
  public:
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        HRESULT fault;
        if (TakeGraphicsFault(GraphicsCall::EnumAdapters, &fault)) return fault;
        if (!adapter) return DXGI_ERROR_INVALID_CALL;
        DXGI_ADAPTER_DESC desc{};
        // The index is tested first, so the call that ends an enumeration loop, with index 1,
        // creates no probe window. Without a usable context the machine appears to have no
        // adapter.
        if (index != 0 || !DescribeRenderer(&desc)) return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter(desc);
        return S_OK;
    }
};

} // namespace

HRESULT CreateDXGIFactory(REFIID riid, void** factory)
{
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::CreateDXGIFactory, &fault)) return fault;
    if (!factory) return E_POINTER;
    if (!(riid == IDXGIFactory::kInterfaceId)) return E_NOINTERFACE;
    // Video must be running before outputs can count displays or list their modes.
    if (!EnsureSdlVideo()) return DXGI_ERROR_UNSUPPORTED;
    *factory = static_cast<IDXGIFactory*>(new Factory());
    return S_OK;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::GlobalMemoryStatusEx, &fault)) {
        // The low 16 bits of an HRESULT that wraps a Win32 error are that error: 0x8007000E gives
        // 14.
        SetLastError(static_cast<DWORD>(fault) & 0xFFFFu);
        return FALSE;
    }
    // The caller must fill in dwLength before the call.
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // sysinfo reports sizes in multiples of mem_unit; zero is taken as plain bytes.
    const UINT64 unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = info.totalram * unit;
    // Buffers count as available, but the page cache does not, as sysinfo does not report it.
    status->ullAvailPhys = (info.freeram + info.bufferram) * unit;
    // The page file figures cover RAM and swap together, not swap alone.
    status->ullTotalPageFile = (info.totalram + info.totalswap) * unit;
    status->ullAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
    status->ullTotalVirtual = UINT64{1} << 47; // the user half of the x86-64 address space
    status->ullAvailVirtual = status->ullTotalVirtual;
    status->ullAvailExtendedVirtual = 0;
    // With 16 GiB in total and 4 GiB available, the load is 100 - 25 = 75 percent.
    status->dwMemoryLoad =
        status->ullTotalPhys ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
    return TRUE;
}
