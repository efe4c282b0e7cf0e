#include "app/game_state.h"

#include <cmath>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "input/devices.h"
#include "platform/win32.h"
#include "platform/journal/journal.h"

std::int32_t GameState = Starting;
FrameClockRecord FrameClock;

void TickFrameClock()
{
    FrameClockRecord& clock = FrameClock;
    clock.prevTicks = clock.ticks;
    clock.ticks = static_cast<double>(JournalClockMilliseconds());
    const double windowEnd = clock.secondStart + clock.ticksPerSecond;
    clock.frameTime = std::trunc(std::fabs(clock.ticks - clock.prevTicks)) / clock.ticksPerSecond;
    clock.framesThisSecond += 1;
    if (clock.ticks >= windowEnd) {
        // The part of the last frame that lies beyond the window's end. Two frames within one clock
        // tick make the frame zero long; it then has no part beyond (and no division by zero).
        const double length = clock.ticks - clock.prevTicks;
        // With the window ending at 1000, a frame from 990 to 1010 lies half beyond it, so 60
        // counted frames give 59.5 fps.
        const double beyond = length != 0.0 ? (clock.ticks - windowEnd) / length : 0.0;
        clock.fps = static_cast<float>(clock.framesThisSecond) - static_cast<float>(beyond);
        clock.framesThisSecond = 0;
        // Moves on by exactly one window, not to the current tick, so a late frame does not shift
        // the later windows.
        clock.secondStart = windowEnd;
        if (clock.fps > clock.maxFps) {
            clock.maxFps = clock.fps;
        }
    }
}

void UpdateGameState()
{
    const bool consoleOpen = DevConsole.open;
    const bool esc = keyboard.esc.state == Pressed && !consoleOpen;
    const bool pause = keyboard.kPause.state == Pressed && !consoleOpen;
    const bool console = keyboard.kDevConsole.state == Pressed;

    switch (GameState) {
    case Playing:
    case Paused:
        // Esc quits at once with Debug on; otherwise the quit prompt asks first. Pause toggles.
        if (esc) {
            if (Settings.Debug) {
                JournalPostQuitMessage(0);
            } else {
                GameState = QuitPrompt;
            }
        } else if (pause) {
            GameState = GameState == Playing ? Paused : Playing;
        }
        break;
    case QuitPrompt:
        if (esc) {
            JournalPostQuitMessage(0);
        }
        break;
    default:
        break;
    }
    if (console && DevConsole.enabled) {
        DevConsole.open = !DevConsole.open;
    }
}
