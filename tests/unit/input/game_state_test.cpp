/*
 * Tests the step from one game state to the next and the frame clock's rate calculation. The state
 * tests set key records by hand, call UpdateGameState, then read GameState, the console flag and
 * the message queue, where a quit request appears as WM_QUIT. The clock tests replace the time
 * source, tick once per pretend frame and read FrameClock. Both groups work on globals and on one
 * message queue, so their fixtures clean up before and after each case.
 */
#include "app/game_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "unit/input/input_test_support.h"
#include "platform/test_hooks.h"
#include "platform/win32.h"

namespace {

// Takes every queued message; true when WM_QUIT was among them.
bool TakeQuit()
{
    bool quit = false;
    MSG msg{};
    // The loop runs until the queue is empty even after WM_QUIT turns up, and the or keeps that
    // result when other messages follow it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        quit = quit || msg.message == WM_QUIT;
    }
    return quit;
}

// Fixture for the state tests. The queue is drained at both ends because a WM_QUIT left by one
// case would be taken for a quit requested by the next.
class GameStates : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ResetInputDevices();
        TakeQuit();
        DevConsole.open = false;
        DevConsole.enabled = false;
        Settings.Debug = false;
    }
    void TearDown() override
    {
        TakeQuit();
        DevConsole.open = false;
        DevConsole.enabled = false;
        Settings.Debug = false;
        GameState = Starting;
    }
    // A false argument writes Up instead of leaving the record alone, so presses from an earlier
    // table row don't carry over.
    static void SetKeys(bool esc, bool pause, bool console)
    {
        keyboard.esc.state = esc ? Pressed : Up;
        keyboard.kPause.state = pause ? Pressed : Up;
        keyboard.kDevConsole.state = console ? Pressed : Up;
    }
};

// Gives failure messages a readable state; values outside the three in-game states share the name
// "other".
const char* Name(std::int32_t state)
{
    switch (state) {
    case Playing:
        return "Playing";
    case QuitPrompt:
        return "QuitPrompt";
    case Paused:
        return "Paused";
    default:
        return "other";
    }
}

// Covers the three in-game states with all eight combinations of Esc, pause and debug. Without
// debug, Esc opens the quit prompt and a second Esc there quits. With debug, Esc quits at once
// from Playing or Paused, and GameState itself stays as it was.
TEST_F(GameStates, TransitionsWithTheConsoleClosed)
{
    const struct {
        std::int32_t from;
        bool esc;
        bool pause;
        bool debug;
        std::int32_t to;
        bool quit;
    } rows[] = {
        {Playing, false, false, false, Playing, false},
        {Playing, false, false, true, Playing, false},
        {Playing, true, false, false, QuitPrompt, false},
        {Playing, true, false, true, Playing, true},
        {Playing, false, true, false, Paused, false},
        {Playing, false, true, true, Paused, false},
        {Playing, true, true, false, QuitPrompt, false}, // Esc acts first
        {Playing, true, true, true, Playing, true},
        {QuitPrompt, false, false, false, QuitPrompt, false},
        {QuitPrompt, false, false, true, QuitPrompt, false},
        {QuitPrompt, true, false, false, QuitPrompt, true},
        {QuitPrompt, true, false, true, QuitPrompt, true},
        {QuitPrompt, false, true, false, QuitPrompt, false}, // pause does nothing here
        {QuitPrompt, false, true, true, QuitPrompt, false},
        {QuitPrompt, true, true, false, QuitPrompt, true},
        {QuitPrompt, true, true, true, QuitPrompt, true},
        {Paused, false, false, false, Paused, false},
        {Paused, false, false, true, Paused, false},
        {Paused, true, false, false, QuitPrompt, false},
        {Paused, true, false, true, Paused, true},
        {Paused, false, true, false, Playing, false},
        {Paused, false, true, true, Playing, false},
        {Paused, true, true, false, QuitPrompt, false},
        {Paused, true, true, true, Paused, true},
    };
    for (const auto& row : rows) {
        GameState = row.from;
        Settings.Debug = row.debug;
        SetKeys(row.esc, row.pause, false);
        UpdateGameState();
        EXPECT_EQ(GameState, row.to) << Name(row.from) << " esc " << row.esc << " pause " << row.pause << " debug "
                                     << row.debug << " gave " << Name(GameState);
        // Reading the result also empties the queue, so each row sees only the quit that its own
        // step posted.
        EXPECT_EQ(TakeQuit(), row.quit) << Name(row.from) << " esc " << row.esc << " pause " << row.pause << " debug "
                                        << row.debug;
        EXPECT_FALSE(DevConsole.open);
    }
}

