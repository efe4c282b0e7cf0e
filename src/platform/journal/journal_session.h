// The journal session (journal_session.cpp) owns the state of the run's journal: the file, the mode, the
// frame being recorded or replayed. The journaled platform calls (journal_messages.cpp: the window's
// messages, raw input, game pads; journal_readings.cpp: clocks, load figures, settings, calendar time,
// flags) reach it only through the calls below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/journal/journal.h"
#include "platform/journal/journal_format.h"

namespace journal_detail {

// A raw input report the journal holds for the message that carried it.
struct HeldReport {
    LPARAM handle = 0;
    bool failed = false;
    DWORD error = 0;
    std::vector<std::uint8_t> bytes;
};

bool Recording();
bool Replaying();

// The replay no longer follows the recording: says where, and ends it after this frame (exit code 3).
void Diverge(const std::string& what);
// The next record of the replay if it is of the kind (or the other kind) the run asks for; null when
// not replaying, or after a divergence.
const JournalRecord* Take(JournalRecordKind kind);
const JournalRecord* Take(JournalRecordKind kind, JournalRecordKind other);
// Adds the record to the section being recorded (nothing unless recording).
void Write(const JournalRecord& record);
JournalRecord Make(JournalRecordKind kind, std::initializer_list<std::int64_t> values);

// The live window, which a replayed key-down goes to.
HWND ReplayWindow();
// Holds a report for the message that carries it; a replayed report gets the journal's own handle
// (returned), which only the journal's GetRawInputData knows.
LPARAM HoldReport(HeldReport report, bool newHandle);
// The held report of the handle, or null.
const HeldReport* FindReport(HRAWINPUT handle);

} // namespace journal_detail
