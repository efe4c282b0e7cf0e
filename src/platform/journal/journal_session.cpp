#include "platform/journal/journal_session.h"

#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

using namespace journal_detail;

namespace {

using SteadyClock = std::chrono::steady_clock;

// A message's report is read while it is handled; a key-down's text entry may look at a few after it.
constexpr std::size_t kHeldReports = 64;

struct JournalState {
    JournalMode mode = JournalMode::Off;
    std::string path;
    bool fast = false;
    HWND window = nullptr;
    std::uint64_t frames = 0;
    int exitCode = 0;
    // What the line at the end adds when the run was not checked whole (empty: it was).
    std::string outcome;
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
    // Frames whose sections are in the file; why the rest are not.
    std::uint64_t framesWritten = 0;
    std::string lost;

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

JournalState state;

void Complain(const std::string& text)
{
    std::fprintf(stderr, "korvel: journal '%s' %s\n", state.path.c_str(), text.c_str());
    std::fflush(stderr);
}

const char* KindName(JournalRecordKind kind)
{
    switch (kind) {
    case JournalRecordKind::Message:
        return "a message";
    case JournalRecordKind::NoMessage:
        return "an empty message queue";
    case JournalRecordKind::Clock:
        return "a frame clock reading";
    case JournalRecordKind::Pad:
        return "a game pad state";
    case JournalRecordKind::TickCount:
        return "a tick count";
    case JournalRecordKind::SystemTimes:
        return "the system's CPU times";
    case JournalRecordKind::ProcessTimes:
        return "the process's CPU times";
    case JournalRecordKind::WorkingSet:
        return "the working set";
    case JournalRecordKind::ProfileInt:
        return "a number setting";
    case JournalRecordKind::ProfileString:
        return "a text setting";
    case JournalRecordKind::WallTime:
        return "the calendar time";
    case JournalRecordKind::Flag:
        return "a finished-or-not answer";
    }
    return "a record";
}

std::string Where()
{
    return state.current.kind == JournalSection::StartUp ? "during start-up"
                                                         : "in frame " + std::to_string(state.frames + 1);
}

void WriteBytes(const std::vector<std::uint8_t>& bytes)
{
    if (!Recording()) return;
    state.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    state.out.flush();
    if (!state.out) {
        const int error = errno;
        state.lost = error ? std::strerror(error) : "write failed";
        Complain("cannot be written (" + state.lost + "): the recording stops after " +
                 std::to_string(state.framesWritten) + " frames");
        state.writing = false;
    }
}

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The section recorded so far goes to the file, flushed: a killed game leaves it whole.
void WriteSection()
{
    WriteBytes(EncodeJournalSection(state.section, state.payload, state.count));
    state.payload.clear();
    state.count = 0;
}

bool IsInputMessage(UINT message)
{
    return message == WM_INPUT || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

// A replay keeps the live window alive; its input does not steer the run. False once the live
// window was closed (its destruction posts the quit), or a signal asked the game to end.
bool PumpLiveWindow()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        if (IsInputMessage(msg.message)) continue;
        DispatchMessageW(&msg);
    }
    return true;
}

// Ends the replay before this frame with the exit code, saying why on standard error and in the line
// at the end.
void StopReplay(const std::string& why, int exitCode, const std::string& outcome)
{
    Complain(why);
    state.over = true;
    state.exitCode = exitCode;
    state.outcome = outcome;
}

// The live window ended the replay: closed, or a signal that asked the game to end.
void StopReplayEndedLive()
{
    const char* signal = EndSignalName();
    const std::string why = signal ? std::string(signal) + " asked the game to end" : "the window was closed";
    StopReplay("replay stopped after " + std::to_string(state.frames) + " of " + std::to_string(state.summary.frames) +
                   " frames: " + why,
               kJournalStopped, "stopped before the recording's end (" + why + "), not checked");
}

// The journal has no more whole frames and no end: the frames replayed, the world unchecked.
void StopReplayCut(const std::string& cause)
{
    StopReplay("ended early: the recording stops after frame " + std::to_string(state.frames) + " (" +
                   (cause.empty() ? "" : cause + ": ") + "the recorded game did not end normally)",
               kJournalIncomplete, "the journal ends there without its end, not checked");
}

long FirstClockReading(const JournalSectionData& section, bool* found)
{
    for (const JournalRecord& r : section.records) {
        if (r.kind == JournalRecordKind::Clock) {
            *found = true;
            return static_cast<long>(r.values[0]);
        }
    }
    *found = false;
    return 0;
}

// Waits until the frame's recorded clock reading is as far from the first frame's as the wall clock is
// from the replay's first frame. A recorded pause longer than kLongestWait (a debugger, a journal that
// claims days) is cut to it, and the pace goes on from there.
constexpr std::chrono::seconds kLongestWait{10};

bool KeepPace()
{
    bool found = false;
    const long reading = FirstClockReading(state.current, &found);
    if (!found) return true;
    if (!state.paced) {
        state.paced = true;
        state.paceStart = SteadyClock::now();
        state.paceFirst = reading;
        return true;
    }
    // In double: a hostile journal's readings may be as far apart as 64 bits allow.
    const double ahead = static_cast<double>(reading) - static_cast<double>(state.paceFirst);
    const auto sinceStart = std::chrono::duration<double, std::milli>(SteadyClock::now() - state.paceStart);
    double waitMs = ahead - sinceStart.count();
    if (waitMs <= 0) return true;
    const double longest = std::chrono::duration<double, std::milli>(kLongestWait).count();
    if (waitMs > longest) {
        // The pace starts anew: this reading is due once the longest wait is over.
        state.paceFirst = reading;
        state.paceStart = SteadyClock::now() + kLongestWait;
        waitMs = longest;
    }
    const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double, std::milli>(waitMs));
    for (;;) {
        const auto now = SteadyClock::now();
        if (now >= due) return true;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(due - now, std::chrono::milliseconds(10)));
        if (!PumpLiveWindow()) return false;
    }
}

