/*
 * Records what the run reads from the platform and feeds it back on replay, one section for
 * start-up and one per frame. While recording, each journaled call makes the real call and writes
 * its result, and JournalEndFrame sends the section to the file. While replaying,
 * JournalBeginFrame loads the next section, the calls take its records in the order they were
 * made, and JournalEndFrame checks that none is left over. The main loop therefore has to call
 * JournalBeginFrame and JournalEndFrame in pairs and FinishJournal last. Everything hangs on the
 * shared state object, including the raw input reports kept for later reads.
 */
#include "platform/journal/journal_internal.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace journal_detail;

namespace {

// A message's report is read while it is handled; a key-down's text entry may look at a few after it.
constexpr std::size_t kHeldReports = 64;

// The section recorded so far goes to the file, flushed: a killed game leaves it whole.
void WriteSection()
{
    // The payload and count are cleared only after encoding, so the next section starts empty. The
    // section kind is left alone; JournalBeginFrame changes it.
    WriteBytes(EncodeJournalSection(state.section, state.payload, state.count));
    state.payload.clear();
    state.count = 0;
}

// Keeps the newest kHeldReports reports and drops the oldest, so memory stays bounded over a long
// run.
void HoldReport(HeldReport report)
{
    state.reports.push_back(std::move(report));
    if (state.reports.size() > kHeldReports) state.reports.pop_front();
}

// Searches from the newest, so that a handle value the system uses again finds its latest report.
// The pointer is good only while that report is held; a later HoldReport may drop it.
const HeldReport* FindReport(HRAWINPUT handle)
{
    const auto key = reinterpret_cast<LPARAM>(handle);
    for (auto it = state.reports.rbegin(); it != state.reports.rend(); ++it)
        if (it->handle == key) return &*it;
    return nullptr;
}

// Reads a live WM_INPUT's report whole, as the system will ask for it.
HeldReport ReadLiveReport(LPARAM handle)
{
    HeldReport report;
    report.handle = handle;
    const auto raw = reinterpret_cast<HRAWINPUT>(handle);
    UINT size = 0;
    // A report over the journal's limit is treated as a failed read instead of being cut, with an
    // error code chosen here since the system reported none.
    if (GetRawInputData(raw, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1) ||
        size > kMaxJournalReport) {
        report.failed = true;
        report.error = size > kMaxJournalReport ? ERROR_INSUFFICIENT_BUFFER : GetLastError();
        return report;
    }
    report.bytes.resize(size);
    if (size == 0 ||
        GetRawInputData(raw, RID_INPUT, report.bytes.data(), &size, sizeof(RAWINPUTHEADER)) != report.bytes.size()) {
        report.failed = true;
        report.error = GetLastError();
        // No half-filled buffer stays behind: a failed report carries an error and no bytes.
        report.bytes.clear();
    }
    return report;
}

bool IsInputMessage(UINT message)
{
    return message == WM_INPUT || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

// A replay keeps the live window alive; its input does not steer the run. False once the live
// window was closed (its destruction posts the quit).
bool PumpLiveWindow()
{
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        // Dropped before dispatch, so live keys and raw input cannot reach the window procedure
        // and mix with the recorded ones. Other messages still go through, which keeps the window
        // responding.
        if (IsInputMessage(msg.message)) continue;
        DispatchMessageW(&msg);
    }
    return true;
}

// Ends the replay without touching the exit code, which callers set themselves where they need to.
// An empty reason stops it silently. Once over is set, JournalBeginFrame returns false.
void StopReplay(const std::string& why)
{
    if (!why.empty()) Complain(why);
    state.over = true;
}

// The frame's first clock record stands for the time of the whole frame. found is what tells a
// frame without a reading from a reading of 0.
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

// With a first reading of 1000, a frame read at 1500 is due 500 ms after the start; if 300 ms have
// passed, it waits 200. Late frames and readings that go backwards do not wait. False means the
// live window was closed during the wait.
bool KeepPace()
{
    bool found = false;
    const long reading = FirstClockReading(state.current, &found);
    // A frame that never read the clock has no time to keep and runs at once.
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
        // The start lies in the future, at the end of this wait. After a jump to 100000, a next
        // reading of 100016 is due 16 ms after the ten seconds are over.
        state.paceStart = SteadyClock::now() + kLongestWait;
        waitMs = longest;
    }
    const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double, std::milli>(waitMs));
    for (;;) {
        const auto now = SteadyClock::now();
        if (now >= due) return true;
        // Sleeps are at most 10 ms long so that the live window's messages are handled throughout
        // a long wait.
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(due - now, std::chrono::milliseconds(10)));
        if (!PumpLiveWindow()) return false;
    }
}

