// Frame times of the real game loop in the starting scene, with 10, 1,000 and 5,000 awake cubes and 5,000 settled
// (sleeping) ones, beside Bullet stepping the same world alone and an empty frame, measured in turn
// in one run. The engine's own share is the frame minus the Bullet step minus the empty frame. For
// each case it also prints the main thread's CPU time per frame (the rest of the process's time is
// the GL driver's rasterizer threads) and how many seconds the world would advance per second of
// wall time in the game, whose step covers at most ten 1/240 s substeps a frame. Every case also gives the
// GL draw calls per frame (the engine's and the font wrapper's) and the frame as a multiple of the empty one.
//
// First it counts the heap allocations of steady frames of the starting scene (operator new and
// malloc on the main thread, through the counting allocator below; malloc is split by whether the
// engine's code or a shared library called it), plain and with the console,
// the statistics panel and the physics view showing.
//
// Run from a folder holding config.ini, Shaders/ and Models/ (the project folder), with a display:
//   bench_world [frames per case] [only the 5,000-cube cases: 1; only the settled one: 2; only the awake one: 3;
//                                  only the model rows: 4; only the starting scene: 5;
//                                  only the dense models with the physics view on, for a profile: 6] [plain]
// "plain" switches the entity pass's shortcuts off (every box and marker drawn on its own), for a
// figure of the frame without them.
// For the awake cases deactivation is switched off for every cube so that it stays awake: the worst case,
// and the same work from the first measured frame to the last. The cubes stand in rows in front of
// the camera, as cubes spawned at the player end up, many of them in view.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include "app/application.h"
#include "app/game_state.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"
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

