/*
 * Passes clocks, load figures, settings and yes-or-no answers through the journal. The usual shape
 * is to return the record Take gives, or else to read the live value and hand it to Write, which
 * does nothing unless recording; the same path therefore serves a run without a journal. Figures
 * and flags are split into a replay half and a record half, with the live work left to the caller
 * in between.
 */
#include "platform/journal/journal_session.h"

#include <algorithm>
#include <string>
#include <type_traits>

using namespace journal_detail;

namespace {

// Copies code units one by one without joining surrogates, so a character outside the 16-bit range
// stays two elements where wchar_t has 16 bits. Going through the unsigned type prevents sign
// extension. Null gives an empty string, and longer text is cut at kMaxJournalText.
std::u32string Units(const wchar_t* text)
{
    std::u32string units;
    if (!text) return units;
    for (; *text && units.size() < kMaxJournalText; ++text)
        units.push_back(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*text)));
    return units;
}

} // namespace

// These readings also set the speed of a replay that is not fast: the session waits by the first
// Clock record of each frame.
long JournalClockMilliseconds()
{
    if (const JournalRecord* r = Take(JournalRecordKind::Clock)) return static_cast<long>(r->values[0]);
    const long now = ClockMilliseconds();
    Write(Make(JournalRecordKind::Clock, {now}));
    return now;
}

DWORD JournalGetTickCount()
{
    if (const JournalRecord* r = Take(JournalRecordKind::TickCount)) return static_cast<DWORD>(r->values[0]);
    const DWORD now = GetTickCount();
    Write(Make(JournalRecordKind::TickCount, {now}));
    return now;
}

// False leaves values and ok untouched: the caller then gets the figures live and gives them to
// JournalRecordFigures. Slot 0 holds the success flag, so figure i sits in slot i + 1 in both
// functions.
bool JournalReplayFigures(bool system, std::uint64_t* values, int count, BOOL* ok)
{
    const JournalRecord* r = Take(system ? JournalRecordKind::SystemTimes : JournalRecordKind::ProcessTimes);
    if (!r) return false;
    for (int i = 0; i < count; ++i) values[i] = static_cast<std::uint64_t>(r->values[static_cast<std::size_t>(i) + 1]);
    *ok = r->values[0] ? TRUE : FALSE;
    return true;
}

void JournalRecordFigures(bool system, const std::uint64_t* values, int count, BOOL ok)
{
    if (!Recording()) return;
    JournalRecord record =
        Make(system ? JournalRecordKind::SystemTimes : JournalRecordKind::ProcessTimes, {ok ? 1 : 0});
    for (int i = 0; i < count; ++i)
        record.values[static_cast<std::size_t>(i) + 1] = static_cast<std::int64_t>(values[i]);
    Write(record);
}

BOOL JournalGetProcessWorkingSet(std::size_t* bytes)
{
    if (const JournalRecord* r = Take(JournalRecordKind::WorkingSet)) {
        *bytes = static_cast<std::size_t>(r->values[1]);
        return r->values[0] ? TRUE : FALSE;
    }
    const BOOL ok = GetProcessWorkingSet(bytes);
    Write(Make(JournalRecordKind::WorkingSet, {ok ? 1 : 0, static_cast<std::int64_t>(*bytes)}));
    return ok;
}

namespace {

// A settings lookup of the replay must ask for the key the recording asked for.
const JournalRecord* TakeSetting(JournalRecordKind kind, const wchar_t* section, const wchar_t* key)
{
    const JournalRecord* r = Take(kind);
    // Both sides are compared as Units makes them, so a null name matches an empty one, and names
    // are compared only up to the length limit. On a mismatch the replay ends and the caller reads
    // the live setting.
    if (r && (r->section != Units(section) || r->key != Units(key))) {
        Diverge("the run reads another setting than the recording did");
        return nullptr;
    }
    return r;
}

} // namespace

UINT JournalGetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName)
{
    if (const JournalRecord* r = TakeSetting(JournalRecordKind::ProfileInt, section, key))
        return static_cast<UINT>(r->values[0]);
    // The default and the file name are not recorded, only the resulting value. A setting of -1
    // comes back as 4294967295, which the 64-bit slot holds and the replay returns unchanged.
    const UINT value = GetPrivateProfileIntW(section, key, defaultValue, fileName);
    if (Recording()) {
        JournalRecord record = Make(JournalRecordKind::ProfileInt, {value});
        record.section = Units(section);
        record.key = Units(key);
        Write(record);
    }
    return value;
}

DWORD JournalGetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                                      wchar_t* buffer, DWORD size, const wchar_t* fileName)
{
    if (const JournalRecord* r = TakeSetting(JournalRecordKind::ProfileString, section, key)) {
        // Keeps size - 1 below from wrapping round to a huge length.
        if (size == 0) return 0;
        // Cuts to the buffer of this run: with size 4, the text "window" gives "win", the
        // terminator and a return value of 3.
        const std::size_t n = std::min<std::size_t>(r->text.size(), size - 1);
        for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<wchar_t>(r->text[i]);
        buffer[n] = L'\0';
        return static_cast<DWORD>(n);
    }
    const DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buffer, size, fileName);
    if (Recording()) {
        JournalRecord record = Make(JournalRecordKind::ProfileString, {n});
        record.section = Units(section);
        record.key = Units(key);
        // Taken from the buffer after the call, so a default that was used is recorded as the
        // text. With size 0 there is no terminated text to read.
        record.text = size ? Units(buffer) : std::u32string();
        Write(record);
    }
    return n;
}

std::int64_t JournalWallTime()
{
    if (const JournalRecord* r = Take(JournalRecordKind::WallTime)) return r->values[0];
    const std::int64_t now = WallClockSeconds();
    Write(Make(JournalRecordKind::WallTime, {now}));
    return now;
}

// When this returns false, value is untouched and the caller works out the answer itself, then
// passes it through JournalRecordFlag, which gives it back unchanged.
bool JournalReplayFlag(bool* value)
{
    const JournalRecord* r = Take(JournalRecordKind::Flag);
    if (r) *value = r->values[0] != 0;
    return r != nullptr;
}

bool JournalRecordFlag(bool value)
{
    Write(Make(JournalRecordKind::Flag, {value ? 1 : 0}));
    return value;
}
