// Frame times of the starting scene as the game draws it (start-up, the starting scene, then the main
// loop's steps), on either platform: for comparing the Windows program under Wine with the Linux build.
// Run from the project folder with a display:
//   bench_scene [frames measured] [frames skipped first]
// Prints the median, mean, 5th and 95th percentile frame times and the frames per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/application.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "input/devices.h"
#include "world/scene.h"

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    const int warmUp = argc > 2 ? std::max(0, std::atoi(argv[2])) : 120;
    if (!InitializeApplication(nullptr, SW_SHOWDEFAULT)) {
        std::fprintf(stderr, "bench_scene: start-up failed (0x%08X)\n", static_cast<unsigned>(lastResult));
        return 1;
    }
    BuildStartingScene();
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    MSG msg{};
    bool running = true;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; running && i < warmUp + frames; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                running = false;
                continue;
            }
            if (msg.message == WM_INPUT || msg.message == WM_KEYDOWN) HandleInputMessage(msg);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        UpdateFrame();
        DrawGridPass();
        DrawEntityPass();
        DrawOverlayPass();
        EndFrame();
        const auto now = std::chrono::steady_clock::now();
        if (i >= warmUp) times.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    ShutdownApplication();
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    auto at = [&](double q) { return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))]; };
    std::printf("starting scene, %zu frames: median %.2f ms, mean %.2f ms, p5 %.2f ms, p95 %.2f ms (%.1f frames/s)\n",
                times.size(), at(0.5), mean, at(0.05), at(0.95), 1000.0 / mean);
    return 0;
}