std::string Hex(std::uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

} // namespace

namespace journal_detail {

bool Recording()
{
    return state.mode == JournalMode::Record && state.writing;
}

bool Replaying()
{
    return state.mode == JournalMode::Replay && !state.over;
}

HWND ReplayWindow()
{
    return state.window;
}

LPARAM HoldReport(HeldReport report, bool newHandle)
{
    if (newHandle) report.handle = ++state.nextHandle;
    const LPARAM handle = report.handle;
    state.reports.push_back(std::move(report));
    if (state.reports.size() > kHeldReports) state.reports.pop_front();
    return handle;
}

const HeldReport* FindReport(HRAWINPUT handle)
{
    const auto key = reinterpret_cast<LPARAM>(handle);
    for (auto it = state.reports.rbegin(); it != state.reports.rend(); ++it)
        if (it->handle == key) return &*it;
    return nullptr;
}

void Diverge(const std::string& what)
{
    if (state.over) return;
    Complain("no longer matches this run " + Where() + ": " + what +
             " (a journal of another build or another project folder?)");
    state.over = true;
    state.exitCode = kJournalDiverged;
    state.outcome = "diverged from the recording " + Where();
}

const JournalRecord* Take(JournalRecordKind kind, JournalRecordKind other)
{
    if (!Replaying()) return nullptr;
    if (state.next >= state.current.records.size()) {
        Diverge(std::string("the run asks for ") + KindName(kind) + " where the recording read nothing more");
        return nullptr;
    }
    const JournalRecord& record = state.current.records[state.next];
    if (record.kind != kind && record.kind != other) {
        Diverge(std::string("the run asks for ") + KindName(kind) + " where the recording read " +
                KindName(record.kind));
        return nullptr;
    }
    ++state.next;
    return &record;
}

const JournalRecord* Take(JournalRecordKind kind)
{
    return Take(kind, kind);
}

void Write(const JournalRecord& record)
{
    if (!Recording()) return;
    AppendJournalRecord(state.payload, record);
    ++state.count;
}

JournalRecord Make(JournalRecordKind kind, std::initializer_list<std::int64_t> values)
{
    JournalRecord record;
    record.kind = kind;
    std::size_t i = 0;
    for (std::int64_t v : values) record.values[i++] = v;
    return record;
}

} // namespace journal_detail

bool OpenJournal(JournalMode mode, const std::string& path, bool fast, std::string* error)
{
    state = JournalState{};
    state.path = path;
    state.fast = fast;
    if (const char* pace = std::getenv("KORVEL_FRAME_PACE")) {
        const double fps = std::atof(pace);
        if (fps > 0 && fps <= 100000) state.pace = fps;
    }
    if (mode == JournalMode::Off) return true;
    const std::filesystem::path file = PathOf(path);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    const bool exists = !ec && status.type() != std::filesystem::file_type::not_found;
    // Only a regular file: a FIFO would block the start for good, a device would never end.
    if (exists && status.type() == std::filesystem::file_type::directory) {
        *error = "is a directory";
        return false;
    }
    if (exists && status.type() != std::filesystem::file_type::regular) {
        *error = "is not a regular file (a FIFO, a socket or a device)";
        return false;
    }
    if (mode == JournalMode::Record) {
        state.out.open(file, std::ios::binary | std::ios::trunc);
        if (!state.out) {
            *error = std::string("cannot be written: ") + std::strerror(errno);
            return false;
        }
        state.mode = mode;
        state.writing = true;
        WriteBytes(EncodeJournalHeader());
        if (!state.writing) {
            *error = "cannot be written";
            return false;
        }
        return true;
    }
    if (!exists) {
        *error = "does not exist";
        return false;
    }
    state.in.open(file, std::ios::binary);
    if (!state.in) {
        *error = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        *error = "cannot be read: " + ec.message();
        return false;
    }
    if (!CheckJournal(state.in, size, &state.summary, error)) return false;
    error->clear(); // what a cut journal lacks is said when the replay gets there
    state.in.clear();
    state.in.seekg(0);
    if (!state.reader.Open(state.in, size, error) ||
        state.reader.Next(&state.current, error) != JournalReader::Result::Section) {
        if (error->empty()) *error = "changed while it was read";
        return false;
    }
    state.mode = mode;
    return true;
}

