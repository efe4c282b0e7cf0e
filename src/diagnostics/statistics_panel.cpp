/*
 * Draws one frame of the statistics panel and takes the CPU measurement behind it.
 * DrawStatisticsPanel samples the CPU and the working set, then builds the frame-count bar, the
 * CPU graph and the CPU bar from shapes offset from (x, y), and last queues the text.
 * FrameBarColour and FrameBarEnd turn the frame count into the bar's colour and length. The shapes
 * use currentProgram and the shared index and constant buffers, so those must be set up
 * beforehand.
 */
#include <cmath>
#include <cwchar>

#include "app/game_state.h"
#include "app/settings.h"
#include "diagnostics/perf_monitor.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/hardware.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "platform/win32.h"
#include "world/entity.h"
#include "platform/journal/journal.h"

std::size_t panelWorkingSet = 0;

namespace {

constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Float4 kFrame{0.0f, 0.73f, 0.73f, 1.0f};
constexpr Float4 kGraph{1.0f, 0.06f, 0.6f, 1.0f};
constexpr Float4 kBoxFill{0.0f, 0.0f, 0.0f, 0.2f};

// Where the frame-count bar ends for 10, 30, 60, 100 and 200 frames.
constexpr float kTickOffsets[5] = {252.157f, 236.471f, 212.942f, 181.57f, 103.14f};

void QueuePanelText(const wchar_t* text, float x, float y)
{
    QueueText(consolasFont, text, x, y, 10.0f, 0xFFFFFFFFu, 0);
}

} // namespace

Float4 FrameBarColour(std::int32_t f)
{
    // 51 frames give (0.8, 0.2, 0). At 255 red is gone and green is full, where the second formula
    // takes over: 306 frames give (0, 0.8, 0.2).
    if (f < 256) return {static_cast<float>(255 - f) / 255.0f, static_cast<float>(f) / 255.0f, 0.0f, 1.0f};
    return {0.0f, static_cast<float>(510 - f) / 255.0f, static_cast<float>(f - 255) / 255.0f, 1.0f};
}

float FrameBarEnd(float x, std::int32_t f)
{
    // 200.7808 is 256 * 0.7843, so the bar stops growing at 256. With x = 960 and 60 frames, 700 +
    // 47.058 is truncated to 747.
    const float end = f < 256 ? x - 260.0f + static_cast<float>(f) * 0.7843f : x - 260.0f + 200.7808f;
    return std::trunc(end);
}