// Both keys are pressed in every combination, and the key that would close the console is left up,
// so the open console alone explains why nothing happens.
TEST_F(GameStates, WithTheConsoleOpenEscAndPauseDoNothing)
{
    DevConsole.enabled = true;
    for (std::int32_t from : {Playing, QuitPrompt, Paused}) {
        for (bool debug : {false, true}) {
            GameState = from;
            Settings.Debug = debug;
            DevConsole.open = true;
            SetKeys(true, true, false);
            UpdateGameState();
            EXPECT_EQ(GameState, from) << Name(from);
            EXPECT_FALSE(TakeQuit()) << Name(from);
            EXPECT_TRUE(DevConsole.open);
        }
    }
}

// The enabled flag gates closing as well as opening: a console that is open while disabled stays
// open when its key is pressed.
TEST_F(GameStates, ConsoleKeyFlipsTheConsoleOnlyWhenEnabled)
{
    for (std::int32_t from : {Playing, QuitPrompt, Paused}) {
        for (bool enabled : {false, true}) {
            for (bool open : {false, true}) {
                GameState = from;
                DevConsole.enabled = enabled;
                DevConsole.open = open;
                SetKeys(false, false, true);
                UpdateGameState();
                EXPECT_EQ(DevConsole.open, enabled ? !open : open) << Name(from);
                EXPECT_EQ(GameState, from);
            }
        }
    }
}

// Fixes the order inside one update: the Esc check comes before the console flip. The second half
// starts with the console opened by the first, so Esc is ignored and Paused survives, although the
// console is closed by the time the call returns.
TEST_F(GameStates, EscAndConsoleInOneFrame)
{
    // Esc acts with the console as it was when the step started, then the console opens.
    DevConsole.enabled = true;
    GameState = Playing;
    SetKeys(true, false, true);
    UpdateGameState();
    EXPECT_EQ(GameState, QuitPrompt);
    EXPECT_TRUE(DevConsole.open);

    // Closing the console in the same frame as Esc: Esc still saw it open.
    GameState = Paused;
    SetKeys(true, false, true);
    UpdateGameState();
    EXPECT_EQ(GameState, Paused);
    EXPECT_FALSE(DevConsole.open);
}

// Tries each button state except Pressed. If Held also counted, one long press of Esc would open
// the prompt in one frame and quit in the next.
TEST_F(GameStates, OnlyAFreshPressCounts)
{
    for (ButtonState state : {Disabled, Up, Held, Released}) {
        GameState = Playing;
        keyboard.esc.state = state;
        keyboard.kPause.state = state;
        UpdateGameState();
        EXPECT_EQ(GameState, Playing) << StateName(state);
        EXPECT_FALSE(TakeQuit());
    }
}

TEST_F(GameStates, StartupStatesHaveNoTransitions)
{
    for (std::int32_t from : {Starting, StartupDone}) {
        GameState = from;
        SetKeys(true, true, false);
        UpdateGameState();
        EXPECT_EQ(GameState, from);
        EXPECT_FALSE(TakeQuit());
    }
}

// Fixture for the clock tests. A fresh record has its previous tick and its one-second window at
// 0, so the millisecond readings in the tests can be followed by hand. TearDown also withdraws the
// last reading set, as later tests share the time source.
class FrameClockTest : public ::testing::Test {
  protected:
    void SetUp() override { FrameClock = FrameClockRecord{}; }
    void TearDown() override
    {
        SetClockOverride(-1);
        FrameClock = FrameClockRecord{};
    }
    // Takes an absolute reading, not a frame length. The override has to be in place before the
    // tick, which measures the frame from the previous reading.
    static void TickAt(long milliseconds)
    {
        SetClockOverride(milliseconds);
        TickFrameClock();
    }
};

// The previous tick starts at 0, so a first reading of 437 ms gives a frame of 0.437 s. No window
// has closed yet, so maxFps still has its initial -1.
TEST_F(FrameClockTest, FirstFrameLastsSinceTheProcessStarted)
{
    TickAt(437);
    EXPECT_DOUBLE_EQ(FrameClock.frameTime, 0.437);
    EXPECT_EQ(FrameClock.framesThisSecond, 1);
    EXPECT_EQ(FrameClock.maxFps, -1.0f);
}

