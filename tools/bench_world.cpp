// Frame times of the real game loop with 10, 1,000 and 5,000 cubes, beside Bullet stepping the same
// world alone and an empty frame, measured in turn in one run. The engine's own share is the frame
// minus the Bullet step minus the empty frame.
//
// Run from a folder holding config.ini, Shaders/ and Models/ (the project folder), with a display:
//   bench_world [frames per case] [largest case only: 1]
// Deactivation is switched off for the run so that every cube stays awake: the worst case, and the
// same work from the first measured frame to the last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application.h"
#include "app/game_state.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "platform/windows/win32.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/scene.h"
#include "world/spawn_registry.h"

// The model rows.
#include <filesystem>
#include <string>

#include "dense_figure.h"
#include "graphics/device.h"
#include "world/model_import.h"
#include "world/player.h"


namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Samples {
    std::vector<double> values;
    double Mean() const
    {
        double sum = 0;
        for (double v : values) sum += v;
        return values.empty() ? 0 : sum / static_cast<double>(values.size());
    }
    double Median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

long simulatedMs = 0;
int simulatedFrames = 0;

// Every frame lasts 1/60 s on the frame clock, so each one steps the world by the same amount.
void AdvanceClock()
{
    ++simulatedFrames;
    simulatedMs = (simulatedFrames * 1000L) / 60;
    SetClockOverride(simulatedMs);
}

void DrainMessages()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// One pass of the main loop: update (frame clock, states, world), the three passes, end of frame.
void GameFrame()
{
    DrainMessages();
    AdvanceClock();
    UpdateFrame();
    DrawGridPass();
    DrawEntityPass();
    DrawOverlayPass();
    EndFrame();
}

void EmptyFrame()
{
    DrainMessages();
    BeginFrame();
    EndFrame();
}

// Cubes resting on the ground in rows beside the starting scene, 0.7 m apart.
void SpawnCubesUpTo(std::size_t cubes)
{
    std::size_t have = 0;
    for (const Entity* e : entities)
        if (e->kind == Dynamic) ++have;
    for (std::size_t i = have; i < cubes; ++i) {
        const std::size_t k = i - 4;
        SpawnObject(1, 4.0f + static_cast<float>(k % 70) * 0.7f, 0.3f, -25.0f + static_cast<float>(k / 70) * 0.7f,
                    L"cube");
    }
}

// Model rows: load time and frame time of the shipped character beside a figure of 20,000
// triangles (written into Models/ for the run and removed), and what the snapshot key costs the
// frame (the copy of the back buffer; encoding and writing happen on a worker thread).
void MeasureModels(int frames)
{
    const std::string dense = "bench-dense-figure.fbx";
    if (!dense_figure::WriteDenseFigure(ModelPath(dense))) return;
    std::printf("%-26s %9s %9s | %10s %10s\n", "model", "positions", "indices", "load ms", "frame ms");
    for (const std::string& file : {std::string("chara.fbx"), dense}) {
        Mesh loaded;
        const auto l0 = Clock::now();
        LoadModel(loaded, file);
        const auto l1 = Clock::now();
        std::swap(Player.model, loaded);
        for (int i = 0; i < 30; ++i) GameFrame(); // the first draw uploads the model
        Samples frame;
        for (int i = 0; i < frames; ++i) {
            const auto t0 = Clock::now();
            GameFrame();
            frame.values.push_back(Milliseconds(t0, Clock::now()));
        }
        std::printf("%-26s %9zu %9zu | %10.3f %10.3f   (median %.3f)\n", file.c_str(), Player.model.positions.size(),
                    Player.model.indices.size(), Milliseconds(l0, l1), frame.Mean(), frame.Median());
        std::swap(Player.model, loaded);
    }
    std::filesystem::remove(ModelPath(dense));

    Samples copy;
    std::vector<std::uint8_t> pixels;
    UINT width = 0, height = 0;
    for (int i = 0; i < std::min(frames, 50); ++i) {
        GameFrame();
        const auto t0 = Clock::now();
        CopyBackBufferBottomUp(GraphicsContext.swapChain, &pixels, &width, &height);
        copy.values.push_back(Milliseconds(t0, Clock::now()));
    }
    std::printf("snapshot copy of the %ux%u back buffer: %.3f ms (median %.3f)\n\n", width, height, copy.Mean(),
                copy.Median());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const bool largestOnly = argc > 2 && std::atoi(argv[2]) == 1;
    gDisableDeactivation = true; // Bullet's own switch (btRigidBody.h)
    SetClockOverride(0);
    if (!InitializeApplication(nullptr, SW_SHOW)) {
        std::fprintf(stderr, "bench_world: start-up failed (see log.txt)\n");
        return 1;
    }
    BuildStartingScene();
    if (!largestOnly) MeasureModels(frames);

    std::printf("%8s %9s | %10s %10s %10s | %12s %8s | %14s\n", "cubes", "entities", "frame ms", "bullet ms",
                "empty ms", "engine ms", "engine %", "tick ms/substep");
    for (std::size_t cubes : {std::size_t{10}, std::size_t{1000}, std::size_t{5000}}) {
        if (largestOnly && cubes != 5000) continue;
        SpawnCubesUpTo(cubes);
        for (int i = 0; i < 60; ++i) GameFrame(); // settle, and let Mesa compile what it needs

        Samples frame, bullet, empty, tick;
        for (int i = 0; i < frames; ++i) {
            auto t0 = Clock::now();
            GameFrame();
            auto t1 = Clock::now();
            // Bullet alone: the same step without the engine's tick callback.
            dynamicsWorld->setInternalTickCallback(nullptr, nullptr, false);
            StepPhysics(1.0 / 60.0);
            dynamicsWorld->setInternalTickCallback(PhysicsTick, nullptr, false);
            auto t2 = Clock::now();
            EmptyFrame();
            auto t3 = Clock::now();
            // The engine's part inside every substep: the contact maps rebuilt from the same manifolds.
            PhysicsTick(dynamicsWorld, physicsSubstep);
            auto t4 = Clock::now();
            frame.values.push_back(Milliseconds(t0, t1));
            bullet.values.push_back(Milliseconds(t1, t2));
            empty.values.push_back(Milliseconds(t2, t3));
            tick.values.push_back(Milliseconds(t3, t4));
        }
        const double engine = frame.Mean() - bullet.Mean() - empty.Mean();
        std::printf("%8zu %9zu | %10.3f %10.3f %10.3f | %12.3f %7.1f%% | %14.3f\n", cubes, entities.size(),
                    frame.Mean(), bullet.Mean(), empty.Mean(), engine, 100.0 * engine / frame.Mean(), tick.Mean());
        std::printf("%8s %9s | %10.3f %10.3f %10.3f   (medians)\n", "", "", frame.Median(), bullet.Median(),
                    empty.Median());
        std::fflush(stdout);
    }
    ShutdownApplication();
    return 0;
}
