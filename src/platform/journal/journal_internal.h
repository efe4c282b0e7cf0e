// The journal's state and helpers, shared by its two halves: journal_core.cpp (opening, records, the
// settings, clocks and load figures) and journal.cpp (frames, messages, raw input, game pads).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/journal/journal.h"
#include "platform/journal/journal_format.h"

namespace journal_detail {

using SteadyClock = std::chrono::steady_clock;

// A raw input report the journal holds for the message that carried it.
struct HeldReport {
    LPARAM handle = 0;
    bool failed = false;
    DWORD error = 0;
    std::vector<std::uint8_t> bytes;
};

struct JournalState {
    JournalMode mode = JournalMode::Off;
    std::string path;
    bool fast = false;
    HWND window = nullptr;
    std::uint64_t frames = 0;
    int exitCode = 0;
    std::deque<HeldReport> reports;
    // KORVEL_FRAME_PACE: frames per second at most, for recordings at a chosen rate (0: as fast as they come).
    double pace = 0;
    SteadyClock::time_point lastFrame;

    // Recording.
    std::ofstream out;
    bool writing = false;
    JournalSection section = JournalSection::StartUp;
    std::vector<std::uint8_t> payload;
    std::uint64_t count = 0;

    // Replaying.
    std::ifstream in;
    JournalReader reader;
    JournalSummary summary;
    JournalSectionData current;
    std::size_t next = 0;
    bool over = false;
    LPARAM nextHandle = 0;
    bool paced = false;
    SteadyClock::time_point paceStart;
    long paceFirst = 0;
    SteadyClock::time_point frameStart;
    std::vector<double> frameMicroseconds;
};

extern JournalState state;

inline bool Recording()
{
    return state.mode == JournalMode::Record && state.writing;
}
inline bool Replaying()
{
    return state.mode == JournalMode::Replay && !state.over;
}

// "korvel: journal '<path>' <text>" on standard error.
void Complain(const std::string& text);
// The replay no longer follows the recording: says where, and ends it after this frame (exit code 3).
void Diverge(const std::string& what);
// The next record of the replay if it is of the kind (or the other kind) the run asks for; null when
// not replaying, or after a divergence.
const JournalRecord* Take(JournalRecordKind kind);
const JournalRecord* Take(JournalRecordKind kind, JournalRecordKind other);
// Adds the record to the section being recorded (nothing unless recording).
void Write(const JournalRecord& record);
JournalRecord Make(JournalRecordKind kind, std::initializer_list<std::int64_t> values);
// Writes bytes to the journal file and flushes them; a failure stops the recording with a message.
void WriteBytes(const std::vector<std::uint8_t>& bytes);

} // namespace journal_detail
