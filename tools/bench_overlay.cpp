// What the debug overlays cost per frame: the real start-up and starting scene on the real device,
// then the frame without overlays and with each overlay (F6 statistics, F6 input views, F8 physics,
// and all on), interleaved in rounds so that all see the same machine load.
// Run from the project folder (config.ini, Shaders/, Models/) with a display: bench_overlay [frames]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "diagnostics/perf_monitor.h"
#include "graphics/buffers.h"
#include "graphics/debug_overlay.h"
#include "graphics/device.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "input/bindings.h"
#include "input/devices.h"
#include "world/model_import.h"
#include "world/physics.h"
#include "world/scene.h"
#include "platform/win32.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Mode {
    const char* name;
    bool panel;
    int panelMode;
    bool physics;
};

const Mode kModes[] = {
    {"no overlay", false, 0, false}, {"F6 statistics", true, 0, false},       {"F6+F7 input views", true, 1, false},
    {"F8 physics", false, 0, true},  {"all: F8 + statistics", true, 0, true}, {"all: F8 + input views", true, 1, true},
};

struct Sample {
    std::vector<double> frame;   // ms, whole frame
    std::vector<double> overlay; // ms, DrawDebugOverlay alone (submission on the CPU)
    std::vector<double> cpu;     // ms of processor time per frame over a block, all threads
};

// Processor time of the whole process (the renderer's threads included), in ms. Less disturbed than
// wall time by other work on a shared machine.
double ProcessCpuMs()
{
    FILETIME creation{}, exit{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    auto hundredNs = [](const FILETIME& t) {
        return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (hundredNs(kernel) + hundredNs(user)) / 10000.0;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool Stage(HRESULT result, const char* name)
{
    if (result >= 0) return true;
    std::fprintf(stderr, "bench_overlay: %s failed: 0x%08X\n", name, static_cast<unsigned>(result));
    return false;
}

// One frame as the main loop runs it, with the debug overlay timed on its own.
void Frame(Sample& sample)
{
    const Clock::time_point start = Clock::now();
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    UpdateFrame();
    DrawGridPass();
    DrawEntityPass();
    DrawOverlayPass();
    const Clock::time_point overlayStart = Clock::now();
    DrawDebugOverlay();
    const Clock::time_point overlayEnd = Clock::now();
    FlushText(consolasFont);
    FlushText(arialFont);
    PresentFrame();
    EndInputFrame();
    const Clock::time_point end = Clock::now();
    sample.frame.push_back(Ms(end - start));
    sample.overlay.push_back(Ms(overlayEnd - overlayStart));
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int rounds = 7;

    PrimeCpuHistory();
    LoadConfiguration();
    Settings.Debug = true;
    Settings.VSync = false;
    CreateMainWindow(nullptr);
    ShowWindow(mainWindow, SW_SHOW);
    if (!Stage(EnumerateHardware(), "hardware") || !Stage(InitializeDirect3D(), "Direct3D") ||
        !Stage(InitializeInput(), "input") || !Stage(LoadShaders(), "shaders") || !Stage(CreateFonts(), "fonts") ||
        !Stage(LoadStartingGraphics(), "graphics") || !Stage(InitializePhysics(), "physics") ||
        !Stage(InitializeModelImport(), "model import"))
        return 1;
    BuildStartingScene();
    GameState = Playing;

    std::vector<Sample> samples(std::size(kModes));
    // Warm-up: every mode once, so that shaders, glyphs and layouts exist before measuring.
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
        DebugToggles = {kModes[m].panel, kModes[m].panelMode, kModes[m].physics};
        Sample scratch;
        for (int i = 0; i < 30; ++i) Frame(scratch);
    }
    for (int r = 0; r < rounds; ++r)
        for (std::size_t m = 0; m < std::size(kModes); ++m) {
            DebugToggles = {kModes[m].panel, kModes[m].panelMode, kModes[m].physics};
            const double cpuStart = ProcessCpuMs();
            for (int i = 0; i < frames; ++i) Frame(samples[m]);
            samples[m].cpu.push_back((ProcessCpuMs() - cpuStart) / frames);
        }

    std::printf("\nbench_overlay: %dx%d, %d entities, %d rounds x %d frames per mode, medians\n", Settings.ResolutionX,
                Settings.ResolutionY, static_cast<int>(entities.size()), rounds, frames);
    std::printf("%-24s %9s %9s %12s %9s %15s\n", "mode", "frame ms", "vs none", "CPU ms/frame", "vs none",
                "overlay call ms");
    const double none = Median(samples[0].frame);
    const double noneCpu = Median(samples[0].cpu);
    for (std::size_t m = 0; m < std::size(kModes); ++m) {
        const double frame = Median(samples[m].frame);
        const double cpu = Median(samples[m].cpu);
        std::printf("%-24s %9.3f %+9.3f %12.3f %+9.3f %15.3f\n", kModes[m].name, frame, frame - none, cpu,
                    cpu - noneCpu, Median(samples[m].overlay));
    }
    std::printf("frame: wall time of one main-loop pass; CPU: processor time of all threads per frame; overlay call:\n"
                "wall time inside DrawDebugOverlay (submission; the renderer's threads rasterise later).\n");
    ShutdownApplication();
    return 0;
}