std::string Hex(std::uint64_t value)
{
    // Sixteen digits and the terminator fit; 255 prints as 00000000000000ff.
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

} // namespace

JournalMode CurrentJournalMode()
{
    return state.mode;
}

void JournalSetWindow(HWND window)
{
    // Replayed messages get this handle in place of the recorded one, so it has to be set before
    // the first message meant for the window is taken.
    state.window = window;
}

bool JournalBeginFrame()
{
    // Recorded and unjournaled runs can be held to a frame rate here; a replay takes its timing
    // from KeepPace instead.
    if (state.pace > 0 && !(state.mode == JournalMode::Replay)) {
        // A frame starts no sooner than the pace allows after the one before.
        const auto interval =
            std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(1.0 / state.pace));
        const auto due = state.lastFrame + interval;
        std::this_thread::sleep_until(due);
        // A late frame sets the beat anew instead of making the next ones hurry.
        const auto now = SteadyClock::now();
        // At a pace of 50 the interval is 20 ms. A frame 5 ms late keeps the beat, and the next is
        // due 15 ms later; one 30 ms late starts a new beat from now.
        state.lastFrame = now - due > interval ? now : due;
    }
    if (state.mode == JournalMode::Record) {
        // True only on the first pass: what was read before the main loop goes out as its own
        // section. The kind must change after the write, which still encodes it as start-up.
        if (state.section == JournalSection::StartUp) {
            WriteSection();
            state.section = JournalSection::Frame;
        }
        return true;
    }
    if (state.mode != JournalMode::Replay) return true;
    if (state.over) return false;
    // next counts the records used so far. Start-up has no JournalEndFrame of its own, so
    // leftovers are checked here, before the next section replaces them.
    if (state.current.kind == JournalSection::StartUp && state.next != state.current.records.size()) {
        Diverge("start-up read less than the recording's did");
        return false;
    }
    if (!PumpLiveWindow()) {
        StopReplay("replay stopped after " + std::to_string(state.frames) + " of " +
                   std::to_string(state.summary.frames) + " frames: the window was closed");
        return false;
    }
    std::string error;
    // The new section replaces state.current, so records taken from the old one must not be used
    // past this point.
    switch (state.reader.Next(&state.current, &error)) {
    case JournalReader::Result::Section:
        break;
    case JournalReader::Result::Cut:
    case JournalReader::Result::Finished:
        StopReplay("ended early: the recording stops after frame " + std::to_string(state.frames) +
                   " (the recorded game did not end normally)");
        return false;
    case JournalReader::Result::Fault:
        StopReplay(error);
        // The same value as kJournalRefused.
        state.exitCode = 2;
        return false;
    }
    // Records are used from the front of each section.
    state.next = 0;
    // An end section where a frame was expected means the recorded run quit here while this one is
    // still going.
    if (state.current.kind == JournalSection::End) {
        Diverge("the recorded game ended after frame " + std::to_string(state.frames) + ", this one goes on");
        return false;
    }
    if (!state.fast && !KeepPace()) {
        StopReplay("replay stopped after " + std::to_string(state.frames) + " of " +
                   std::to_string(state.summary.frames) + " frames: the window was closed");
        return false;
    }
    // Taken after the pump, the journal read and any wait, so the measured time covers the frame
    // alone.
    state.frameStart = SteadyClock::now();
    return true;
}

