// The run's journal: everything the system reads from outside that can change what happens, at the
// boundary between the system and the platform.
//
// The system calls the operations below in place of the platform's own. Without a journal they are the
// platform's calls. While recording they make the platform's calls and write what they returned; while
// replaying they return what the journal holds and leave the platform alone, so the run is played again
// frame by frame: the same messages and raw input reports, pad states, frame clock readings, settings,
// load figures, snapshot names. Portable C++; the platform's calls come from the headers every
// platform offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/rawinput.h"
#include "platform/win32.h"
#include "platform/xinput.h"

enum class JournalMode { Off, Record, Replay };

// Opens the journal before anything else runs. Record: creates (or empties) the file. Replay: reads the
// whole file once and refuses a journal that is not whole and sound. False with *error saying what is
// wrong (without the file's name). path is UTF-8.
bool OpenJournal(JournalMode mode, const std::string& path, bool fast, std::string* error);
JournalMode CurrentJournalMode();
// The main window, which replayed key-downs are dispatched to.
void JournalSetWindow(HWND window);

// Top of each pass of the main loop. Replay: waits for the recorded pace (not with --fast), keeps the
// live window alive, and returns false when the replay is over (the journal ends early, the window was
// closed, the replay left the recorded run): the loop ends without another frame.
bool JournalBeginFrame();
// After each frame: the frame is written and flushed (record), or checked whole (replay).
void JournalEndFrame();
// After the main loop, with the world's hash: closes the journal (record: the end; replay: checked
// against the recording's end). Returns the line "journal: <frames> frames, world <hash>" when the
// journal was written whole or replayed to its end and matched; otherwise the line goes on with
// ", " and what was not (one of the exit codes below).
std::string FinishJournal(std::uint64_t worldHash);

// The run's exit code as the journal sees it, which wins over the game's own (said on standard error):
constexpr int kJournalRefused = 2;    // the journal file cannot be read or written at all, or is no sound journal
constexpr int kJournalDiverged = 3;   // the replay did not reproduce its recording
constexpr int kJournalIncomplete = 4; // the journal lacks frames or its end: a recording that could not be
                                      // written whole, a replay of a journal that was cut short
constexpr int kJournalStopped = 5;    // the replay stopped before its journal's end (the window was closed,
                                      // a signal asked the game to end)
// 0 when nothing of the above happened.
int JournalExitCode();
// With --fast: how long each replayed frame took, in microseconds (for benchmarks).
const std::vector<double>& JournalFrameMicroseconds();

// ---- The platform's operations, journaled --------------------------------------------------------
// PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE).
BOOL JournalPeekMessage(MSG* msg);
BOOL JournalTranslateMessage(const MSG* msg);
LRESULT JournalDispatchMessage(const MSG* msg);
// A replay's quit comes from the journal; the live queue's quit means the live window was closed.
void JournalPostQuitMessage(int exitCode);
// Between frames: while the window is minimised nobody sees its frames, so the next one waits for a
// message (WaitMessage) instead of being drawn at once. A replay keeps its recorded pace.
void JournalWaitWhileMinimised(HWND window);
UINT JournalGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize);
DWORD JournalXInputGetState(DWORD userIndex, XINPUT_STATE* state);
// The frame clock (ClockMilliseconds).
long JournalClockMilliseconds();
DWORD JournalGetTickCount();
// CPU times in 100 ns units: live() asks the platform (in its own shapes) and fills the values; a replay
// fills them from the journal without asking.
template <typename Live>
BOOL JournalSystemTimes(Live live, std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user);
template <typename Live> BOOL JournalProcessTimes(Live live, std::uint64_t& kernel, std::uint64_t& user);
BOOL JournalGetProcessWorkingSet(std::size_t* bytes);
UINT JournalGetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue,
                                  const wchar_t* fileName);
DWORD JournalGetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                      wchar_t* buffer, DWORD size, const wchar_t* fileName);
// The calendar time (WallClockSeconds).
std::int64_t JournalWallTime();
// A yes/no the run learns from outside, such as whether a worker has finished: live() is asked while
// recording (and without a journal); a replay returns the recorded answer without asking.
template <typename Live> bool JournalFlag(Live live);
bool JournalRecordFlag(bool value);
bool JournalReplayFlag(bool* value);

template <typename Live> bool JournalFlag(Live live)
{
    bool value = false;
    if (JournalReplayFlag(&value)) return value;
    return JournalRecordFlag(live());
}

// The figures of a load record: false when not replaying (the caller asks the platform and records).
bool JournalReplayFigures(bool system, std::uint64_t* values, int count, BOOL* ok);
void JournalRecordFigures(bool system, const std::uint64_t* values, int count, BOOL ok);

template <typename Live>
BOOL JournalSystemTimes(Live live, std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user)
{
    std::uint64_t values[3] = {};
    BOOL ok = FALSE;
    if (!JournalReplayFigures(true, values, 3, &ok)) {
        ok = live();
        values[0] = idle, values[1] = kernel, values[2] = user;
        JournalRecordFigures(true, values, 3, ok);
        return ok;
    }
    idle = values[0], kernel = values[1], user = values[2];
    return ok;
}

template <typename Live> BOOL JournalProcessTimes(Live live, std::uint64_t& kernel, std::uint64_t& user)
{
    std::uint64_t values[2] = {};
    BOOL ok = FALSE;
    if (!JournalReplayFigures(false, values, 2, &ok)) {
        ok = live();
        values[0] = kernel, values[1] = user;
        JournalRecordFigures(false, values, 2, ok);
        return ok;
    }
    kernel = values[0], user = values[1];
    return ok;
}
