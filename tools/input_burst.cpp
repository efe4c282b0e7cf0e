// Measures how long the main loop's drain takes for a burst of 10,000 input events that arrive
// within one frame: mouse motion, wheel notches, button and key presses, with their characters.
// Needs a display (DISPLAY); prints the figures.
#include <SDL.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "input/bindings.h"
#include "input/devices.h"
#include "platform/rawinput.h"

namespace {

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DefWindowProcW must also see WM_INPUT, because the system does its cleanup for raw input
    // there.
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each ten events hold one key press, one wheel notch, one button event and seven motions, so
// 10,000 events carry 7,000 motions.
void PushBurst(int count)
{
    for (int i = 0; i < count; ++i) {
        SDL_Event event{};
        switch (i % 10) {
        case 0:
            event.type = SDL_KEYDOWN;
            event.key.keysym.scancode = SDL_SCANCODE_W;
            // Only the first event of a burst is a fresh press; the later ones are auto-repeats,
            // and no key release is pushed.
            event.key.repeat = i > 0 ? 1 : 0;
            break;
        case 5:
            event.type = SDL_MOUSEWHEEL;
            event.wheel.y = 1;
            event.wheel.preciseY = 1.0f;
            break;
        case 7:
            // i / 10 numbers the group of ten: i = 7 presses, i = 17 releases. 10,000 events make
            // 500 pairs, so a burst ends with the button up.
            event.type = (i / 10) % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.button = SDL_BUTTON_LEFT;
            break;
        default:
            event.type = SDL_MOUSEMOTION;
            event.motion.xrel = 2;
            event.motion.yrel = -1;
            break;
        }
        SDL_PushEvent(&event);
    }
}

// One pass of the main loop's drain, as the game runs it.
int Drain()
{
    int messages = 0;
    MSG msg{};
    // PeekMessageW returns at once on an empty queue, which ends the loop; the null window takes
    // messages for any window of this thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_INPUT || msg.message == WM_KEYDOWN) {
            HandleInputMessage(msg);
        }
        // Posts a character message for a key press, which this same loop then fetches, so the
        // count returned can exceed the events pushed.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++messages;
    }
    return messages;
}

} // namespace

int main()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = L"InputBurst";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"InputBurst", L"Input burst", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "input_burst: no window (is DISPLAY set?)\n");
        return 1;
    }
    // Usage page 1 with usage 2 is the mouse, with usage 6 the keyboard. RIDEV_NOLEGACY stops the
    // ordinary mouse messages only; the keyboard keeps its own, so WM_KEYDOWN still reaches Drain.
    const RAWINPUTDEVICE devices[] = {{1, 2, RIDEV_NOLEGACY, window}, {1, 6, 0, window}};
    RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
    // 0x57 is the virtual-key code of W, the key PushBurst presses.
    keyboard.kForward.code = 0x57;
    // Clears what creating the window queued, so that the first run does not time it.
    Drain();

    constexpr int kEvents = 10000;
    constexpr int kRuns = 20;
    double best = 1e9;
    double total = 0.0;
    double cpuTotal = 0.0;
    int messages = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Pushed before the clocks start, so only the drain and EndInputFrame are timed.
        PushBurst(kEvents);
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        messages = Drain();
        EndInputFrame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // CPU time as well: on a loaded machine the wall time includes waiting for a core.
        cpuTotal += 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        best = ms < best ? ms : best;
        if (std::getenv("INPUT_BURST_VERBOSE") != nullptr) {
            std::printf("run %d: %.2f ms\n", run, ms);
        }
        total += ms;
    }
    std::printf("input_burst: %d events -> %d messages per frame; drain %.2f ms best, %.2f ms mean wall, %.2f ms "
                "mean CPU over %d runs\n",
                kEvents, messages, best, total / kRuns, cpuTotal / kRuns, kRuns);
    // For comparison, the motions of one burst add up to (14000, -7000) and its wheel notches to
    // 1000.
    std::printf("input_burst: last frame mouse delta (%.0f, %.0f), wheel %.0f, forward key state %d\n",
                static_cast<double>(mouse.x.delta), static_cast<double>(mouse.y.delta),
                static_cast<double>(mouse.wheel.delta), static_cast<int>(keyboard.kForward.state));
    return 0;
}