void JournalEndFrame()
{
    if (state.mode == JournalMode::Record) {
        // Frames are counted once complete; FinishJournal writes this number into the end section.
        ++state.frames;
        WriteSection();
        return;
    }
    if (!Replaying()) return;
    // Records left over mean the run made fewer calls than the recording. Such a frame is not
    // counted.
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

// Closes a recording with its frame count and world hash, or compares a replay's hash with the
// recorded one. The mode is Off afterwards, so a second call returns an empty string.
std::string FinishJournal(std::uint64_t worldHash)
{
    if (state.mode == JournalMode::Off) return {};
    if (state.mode == JournalMode::Record) {
        WriteBytes(EncodeJournalEnd(state.frames, worldHash));
        state.writing = false;
        // The end section has to be written before the file is closed, since a replay takes a
        // missing end as a recording cut short.
        state.out.close();
    } else if (!state.over) {
        // The run quit where the recording did: its end must follow, with the same world.
        JournalSectionData end;
        std::string error;
        // The last frame's section is already used up, so the next one read should be the end.
        const JournalReader::Result result = state.reader.Next(&end, &error);
        if (result == JournalReader::Result::Section && end.kind == JournalSection::End) {
            if (end.worldHash != worldHash) {
                Complain("was replayed to a different world: " + Hex(worldHash) + " where the recording had " +
                         Hex(end.worldHash));
                // The same value as kJournalDiverged. Here the frames matched call for call, but
                // the world they led to did not.
                state.exitCode = 3;
            }
        } else if (result == JournalReader::Result::Section) {
            Complain("no longer matches this run: it quit after frame " + std::to_string(state.frames) +
                     " where the recording went on");
            state.exitCode = 3;
        } else if (result == JournalReader::Result::Fault) {
            Complain(error);
            state.exitCode = 2;
        } else {
            Complain("ended early: the recording has no end after frame " + std::to_string(state.frames) +
                     " (the recorded game did not end normally)");
        }
        // A replay that was already over skips the whole comparison, because its hash comes from
        // an unfinished run.
        state.over = true;
    }
    state.mode = JournalMode::Off;
    return "journal: " + std::to_string(state.frames) + " frames, world " + Hex(worldHash);
}

int JournalExitCode()
{
    // Stays readable after FinishJournal, which can still change it.
    return state.exitCode;
}

const std::vector<double>& JournalFrameMicroseconds()
{
    // Grows by one for each frame completed in a fast replay; other runs add nothing.
    return state.frameMicroseconds;
}

// ---- The platform's operations -----------------------------------------------------------------

BOOL JournalPeekMessage(MSG* msg)
{
    if (Replaying()) {
        // Either kind fits here, since the recording notes an empty queue as well. That is how a
        // loop that peeks until nothing is left stops after the same message as before.
        const JournalRecord* r = Take(JournalRecordKind::Message, JournalRecordKind::NoMessage);
        if (!r) return FALSE;
        if (r->kind == JournalRecordKind::NoMessage) return FALSE;
        *msg = MSG{};
        // Window handles differ from run to run, so the record only says whether there was one.
        msg->hwnd = r->values[3] ? state.window : nullptr;
        msg->message = static_cast<UINT>(r->values[0]);
        msg->wParam = static_cast<WPARAM>(r->values[1]);
        msg->lParam = static_cast<LPARAM>(r->values[2]);
        if (r->values[4] != kNoReport) {
            // The journal's own handle, which only the journal's GetRawInputData knows.
            HeldReport report;
            // The recorded lParam names a report of the recorded run and means nothing here. Each
            // replayed report gets a fresh number, which the message carries so that FindReport
            // can match it.
            report.handle = ++state.nextHandle;
            report.failed = r->values[4] == kReportFailed;
            report.error = static_cast<DWORD>(r->values[5]);
            report.bytes = r->bytes;
            msg->lParam = report.handle;
            HoldReport(std::move(report));
        }
        return TRUE;
    }
    const BOOL got = PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE);
    if (!Recording()) return got;
    if (!got) {
        Write(Make(JournalRecordKind::NoMessage, {}));
        return got;
    }
    // The order of these values is the file's layout: message, wParam, lParam, whether there was a
    // window, and the report's state, with the report's error in slot 5. The replay branch above
    // reads them by the same positions, so the two must change together.
    JournalRecord record = Make(JournalRecordKind::Message,
                                {static_cast<std::int64_t>(msg->message), static_cast<std::int64_t>(msg->wParam),
                                 static_cast<std::int64_t>(msg->lParam), msg->hwnd ? 1 : 0, kNoReport});
    if (msg->message == WM_INPUT) {
        // Read now, whether or not the run asks for it later, so the bytes land in the same record
        // as their message. The held copy then answers JournalGetRawInputData with exactly what
        // was recorded.
        HeldReport report = ReadLiveReport(msg->lParam);
        record.values[4] = report.failed ? kReportFailed : kReport;
        record.values[5] = report.error;
        record.bytes = report.bytes;
        HoldReport(std::move(report));
    }
    Write(record);
    return got;
}