void JournalPostQuitMessage(int exitCode)
{
    // The replay's quit is in the journal, where the recorded run took it.
    if (Replaying()) return;
    PostQuitMessage(exitCode);
}

JournalMode CurrentJournalMode()
{
    return state.mode;
}

void JournalSetWindow(HWND window)
{
    state.window = window;
}

bool JournalBeginFrame()
{
    if (state.pace > 0 && !(state.mode == JournalMode::Replay)) {
        // A frame starts no sooner than the pace allows after the one before.
        const auto interval =
            std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / state.pace));
        const auto due = state.lastFrame + interval;
        std::this_thread::sleep_until(due);
        // A late frame sets the beat anew instead of making the next ones hurry.
        const auto now = SteadyClock::now();
        state.lastFrame = now - due > interval ? now : due;
    }
    if (state.mode == JournalMode::Record) {
        if (state.section == JournalSection::StartUp) {
            WriteSection();
            state.section = JournalSection::Frame;
        }
        return true;
    }
    if (state.mode != JournalMode::Replay) return true;
    if (state.over) return false;
    if (state.current.kind == JournalSection::StartUp && state.next != state.current.records.size()) {
        Diverge("start-up read less than the recording's did");
        return false;
    }
    if (!PumpLiveWindow()) {
        StopReplayEndedLive();
        return false;
    }
    std::string error;
    switch (state.reader.Next(&state.current, &error)) {
    case JournalReader::Result::Section:
        break;
    case JournalReader::Result::Cut:
    case JournalReader::Result::Finished:
        StopReplayCut(error);
        return false;
    case JournalReader::Result::Fault:
        StopReplay(error, kJournalRefused, "refused: the journal " + error);
        return false;
    }
    state.next = 0;
    if (state.current.kind == JournalSection::End) {
        Diverge("the recorded game ended after frame " + std::to_string(state.frames) + ", this one goes on");
        return false;
    }
    if (!state.fast && !KeepPace()) {
        StopReplayEndedLive();
        return false;
    }
    state.frameStart = SteadyClock::now();
    return true;
}

void JournalEndFrame()
{
    if (state.mode == JournalMode::Record) {
        ++state.frames;
        WriteSection();
        if (Recording()) state.framesWritten = state.frames;
        return;
    }
    if (!Replaying()) return;
    if (state.next != state.current.records.size()) {
        Diverge("the frame read less than the recording's did");
        return;
    }
    ++state.frames;
    if (state.fast) {
        const std::chrono::duration<double, std::micro> took = SteadyClock::now() - state.frameStart;
        state.frameMicroseconds.push_back(took.count());
    }
}

std::string FinishJournal(std::uint64_t worldHash)
{
    if (state.mode == JournalMode::Off) return {};
    if (state.mode == JournalMode::Record) {
        WriteBytes(EncodeJournalEnd(state.frames, worldHash));
        state.writing = false;
        state.out.close();
        if (!state.lost.empty()) {
            state.exitCode = kJournalIncomplete;
            state.outcome = "incomplete: the journal holds " + std::to_string(state.framesWritten) +
                            " of them and no end (" + state.lost + ")";
        }
    } else if (!state.over) {
        // The run quit where the recording did: its end must follow, with the same world.
        JournalSectionData end;
        std::string error;
        const JournalReader::Result result = state.reader.Next(&end, &error);
        if (result == JournalReader::Result::Section && end.kind == JournalSection::End) {
            if (end.worldHash != worldHash) {
                Complain("was replayed to a different world: " + Hex(worldHash) + " where the recording had " +
                         Hex(end.worldHash));
                state.exitCode = kJournalDiverged;
                state.outcome = "diverged from the recording's world " + Hex(end.worldHash);
            }
        } else if (result == JournalReader::Result::Section) {
            Complain("no longer matches this run: it quit after frame " + std::to_string(state.frames) +
                     " where the recording went on");
            state.exitCode = kJournalDiverged;
            state.outcome = "diverged from the recording: it quit where the recording went on";
        } else if (result == JournalReader::Result::Fault) {
            Complain(error);
            state.exitCode = kJournalRefused;
            state.outcome = "refused: the journal " + error;
        } else {
            Complain("ended early: the recording has no end after frame " + std::to_string(state.frames) +
                     " (the recorded game did not end normally)");
            state.exitCode = kJournalIncomplete;
            state.outcome = "the journal ends there without its end, not checked";
        }
        state.over = true;
    }
    state.mode = JournalMode::Off;
    std::string line = "journal: " + std::to_string(state.frames) + " frames, world " + Hex(worldHash);
    if (!state.outcome.empty()) line += ", " + state.outcome;
    return line;
}

int JournalExitCode()
{
    return state.exitCode;
}

const std::vector<double>& JournalFrameMicroseconds()
{
    return state.frameMicroseconds;
}