// ---- Counting allocator: every allocation of the main thread while counting is on ----------------
namespace {
std::atomic<bool> counting{false};
thread_local bool mainThread = false;
std::atomic<long> newCount{0};
std::atomic<long> mallocCount{0};
std::atomic<long> engineMallocCount{0};

inline void CountNew()
{
    if (counting.load(std::memory_order_relaxed) && mainThread) newCount.fetch_add(1, std::memory_order_relaxed);
}
// The engine's own code is linked into this executable; the GL driver, X and SDL are shared libraries.
extern "C" char __executable_start;
extern "C" char etext;
inline bool CalledFromExecutable(const void* returnAddress)
{
    const auto* p = static_cast<const char*>(returnAddress);
    return p >= &__executable_start && p < &etext;
}

inline void CountMalloc(const void* caller)
{
    if (!counting.load(std::memory_order_relaxed) || !mainThread) return;
    mallocCount.fetch_add(1, std::memory_order_relaxed);
    if (CalledFromExecutable(caller)) engineMallocCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);

void* malloc(std::size_t size)
{
    CountMalloc(__builtin_return_address(0));
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    CountMalloc(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size)
{
    CountMalloc(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}
void free(void* pointer)
{
    __libc_free(pointer);
}
}

namespace {
void* AllocateCounted(std::size_t size)
{
    CountNew();
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    CountNew();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return AllocateCounted(size);
}
void* operator new[](std::size_t size)
{
    return AllocateCounted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    CountNew();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    CountNew();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}

// ---- GL draw calls, counted through libepoxy's dispatch pointers -----------------------------------
namespace {
long drawCalls = 0;
// Each pointer is replaced by a counter calling the driver's own function, looked up once the GL
// context exists (epoxy's first-call resolver would call back through the replaced pointer).
#define KORVEL_COUNT_DRAWS(name, params, args)                                                                         \
    decltype(epoxy_##name) real_##name = nullptr;                                                                      \
    void EPOXY_CALLSPEC Counted_##name params                                                                          \
    {                                                                                                                  \
        ++drawCalls;                                                                                                   \
        real_##name args;                                                                                              \
    }
KORVEL_COUNT_DRAWS(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
KORVEL_COUNT_DRAWS(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
                   (mode, count, type, indices))
KORVEL_COUNT_DRAWS(glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base),
                   (mode, count, type, indices, base))
KORVEL_COUNT_DRAWS(glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances),
                   (mode, first, count, instances))
KORVEL_COUNT_DRAWS(glDrawElementsInstanced,
                   (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances),
                   (mode, count, type, indices, instances))
KORVEL_COUNT_DRAWS(glDrawElementsInstancedBaseVertex,
                   (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances, GLint base),
                   (mode, count, type, indices, instances, base))
#undef KORVEL_COUNT_DRAWS

// After start-up, with the game's GL context current.
void CountDraws()
{
#define KORVEL_HOOK(name)                                                                                              \
    real_##name = reinterpret_cast<decltype(epoxy_##name)>(SDL_GL_GetProcAddress(#name));                              \
    if (real_##name) epoxy_##name = Counted_##name;
    KORVEL_HOOK(glDrawArrays)
    KORVEL_HOOK(glDrawElements)
    KORVEL_HOOK(glDrawElementsBaseVertex)
    KORVEL_HOOK(glDrawArraysInstanced)
    KORVEL_HOOK(glDrawElementsInstanced)
    KORVEL_HOOK(glDrawElementsInstancedBaseVertex)
#undef KORVEL_HOOK
}

// The process's resident memory in megabytes.
double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
} // namespace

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

double ThreadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double ProcessCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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

// Cubes resting on the ground in rows of 70, 0.7 m apart, in front of the camera.
void SpawnCubesUpTo(std::size_t cubes)
{
    std::size_t have = 0;
    for (const Entity* e : entities)
        if (e->kind == Dynamic) ++have;
    for (std::size_t i = have; i < cubes; ++i) {
        const std::size_t k = i - 4;
        SpawnObject(1, -24.0f + static_cast<float>(k % 70) * 0.7f, 0.3f, 5.0f + static_cast<float>(k / 70) * 0.7f,
                    L"cube");
    }
}

std::size_t AwakeCubes()
{
    std::size_t awake = 0;
    for (const Entity* e : entities)
        if (e->kind == Dynamic && e->body && e->body->isActive()) ++awake;
    return awake;
}

// Allocations per frame over a run of steady frames, after enough frames for the starting scene's
// cubes to land (the one dropped from 80 m takes four seconds) and for the caches to fill.
void CountAllocations(const char* what)
{
    for (int i = 0; i < 600; ++i) GameFrame();
    constexpr int kFrames = 60;
    newCount = 0;
    mallocCount = 0;
    engineMallocCount = 0;
    counting = true;
    for (int i = 0; i < kFrames; ++i) GameFrame();
    counting = false;
    std::printf("heap allocations per steady frame, %-44s operator new %7.2f   malloc %7.2f (from the engine's code"
                " %.2f, the rest from the GL driver and X)\n",
                what, static_cast<double>(newCount.load()) / kFrames, static_cast<double>(mallocCount.load()) / kFrames,
                static_cast<double>(engineMallocCount.load()) / kFrames);
}

// Model rows: load time and frame time of the shipped character beside a figure of 20,000
// triangles, and one of 80,000 triangles written unwelded (240,000 positions, as exporters write
// them) with the physics view off and on (its vertex markers: a square and a number for each
// position), with the draw calls, the resident memory of the process after the frames, and the empty frame;
// the figures are written into Models/ for the run and removed. Then what the snapshot key costs the
// frame (the copy of the back buffer; encoding and writing happen on a worker thread).
// Frames of the game beside empty frames, in turn: the medians and the draw calls per game frame.
struct FramesBesideEmpty {
    double frame = 0, empty = 0, draws = 0;
};
FramesBesideEmpty MeasureBesideEmpty(int frames)
{
    Samples frame, empty;
    long draws = 0;
    for (int i = 0; i < frames; ++i) {
        const long d0 = drawCalls;
        const auto t0 = Clock::now();
        GameFrame();
        const auto t1 = Clock::now();
        draws += drawCalls - d0;
        EmptyFrame();
        const auto t2 = Clock::now();
        frame.values.push_back(Milliseconds(t0, t1));
        empty.values.push_back(Milliseconds(t1, t2));
    }
    return {frame.Median(), empty.Median(), static_cast<double>(draws) / frames};
}

void MeasureModels(int frames, bool onlyPhysicsView)
{
    const std::string dense = "bench-dense-figure.fbx";
    const std::string dense80 = "bench-dense-figure-80k.fbx";
    const std::string dense1m = "bench-dense-figure-1m.fbx";
    // 20 x 80 x 50 = 80,000 triangles, each with its own three corners; and the first 333,333 of
    // 20 x 100 x 167 triangles so, 999,999 positions: the largest model the game draws.
    if (!dense_figure::WriteDenseFigure(ModelPath(dense)) ||
        !dense_figure::WriteDenseFigure(ModelPath(dense80), 80, 49, true) ||
        !dense_figure::WriteDenseFigure(ModelPath(dense1m), 100, 166, true, 333333))
        return;
    std::printf("%-44s %9s %9s | %9s %9s %9s %7s %9s %9s | %8s\n", "model (medians)", "positions", "indices", "load ms",
                "frame ms", "empty ms", "x empty", "draws", "first ms", "RSS MB");
    struct Row {
        const char* name;
        std::string file;
        bool markers;
    };
    const Row rows[] = {{"chara.fbx", "chara.fbx", false},
                        {"20,000 triangles", dense, false},
                        {"80,000 triangles, unwelded", dense80, false},
                        {"80,000 triangles with the physics view on", dense80, true},
                        {"999,999 positions", dense1m, false},
                        {"999,999 positions with the physics view on", dense1m, true}};
    Mesh loaded;
    std::string loadedFile;
    double loadMs = 0;
    for (const Row& row : rows) {
        if (onlyPhysicsView && !row.markers) continue;
        if (row.file != loadedFile) {
            std::swap(Player.model, loaded);
            loaded = Mesh{};
            const auto l0 = Clock::now();
            LoadModel(loaded, row.file);
            loadMs = Milliseconds(l0, Clock::now());
            loadedFile = row.file;
            std::swap(Player.model, loaded);
        }
        DebugToggles.showPhysics = row.markers;
        // The first draw uploads the model (and with the markers, lays out their numbers): how long
        // the game takes to answer the switch.
        const auto f0 = Clock::now();
        GameFrame();
        const double first = Milliseconds(f0, Clock::now());
        for (int i = 1; i < (row.markers ? 5 : 30); ++i) GameFrame();
        const FramesBesideEmpty m = MeasureBesideEmpty(row.markers ? std::min(frames, 60) : frames);
        std::printf("%-44s %9zu %9zu | %9.3f %9.3f %9.3f %7.2f %9.1f %9.1f | %8.1f\n", row.name,
                    Player.model.positions.size(), Player.model.indices.size(), loadMs, m.frame, m.empty,
                    m.frame / m.empty, m.draws, first, ResidentMegabytes());
        std::fflush(stdout);
    }
    DebugToggles.showPhysics = false;
    std::swap(Player.model, loaded);
    std::filesystem::remove(ModelPath(dense));
    std::filesystem::remove(ModelPath(dense80));
    std::filesystem::remove(ModelPath(dense1m));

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
    mainThread = true;
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int only = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc > 3 && std::string(argv[3]) == "plain") {
        entityPassShortcuts.cullBoxes = false;
        entityPassShortcuts.batchBoxes = false;
        entityPassShortcuts.batchMarkers = false;
        entityPassShortcuts.batchLines = false;
        std::printf("the entity pass's shortcuts are off\n");
    }
    SetClockOverride(0);
    if (!InitializeApplication(nullptr, SW_SHOW)) {
        std::fprintf(stderr, "bench_world: start-up failed (see log.txt)\n");
        return 1;
    }
    CountDraws();
    BuildStartingScene();
    if (only == 0 || only == 4 || only == 6) MeasureModels(frames, only == 6); // the model rows and the snapshot copy
    if (only == 4 || only == 6) {
        ShutdownApplication();
        return 0;
    }

    CountAllocations("starting scene:");
    DebugToggles.showPanel = true;
    DebugToggles.showPhysics = true;
    DevConsole.open = true;
    CountAllocations("console, statistics panel and physics view:");
    DebugToggles.showPanel = false;
    DebugToggles.showPhysics = false;
    DevConsole.open = false;
    for (int i = 0; i < 30; ++i) GameFrame(); // the console slides out

    std::printf("\nWall-clock times, then the main thread's CPU times (frame, Bullet alone, empty frame, the engine's\n"
                "share of the frame in CPU time) and the whole process's CPU time per frame (the driver's threads).\n");
    std::printf("%-14s %8s | %10s %10s %10s | %9s %8s | %10s | %9s %9s %9s %8s | %9s | %8s | %7s %8s\n", "case",
                "entities", "frame ms", "bullet ms", "empty ms", "engine ms", "engine %", "world/wall", "main cpu",
                "bullet", "empty", "engine %", "proc cpu", "tick ms", "x empty", "draws");
    struct Case {
        const char* name;
        std::size_t cubes; // 0: the starting scene as it is
        bool awake;
    };
    for (const Case c : {Case{"start", 0, false}, Case{"10 awake", 10, true}, Case{"1000 awake", 1000, true},
                         Case{"5000 awake", 5000, true}, Case{"5000 settled", 5000, false}}) {
        if ((only == 1 && c.cubes != 5000) || (only == 2 && c.awake) || (only == 3 && (c.cubes != 5000 || !c.awake)) ||
            (only == 5 && c.cubes != 0))
            continue;
        if (c.cubes > 0) SpawnCubesUpTo(c.cubes);
        // Bullet's global switch (gDisableDeactivation) does not reach the shared library's copy from
        // here: each cube is kept awake, or let go to sleep, on its own.
        for (auto* e : entities) {
            if (c.cubes == 0 || e->kind != Dynamic || !e->body) continue;
            e->body->forceActivationState(c.awake ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            e->body->setDeactivationTime(0);
        }
        if (c.cubes == 0) {
            for (int i = 0; i < 30; ++i) GameFrame();
        } else if (c.awake) {
            for (int i = 0; i < 60; ++i) GameFrame(); // settle, and let Mesa compile what it needs
        } else {
            // Resting cubes fall asleep after two seconds of world time without motion.
            for (int i = 0; i < 600 && AwakeCubes() > 4; ++i) GameFrame();
            for (int i = 0; i < 30; ++i) GameFrame();
        }

        Samples frame, bullet, empty, tick, mainCpu, processCpu, bulletCpu, emptyCpu;
        double wall = 0, world = 0;
        long draws = 0;
        for (int i = 0; i < frames; ++i) {
            const double c0 = ThreadCpuMilliseconds(), p0 = ProcessCpuMilliseconds();
            const long d0 = drawCalls;
            auto t0 = Clock::now();
            GameFrame();
            auto t1 = Clock::now();
            draws += drawCalls - d0;
            const double c1 = ThreadCpuMilliseconds(), p1 = ProcessCpuMilliseconds();
            // Bullet alone: the same step without the engine's tick callback.
            dynamicsWorld->setInternalTickCallback(nullptr, nullptr, false);
            StepPhysics(1.0 / 60.0);
            dynamicsWorld->setInternalTickCallback(PhysicsTick, nullptr, false);
            auto t2 = Clock::now();
            const double c2 = ThreadCpuMilliseconds();
            EmptyFrame();
            auto t3 = Clock::now();
            const double c3 = ThreadCpuMilliseconds();
            // The engine's part inside every substep: the contact maps rebuilt from the same manifolds.
            PhysicsTick(dynamicsWorld, physicsSubstep);
            auto t4 = Clock::now();
            const double ms = Milliseconds(t0, t1);
            frame.values.push_back(ms);
            bullet.values.push_back(Milliseconds(t1, t2));
            empty.values.push_back(Milliseconds(t2, t3));
            tick.values.push_back(Milliseconds(t3, t4));
            mainCpu.values.push_back(c1 - c0);
            bulletCpu.values.push_back(c2 - c1);
            emptyCpu.values.push_back(c3 - c2);
            processCpu.values.push_back(p1 - p0);
            // In the game a frame of f seconds advances the world by f, at most 10/240 s.
            wall += ms;
            world += std::min(ms, 10000.0 / 240.0);
        }
        const double engine = frame.Mean() - bullet.Mean() - empty.Mean();
        const double engineCpu = mainCpu.Mean() - bulletCpu.Mean() - emptyCpu.Mean();
        std::printf(
            "%-14s %8zu | %10.3f %10.3f %10.3f | %9.3f %7.1f%% | %10.2f | %9.3f %9.3f %9.3f %7.1f%% | %9.3f | %8.3f"
            " | %7.2f %8.1f\n",
            c.name, entities.size(), frame.Mean(), bullet.Mean(), empty.Mean(), engine, 100.0 * engine / frame.Mean(),
            world / wall, mainCpu.Mean(), bulletCpu.Mean(), emptyCpu.Mean(), 100.0 * engineCpu / mainCpu.Mean(),
            processCpu.Mean(), tick.Mean(), frame.Mean() / empty.Mean(), static_cast<double>(draws) / frames);
        const double engineMedian = frame.Median() - bullet.Median() - empty.Median();
        const double engineCpuMedian = mainCpu.Median() - bulletCpu.Median() - emptyCpu.Median();
        std::printf("%-14s %8s | %10.3f %10.3f %10.3f | %9.3f %7.1f%% | %10s | %9.3f %9.3f %9.3f %7.1f%% | %9.3f | %8s"
                    " | %7.2f %8s   medians, %zu awake\n",
                    "", "", frame.Median(), bullet.Median(), empty.Median(), engineMedian,
                    100.0 * engineMedian / frame.Median(), "", mainCpu.Median(), bulletCpu.Median(), emptyCpu.Median(),
                    100.0 * engineCpuMedian / mainCpu.Median(), processCpu.Median(), "",
                    frame.Median() / empty.Median(), "", AwakeCubes());
        std::fflush(stdout);
    }
    ShutdownApplication();
    return 0;
}