BOOL JournalTranslateMessage(const MSG* msg)
{
    // A replayed key's text is in the journal: the platform must not make it again.
    if (Replaying()) return FALSE;
    return TranslateMessage(msg);
}

LRESULT JournalDispatchMessage(const MSG* msg)
{
    if (!Replaying()) return DispatchMessageW(msg);
    // The window procedure acts on key-downs. The platform's own handling of the rest (closing,
    // menus, raw input clean-up) belonged to the recorded window, not to this one.
    if (msg->message == WM_KEYDOWN && msg->hwnd) return DispatchMessageW(msg);
    return 0;
}

UINT JournalGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize)
{
    // While recording, too, the held copy answers, so the run sees the bytes the journal has.
    // Without a journal, or for an unknown handle, the call goes to the system.
    const HeldReport* report = Recording() || Replaying() ? FindReport(rawInput) : nullptr;
    if (!report) return GetRawInputData(rawInput, command, data, size, headerSize);
    // Held reports never reach the system, so the argument checks are made here, with -1 and a
    // last error as a caller expects from the real call.
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    if (report->failed) {
        SetLastError(report->error);
        return static_cast<UINT>(-1);
    }
    std::size_t length = report->bytes.size();
    // The header is the front of the report, so a header request is the same copy cut short; min
    // guards a report smaller than a header.
    if (command == RID_HEADER) length = std::min(length, sizeof(RAWINPUTHEADER));
    // A null buffer asks for the size only: the length goes to *size and the result is 0, so
    // callers can allocate and call again.
    if (!data) {
        *size = static_cast<UINT>(length);
        return 0;
    }
    if (*size < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    std::memcpy(data, report->bytes.data(), length);
    return static_cast<UINT>(length);
}

DWORD JournalXInputGetState(DWORD userIndex, XINPUT_STATE* padState)
{
    if (Replaying()) {
        if (const JournalRecord* r = Take(JournalRecordKind::Pad)) {
            // Calls must come in the recorded order, pad by pad. Reading pad 1 where the recording
            // read pad 0 means the run has taken another path, even if both pads were idle.
            if (r->values[0] != userIndex) {
                Diverge("the run reads game pad " + std::to_string(userIndex) + " where the recording read pad " +
                        std::to_string(r->values[0]));
            } else {
                const auto result = static_cast<DWORD>(r->values[1]);
                // The caller's structure is filled only for a pad that answered; otherwise it
                // keeps what it held.
                if (result == ERROR_SUCCESS && padState) {
                    padState->dwPacketNumber = static_cast<DWORD>(r->values[2]);
                    padState->Gamepad.wButtons = static_cast<WORD>(r->values[3]);
                    padState->Gamepad.bLeftTrigger = static_cast<BYTE>(r->values[4]);
                    padState->Gamepad.bRightTrigger = static_cast<BYTE>(r->values[5]);
                    padState->Gamepad.sThumbLX = static_cast<SHORT>(r->values[6]);
                    padState->Gamepad.sThumbLY = static_cast<SHORT>(r->values[7]);
                    padState->Gamepad.sThumbRX = static_cast<SHORT>(r->values[8]);
                    padState->Gamepad.sThumbRY = static_cast<SHORT>(r->values[9]);
                }
                return result;
            }
        }
    }
    // Also reached by a replay that found no fitting record; that result is not written, as only a
    // recording writes.
    const DWORD result = XInputGetState(userIndex, padState);
    if (Recording()) {
        // A failed read is recorded as a pad at rest, not as whatever the caller's structure held
        // before. The ten values match the positions the replay branch reads.
        const XINPUT_GAMEPAD pad = result == ERROR_SUCCESS && padState ? padState->Gamepad : XINPUT_GAMEPAD{};
        Write(Make(JournalRecordKind::Pad,
                   {userIndex, result, padState ? padState->dwPacketNumber : 0, pad.wButtons, pad.bLeftTrigger,
                    pad.bRightTrigger, pad.sThumbLX, pad.sThumbLY, pad.sThumbRX, pad.sThumbRY}));
    }
    return result;
}
