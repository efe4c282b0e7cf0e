// Game states and the frame clock.
#pragma once

#include <cstdint>

enum GameStateValue : std::int32_t {
    Starting = 0,
    StartupDone = 4,
    Playing = 17,
    QuitPrompt = 19,
    Paused = 21,
};

extern std::int32_t GameState;

struct FrameClockRecord {
    double ticks = 0.0;
    double prevTicks = 0.0;
    double frameTime = 0.0;
    double ticksPerSecond = 1000.0;
    double secondStart = 0.0;
    std::int32_t framesThisSecond = 0;
    float fps = 0.0f;
    float maxFps = -1.0f;
};

extern FrameClockRecord FrameClock;

// First step of every frame: the frame's duration in seconds and the frames-per-second count.
void TickFrameClock();
// Moves between the states on fresh presses of Esc, the pause action and the console action, and
// opens and closes the developer console.
void UpdateGameState();