TEST_F(FrameClockTest, SteadySixtyFramesPerSecond)
{
    // Frames of 16 or 17 ms, 60 per second, over ten seconds.
    double t = 0.0;
    float lastFps = 0.0f;
    int windows = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        t = frame * 1000.0 / 60.0;
        const std::int32_t before = FrameClock.framesThisSecond;
        // The cast drops the fraction: the readings run 16, 33, 50, which makes frames of 16, 17
        // and 17 ms. Each 60th frame lands exactly on a full second.
        TickAt(static_cast<long>(t));
        EXPECT_TRUE(FrameClock.frameTime == 0.016 || FrameClock.frameTime == 0.017) << FrameClock.frameTime;
        // A count of zero after a tick marks a window that has just closed, as the tick otherwise
        // leaves at least the current frame counted.
        if (FrameClock.framesThisSecond == 0) {
            ++windows;
            EXPECT_NEAR(FrameClock.fps, 60.0f, 1.0f) << "window " << windows << " after " << before << " frames";
            EXPECT_GE(FrameClock.maxFps, FrameClock.fps);
            EXPECT_GE(FrameClock.maxFps, lastFps);
            lastFps = FrameClock.fps;
        }
    }
    EXPECT_EQ(windows, 10);
    EXPECT_DOUBLE_EQ(FrameClock.secondStart, 10000.0);
}

// The rate is the frame count minus the share of the last frame that lies past the window's end: 3
// - 50/100 = 2.5. The next window starts at 1000, the end of the old one, not at the reading of
// 1050, so windows don't drift.
TEST_F(FrameClockTest, FpsFormulaTakesOffThePartBeyondTheWindow)
{
    TickAt(900);  // 1 frame
    TickAt(950);  // 2
    TickAt(1050); // 3: the window ends at 1000; half of this 100 ms frame lies beyond
    EXPECT_FLOAT_EQ(FrameClock.fps, 2.5f);
    EXPECT_EQ(FrameClock.framesThisSecond, 0);
    EXPECT_DOUBLE_EQ(FrameClock.secondStart, 1000.0);
    EXPECT_FLOAT_EQ(FrameClock.maxFps, 2.5f);
    EXPECT_DOUBLE_EQ(FrameClock.frameTime, 0.1);
}

// Each tick closes at most one window. At 5000 the window ends at 1000, giving 1 - 4000/5000 =
// 0.2; at 5020 it ends at 2000, giving 1 - 3020/20 = -150. The maximum stays at 0.2.
TEST_F(FrameClockTest, LateStartCatchesUpOneSecondPerFrame)
{
    // The first frame comes 5 s after the process started: windows close frame after frame, with
    // fps far from the true rate (even negative), and maxFps keeps the highest.
    TickAt(5000);
    EXPECT_FLOAT_EQ(FrameClock.fps, 1.0f - 4000.0f / 5000.0f);
    TickAt(5020);
    EXPECT_DOUBLE_EQ(FrameClock.secondStart, 2000.0);
    EXPECT_FLOAT_EQ(FrameClock.fps, 1.0f - 3020.0f / 20.0f);
    EXPECT_LT(FrameClock.fps, 0.0f);
    EXPECT_FLOAT_EQ(FrameClock.maxFps, 0.2f);
}

// Plain floating-point division would yield NaN for 0/0 and infinity for 8000/0. The tests ask
// only for a finite rate and fix no particular value.
TEST_F(FrameClockTest, FramesWithinOneTickGiveAFiniteRate)
{
    // While the window catches up, a frame of zero length may close one: ticks - prevTicks is 0.
    TickAt(2000);
    TickAt(2000); // window end 2000 exactly: 0 / 0
    EXPECT_TRUE(std::isfinite(FrameClock.fps)) << FrameClock.fps;
    EXPECT_EQ(FrameClock.frameTime, 0.0);

    // A new record puts the window start back to 0, so the first tick at 10000 closes the window
    // ending at 1000 and the second the one ending at 2000.
    FrameClock = FrameClockRecord{};
    TickAt(10000);
    TickAt(10000); // window end 2000, 8000 beyond: 8000 / 0
    EXPECT_TRUE(std::isfinite(FrameClock.fps)) << FrameClock.fps;
    EXPECT_TRUE(std::isfinite(FrameClock.maxFps));
    EXPECT_DOUBLE_EQ(FrameClock.secondStart, 2000.0);
}

} // namespace
