// Cost of the draw primitives beside the same draws made with plain GL calls, in one run.
// Usage: bench_primitives [draws per round] [rounds]   (needs a display)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "diagnostics/log.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "platform/linux/d3d11/gl_reference.h"

namespace {

// Draws the same small rectangle many times through DrawRect and then through raw GL calls, and
// prints the cost of each per draw and their ratio. Both are timed in every round, so a change in
// machine load tends to touch both, and the median over the rounds drops outliers. Window, device,
// shaders and starting graphics must be set up in that order before the first round.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int draws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    Settings.WindowWidth = Settings.ResolutionX = 1280;
    Settings.WindowHeight = Settings.ResolutionY = 720;
    CreateMainWindow(nullptr);
    ShowWindow(mainWindow, SW_SHOW);
    // The || chain stops at the first failure, so no step runs on top of one that failed.
    if (!mainWindow || EnumerateHardware() < 0 || InitializeDirect3D() < 0 || LoadShaders() < 0 ||
        LoadStartingGraphics() < 0) {
        std::fprintf(stderr, "bench_primitives: start-up failed (is DISPLAY set and ./Shaders here?)\n");
        return 1;
    }
    ID3D11DeviceContext* context = GraphicsContext.context;
    const Float4 colour{0.2f, 0.8f, 0.4f, 1.0f}, white{1, 1, 1, 1};

    // The raw draw uploads exactly what DrawRect uploads for a 16 x 16 rectangle at the centre.
    const Vertex vertices[4] = {{{0, 0, 0}, colour}, {{16, 0, 0}, colour}, {{16, 16, 0}, colour}, {{0, 16, 0}, colour}};
    const std::uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    const DrawConstants constants{TransposeMatrix(TranslationMatrix(-8, -8, 0)), TransposeMatrix(overlayView),
                                  TransposeMatrix(overlayProjection), white};
    // This refers to locals of main, which outlive every timed round.
    const RawDrawData raw{vertices, sizeof vertices, indices, 6, &constants};

    std::vector<double> primitive, reference;
    for (int round = 0; round < rounds; ++round) {
        BeginFrame();
        context->OMSetDepthStencilState(GraphicsContext.depthOffState, 1);
        UseProgram(plainProgram);
        // Work still pending from the frame's start is finished before the clock starts, and the
        // second call below brings the draws' own GPU work into the measured time.
        FinishGpuWork(context);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < draws; ++i)
            DrawRect(context, currentProgram, indexBuffer, constantBuffer, -8, 8, 16, 16, colour, white);
        FinishGpuWork(context);
        primitive.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // TimeRawGlDraws does its own timing and returns seconds; a negative value means failure
        // and must not reach the samples.
        const double seconds = TimeRawGlDraws(context, raw, draws);
        if (seconds < 0) {
            std::fprintf(stderr, "bench_primitives: the raw GL reference could not be built\n");
            return 1;
        }
        reference.push_back(seconds);
        PresentFrame();
    }
    // Seconds per round become microseconds per draw: 0.004 s over 2000 draws is 2 us.
    const double p = Median(primitive) / draws * 1e6, r = Median(reference) / draws * 1e6;
    std::printf("renderer: %ls\n", HardwareInfo.gpuDescription);
    std::printf("%d draws of a 16x16 rectangle per round, median of %d rounds\n", draws, rounds);
    std::printf("DrawRect (layer):  %.3f us per draw\n", p);
    std::printf("raw GL (same data): %.3f us per draw\n", r);
    // Above 1, DrawRect costs more than the raw calls.
    std::printf("ratio: %.2f\n", p / r);
    ReleaseDirect3D();
    return 0;
}