void DrawStatisticsPanel(float x, float y)
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    ShaderProgram* program = currentProgram;
    // The cast turns 0xFFFF into -1, which both the bar and the text then use. Sampling first also
    // puts a new history entry into the graph below.
    const auto c = static_cast<std::int16_t>(SampleCpuUsage());

    std::size_t workingSet = 0;
    if (JournalGetProcessWorkingSet(&workingSet)) panelWorkingSet = workingSet;
    const double w = static_cast<double>(panelWorkingSet);
    const double total = static_cast<double>(HardwareInfo.totalPhysicalMemory);
    const double memoryMB = w / 1048576.0;
    const double totalGB = total / 1073741824.0;
    // Unknown total memory shows 0 % rather than an infinite share.
    const double ramPercent = total > 0.0 ? w / total * 100.0 : 0.0;

    // Frames counted in the current second.
    const std::int32_t f = FrameClock.framesThisSecond;
    const Float4 barColour = FrameBarColour(f);
    const float left = x - 260.0f;
    DrawRect(context, program, indexBuffer, constantBuffer, left, y - 174.0f, 200.0f, 10.0f, kBoxFill, kWhite);
    DrawLine(context, program, indexBuffer, constantBuffer, left, y - 179.0f, FrameBarEnd(x, f), y - 179.0f, 10.0f,
             barColour, barColour, kWhite);
    DrawRectOutline(context, program, indexBuffer, constantBuffer, left, y - 174.0f, 200.0f, 10.0f, 1.0f, kFrame,
                    kWhite);
    // Each offset is 260 minus frames * 0.7843, the scale of FrameBarEnd: 60 frames give 260 -
    // 47.058 = 212.942. A change of scale must change both.
    for (float offset : kTickOffsets)
        DrawLine(context, program, indexBuffer, constantBuffer, x - offset, y - 174.0f, x - offset, y - 184.0f, 1.0f,
                 kFrame, kFrame, kWhite);

    // CPU graph: one-pixel line segments, each its own draw.
    DrawRect(context, program, indexBuffer, constantBuffer, left, y - 108.0f, 200.0f, 54.0f, kBoxFill, kWhite);
    const auto& history = PerfMonitor.usageHistory;
    // One less than the capacity, as 100 points make 99 steps: entry 0 falls on left and entry 99
    // on left + 200.
    const auto span = static_cast<float>(PerfMonitor.historyCapacity - 1);
    const float base = y - 110.0f;
    if (context && program && program->vertexBuffer) {
        for (std::size_t i = 1; i < history.size(); ++i) {
            const auto k0 = static_cast<float>(i - 1), k1 = static_cast<float>(i);
            // Panel y grows downwards and the overlay view has y upwards, hence the minus sign.
            // Half a unit per percent puts 100 % at 50 above base.
            const Vertex segment[2] = {
                {{left + 2.0f * k0 * 100.0f / span, -(base - static_cast<float>(history[i - 1]) * 0.5f), 0.0f}, kGraph},
                {{left + 2.0f * k1 * 100.0f / span, -(base - static_cast<float>(history[i]) * 0.5f), 0.0f}, kGraph}};
            // The write discards the previous segment, so each one must be drawn before the next
            // is uploaded.
            UpdateBuffer(context, program->vertexBuffer, segment, sizeof segment);
            SetTransforms(identityMatrix, overlayView, overlayProjection, context, constantBuffer, kWhite);
            context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
            context->Draw(2, 0);
        }
    }
    DrawRectOutline(context, program, indexBuffer, constantBuffer, left, y - 108.0f, 200.0f, 54.0f, 1.0f, kFrame,
                    kWhite);

    // CPU bar.
    DrawRect(context, program, indexBuffer, constantBuffer, left, y - 83.0f, 200.0f, 10.0f, kBoxFill, kWhite);
    // An unmeasured -1 ends at x - 259.945, almost on the left edge; 100 ends at x - 63.5, just
    // short of the frame's right edge at x - 60.
    DrawLine(context, program, indexBuffer, constantBuffer, left, y - 88.0f,
             x - 258.0f + static_cast<float>(c) * 1.945f, y - 88.0f, 10.0f, kGraph, kGraph, kWhite);
    DrawRectOutline(context, program, indexBuffer, constantBuffer, left, y - 83.0f, 200.0f, 10.0f, 1.0f, kFrame,
                    kWhite);

    // The text is placed from the resolution, not from (x, y), so it lines up with the shapes when
    // (x, y) is the screen's lower right corner.
    const auto r = static_cast<float>(Settings.ResolutionX);
    const auto b = static_cast<float>(Settings.ResolutionY);
    wchar_t text[64];
    std::swprintf(text, 64, L"Total entities: %i", static_cast<int>(entities.size()));
    QueuePanelText(text, r - 260.0f, b - 214.0f);
    std::swprintf(text, 64, L"FPS: %.2f (%i)", static_cast<double>(FrameClock.fps), f);
    QueuePanelText(text, r - 260.0f, b - 200.0f);
    std::swprintf(text, 64, L"Max: %.2f", static_cast<double>(FrameClock.maxFps));
    QueuePanelText(text, r - 125.0f, b - 200.0f);
    std::swprintf(text, 64, L"CPU usage: %d%%", static_cast<int>(c));
    QueuePanelText(text, r - 260.0f, b - 78.0f);
    std::swprintf(text, 64, L"RAM usage: %.2f%%", ramPercent);
    QueuePanelText(text, r - 260.0f, b - 64.0f);
    std::swprintf(text, 64, L"Alloc.: %.3f MB / %.3f GB", memoryMB, totalGB);
    QueuePanelText(text, r - 260.0f, b - 50.0f);
}
