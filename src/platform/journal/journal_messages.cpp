/*
 * Stands between the game and the platform's message queue, raw input and game pads, so that a
 * recorded run can be fed back to it. While recording, the live call is made first and its outcome
 * is written as a record; while replaying, Take supplies the next record instead, so the run must
 * ask in the same order as the recording did. A raw input report is read as soon as its message is
 * peeked and held in the session, where JournalGetRawInputData later finds it by handle. With the
 * journal off, or once a replay is over, the calls go to the platform.
 */
#include "platform/journal/journal_session.h"

#include <algorithm>
#include <cstring>

using namespace journal_detail;

namespace {

// Asks twice: first with no buffer for the size, then for the bytes. A failure is kept in the
// report together with its error code, so that JournalGetRawInputData can hand the same failure to
// the run, live or replayed.
HeldReport ReadLiveReport(LPARAM handle)
{
    HeldReport report;
    report.handle = handle;
    const auto raw = reinterpret_cast<HRAWINPUT>(handle);
    UINT size = 0;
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
        report.bytes.clear();
    }
    return report;
}

} // namespace

BOOL JournalPeekMessage(MSG* msg)
{
    if (Replaying()) {
        const JournalRecord* r = Take(JournalRecordKind::Message, JournalRecordKind::NoMessage);
        // Null means the replay has just diverged; an empty queue lets the caller's message loop
        // finish.
        if (!r) return FALSE;
        if (r->kind == JournalRecordKind::NoMessage) return FALSE;
        *msg = MSG{};
        // Window handles differ from run to run, so the journal keeps only whether the message had
        // one, and the replay's own window takes its place.
        msg->hwnd = r->values[3] ? ReplayWindow() : nullptr;
        msg->message = static_cast<UINT>(r->values[0]);
        msg->wParam = static_cast<WPARAM>(r->values[1]);
        msg->lParam = static_cast<LPARAM>(r->values[2]);
        if (r->values[4] != kNoReport) {
            // The journal's own handle, which only the journal's GetRawInputData knows.
            HeldReport report;
            report.failed = r->values[4] == kReportFailed;
            report.error = static_cast<DWORD>(r->values[5]);
            report.bytes = r->bytes;
            // HoldReport numbers replayed reports itself: the first gets handle 1, the next 2. The
            // recorded lParam would mean nothing in this process.
            msg->lParam = HoldReport(std::move(report), true);
        }
        return TRUE;
    }
    const BOOL got = PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE);
    if (!Recording()) return got;
    if (!got) {
        // The empty poll is recorded too: it tells the replay where this round of messages ended.
        Write(Make(JournalRecordKind::NoMessage, {}));
        return got;
    }
    JournalRecord record = Make(JournalRecordKind::Message,
                                {static_cast<std::int64_t>(msg->message), static_cast<std::int64_t>(msg->wParam),
                                 static_cast<std::int64_t>(msg->lParam), msg->hwnd ? 1 : 0, kNoReport});
    if (msg->message == WM_INPUT) {
        HeldReport report = ReadLiveReport(msg->lParam);
        record.values[4] = report.failed ? kReportFailed : kReport;
        record.values[5] = report.error;
        record.bytes = report.bytes;
        // Must come after the copy into the record, since the move empties the report. Holding it
        // under its live handle makes the run read the very bytes that were recorded.
        HoldReport(std::move(report), false);
    }
    Write(record);
    return got;
}

// While recording, the character messages made here are posted to the queue, so a later
// JournalPeekMessage takes and records them like any others.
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

// Tests the mode rather than Replaying(), so a replay that is already over does not block in
// WaitMessage either.
void JournalWaitWhileMinimised(HWND window)
{
    // Whether it waited is no input: the frame after it reads the clock and the queue as any other.
    if (CurrentJournalMode() == JournalMode::Replay || !window) return;
    if (IsIconic(window)) WaitMessage();
}

UINT JournalGetRawInputData(HRAWINPUT rawInput, UINT command, void* data, UINT* size, UINT headerSize)
{
    // A handle that is no longer held, because newer reports pushed it out, falls through to the
    // platform call.
    const HeldReport* report = Recording() || Replaying() ? FindReport(rawInput) : nullptr;
    if (!report) return GetRawInputData(rawInput, command, data, size, headerSize);
    if (!size || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<UINT>(-1);
    }
    if (report->failed) {
        SetLastError(report->error);
        return static_cast<UINT>(-1);
    }
    std::size_t length = report->bytes.size();
    // The header is the start of the report: with a 24-byte header, a 48-byte report gives 24
    // bytes, and one shorter than the header is given whole.
    if (command == RID_HEADER) length = std::min(length, sizeof(RAWINPUTHEADER));
    // Without a buffer the call only asks for the size, and returns 0 as the platform's does.
    if (!data) {
        *size = static_cast<UINT>(length);
        return 0;
    }
    if (*size < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<UINT>(-1);
    }
    // An empty report has no bytes at all (a null pointer memcpy must not be given).
    if (length) std::memcpy(data, report->bytes.data(), length);
    return static_cast<UINT>(length);
}

DWORD JournalXInputGetState(DWORD userIndex, XINPUT_STATE* padState)
{
    if (Replaying()) {
        if (const JournalRecord* r = Take(JournalRecordKind::Pad)) {
            // After a mismatch the replay is over, and control falls through to the live pad
            // below.
            if (r->values[0] != userIndex) {
                Diverge("the run reads game pad " + std::to_string(userIndex) + " where the recording read pad " +
                        std::to_string(r->values[0]));
            } else {
                const auto result = static_cast<DWORD>(r->values[1]);
                // A recorded failure returns its code alone and leaves padState as the caller had
                // it.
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
    const DWORD result = XInputGetState(userIndex, padState);
    if (Recording()) {
        const XINPUT_GAMEPAD pad = result == ERROR_SUCCESS && padState ? padState->Gamepad : XINPUT_GAMEPAD{};
        Write(Make(JournalRecordKind::Pad,
                   {userIndex, result, padState ? padState->dwPacketNumber : 0, pad.wButtons, pad.bLeftTrigger,
                    pad.bRightTrigger, pad.sThumbLX, pad.sThumbLY, pad.sThumbRX, pad.sThumbRY}));
    }
    return result;
}
