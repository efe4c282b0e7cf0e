// Time to queue and flush 200 short texts per frame, on a steady screen and with every text
// changing each frame (each change builds a layout). Prints microseconds per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times three stages of a text frame separately: queuing 200 strings, flushing both fonts, and
// presenting. Run does this for whatever text generator it is given, and main calls it with one
// whose strings stay the same and one whose strings change every frame. The font counters are read
// on either side of the steady run, so their difference shows how much work an unchanged screen
// still causes.
double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Each field is a median of its own, in microseconds, and may come from a different frame, so
// their sum is not the median frame time.
struct Result {
    double queue, flush, present;
};

// Runs the frames; text i of frame f is made by `text`. Median microseconds per frame.
template <typename Text> Result Run(int frames, Text text)
{
    std::vector<double> queue, flush, present;
    const FLOAT clear[4] = {0, 0.2f, 0.4f, 1};
    for (int f = 0; f < frames; ++f) {
        // Clearing happens before t0 and so counts towards none of the stages.
        GraphicsContext.context->ClearRenderTargetView(GraphicsContext.renderTargetView, clear);
        auto t0 = Clock::now();
        PrimeFont(consolasFont);
        PrimeFont(arialFont);
        // The texts fill five columns of 40 rows: i = 85 lands in column 2, row 5, at x = 620, y =
        // 100. Every tenth one uses Arial, 20 of the 200.
        for (int i = 0; i < 200; ++i) {
            TextFont& font = i % 10 == 0 ? arialFont : consolasFont;
            // The string is built here, inside the queue time, so that figure includes making the
            // text.
            QueueText(font, text(f, i), 20.0f + 300.0f * static_cast<float>(i / 40),
                      20.0f + 16.0f * static_cast<float>(i % 40), i % 10 == 0 ? 14.0f : 12.0f, 0xFFFFFFFF, 0);
        }
        auto t1 = Clock::now();
        FlushText(consolasFont);
        FlushText(arialFont);
        auto t2 = Clock::now();
        PresentFrame();
        auto t3 = Clock::now();
        queue.push_back(Micros(t1 - t0));
        flush.push_back(Micros(t2 - t1));
        present.push_back(Micros(t3 - t2));
    }
    // nth_element reorders the samples in place, which is fine as each list is read just once. The
    // list must not be empty; with 300 samples this picks index 150, the upper of the two middle
    // values.
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(queue), median(flush), median(present)};
}

} // namespace

int main()
{
    Settings.WindowWidth = Settings.ResolutionX = 1280;
    Settings.WindowHeight = Settings.ResolutionY = 720;
    CreateMainWindow(nullptr);
    ShowWindow(mainWindow, SW_SHOW);
    if (EnumerateHardware() < 0 || InitializeDirect3D() < 0 || LoadShaders() < 0 || CreateFonts() < 0 ||
        LoadStartingGraphics() < 0) {
        std::fprintf(stderr, "bench_text: start-up failed (needs a display and the Shaders folder)\n");
        return 1;
    }
    const int frames = 300;
    auto steadyText = [](int, int i) { return L"Entity " + std::to_wstring(i) + L": 12.5, 3.0"; };
    // The frame number makes each string differ from the one in the same place a frame earlier,
    // while i keeps the 200 within a frame distinct.
    auto changingText = [](int f, int i) { return L"Entity " + std::to_wstring(i) + L": " + std::to_wstring(f); };

    Run(20, steadyText); // warm-up: layouts, glyphs and atlas uploads
    FontWorkCounters before = fontCounters;
    Result steady = Run(frames, steadyText);
    // Must be copied before the changing run starts, or that run's layouts would be counted as
    // steady work.
    FontWorkCounters after = fontCounters;
    Result changing = Run(frames, changingText);

    std::printf("200 texts per frame, %d frames, median microseconds per frame\n", frames);
    std::printf("%-10s %10s %10s %10s\n", "screen", "queue", "flush", "present");
    std::printf("%-10s %10.1f %10.1f %10.1f\n", "steady", steady.queue, steady.flush, steady.present);
    std::printf("%-10s %10.1f %10.1f %10.1f\n", "changing", changing.queue, changing.flush, changing.present);
    // These are totals over all 300 frames, not per-frame figures.
    std::printf("steady screen work over %d frames: %llu layouts, %llu glyphs rasterised, %llu atlas bytes, "
                "%llu draw calls\n",
                frames, static_cast<unsigned long long>(after.layoutsBuilt - before.layoutsBuilt),
                static_cast<unsigned long long>(after.glyphsRasterised - before.glyphsRasterised),
                static_cast<unsigned long long>(after.atlasBytesUploaded - before.atlasBytesUploaded),
                static_cast<unsigned long long>(after.drawCalls - before.drawCalls));
    ReleaseDirect3D();
    return 0;
}
