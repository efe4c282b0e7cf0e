/*
 * Records what a run reads from clocks, system figures, settings and flags, or gives a recorded
 * run's answers back in the same order. Most wrappers first ask Take for the next record; when it
 * returns null they make the real call and hand the result to Write, which drops it unless
 * recording. The shared state holds the mode, the section being replayed with its read position,
 * and the payload being gathered. OpenJournal must run first, since it resets that state and loads
 * the start-up section of a replay. A mismatch between run and recording goes to Diverge, which
 * marks the run as over.
 */
#include "platform/journal/journal_internal.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

namespace journal_detail {

// These functions take no lock on it, so calls must not overlap. Their order is also the order of
// the records, which a replay has to repeat exactly.
JournalState state;

void Complain(const std::string& text)
{
    std::fprintf(stderr, "korvel: journal '%s' %s\n", state.path.c_str(), text.c_str());
    std::fflush(stderr);
}

// The phrases are written to fit Take's "the run asks for ... where the recording read ..."
// sentence. The text after the switch covers a value outside the enum.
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
    // state.frames is one behind the frame being played: with 0 frames done, the text says "in
    // frame 1".
    return state.current.kind == JournalSection::StartUp ? "during start-up"
                                                         : "in frame " + std::to_string(state.frames + 1);
}

void Diverge(const std::string& what)
{
    // One divergence tends to cause more, so just the first is reported and later calls leave the
    // message and exit code as they are.
    if (state.over) return;
    Complain("no longer matches this run " + Where() + ": " + what +
             " (a journal of another build or another project folder?)");
    state.over = true;
    state.exitCode = 3;
}

// Returns the next record if it is of either accepted kind. Null means either that no replay is
// running or that the run has diverged, so callers need no separate error path. The pointer leads
// into state.current.records and is valid until that section is replaced.
const JournalRecord* Take(JournalRecordKind kind, JournalRecordKind other)
{
    if (!Replaying()) return nullptr;
    // Running out within the current section is a mismatch, not a reason to load the next one.
    // With 3 records and next at 3, a fourth request diverges.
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
    // The position moves on a match alone; a record of the wrong kind stays unread.
    ++state.next;
    return &record;
}

const JournalRecord* Take(JournalRecordKind kind)
{
    return Take(kind, kind);
}

// The record is encoded into the payload in memory and nothing reaches the file here. The count
// must grow with each append, because the reader decodes exactly as many records as the section
// head claims.
void Write(const JournalRecord& record)
{
    if (!Recording()) return;
    AppendJournalRecord(state.payload, record);
    ++state.count;
}

// Fills the values from index 0 and leaves the rest zero. The array has ten places and the loop
// does not check, so a longer list must not be passed.
JournalRecord Make(JournalRecordKind kind, std::initializer_list<std::int64_t> values)
{
    JournalRecord record;
    record.kind = kind;
    std::size_t i = 0;
    for (std::int64_t v : values) record.values[i++] = v;
    return record;
}

void WriteBytes(const std::vector<std::uint8_t>& bytes)
{
    if (!Recording()) return;
    state.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing each time makes a write error show up in the stream state now, and leaves what was
    // written in the file if the process dies later.
    state.out.flush();
    if (!state.out) {
        // errno is saved before any string is built, since allocation or output could change it.
        // It may also be 0 after a stream failure, hence the fallback text.
        const int error = errno;
        Complain("cannot be written (" + std::string(error ? std::strerror(error) : "write failed") +
                 "): the recording stops after " + std::to_string(state.frames) + " frames");
        // The game plays on after a failed write; clearing this flag ends just the recording.
        state.writing = false;
    }
}

} // namespace journal_detail

using namespace journal_detail;

namespace {

// Going through u8string makes the path constructor read the bytes as UTF-8 instead of the
// platform's narrow encoding, which matters for non-ASCII names on Windows.
std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Copies code units one for one without decoding, so a surrogate pair stays two units. Null
// becomes an empty string, and text is cut at kMaxJournalText, the same limit the file format
// applies, so a recorded name and a replayed one still compare equal.
std::u32string Units(const wchar_t* text)
{
    std::u32string units;
    if (!text) return units;
    for (; *text && units.size() < kMaxJournalText; ++text)
        units.push_back(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(*text)));
    return units;
}

} // namespace

// Resets all journal state, then prepares the chosen mode. False comes with a phrase in *error;
// state.mode is set for a replay only once the file has been checked and its first section loaded.
bool OpenJournal(JournalMode mode, const std::string& path, bool fast, std::string* error)
{
    state = JournalState{};
    state.path = path;
    state.fast = fast;
    if (const char* pace = std::getenv("KORVEL_FRAME_PACE")) {
        // atof gives 0 for text that is no number, so "abc" fails the range test and the default
        // pace stays, while "60" sets 60. This applies with the journal off as well.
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
        // Truncation discards an earlier recording at this path, which is why the file type is
        // tested before.
        state.out.open(file, std::ios::binary | std::ios::trunc);
        if (!state.out) {
            *error = std::string("cannot be written: ") + std::strerror(errno);
            return false;
        }
        // Mode and writing are set before the header goes out, because WriteBytes does nothing
        // unless Recording() holds. It reports failure by clearing writing, which is tested right
        // after.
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
    // The whole file is decoded once before play begins, so damage in a late frame is reported at
    // the start and not in the middle of a replay.
    if (!CheckJournal(state.in, size, &state.summary, error)) return false;
    // The check has read to the end of the data; stream flags are cleared and the position rewound
    // so the replay's own reader starts at the header.
    state.in.clear();
    state.in.seekg(0);
    if (!state.reader.Open(state.in, size, error) ||
        state.reader.Next(&state.current, error) != JournalReader::Result::Section) {
        // Next can return Cut without leaving a text, so an empty error gets one here.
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

// On replay the real clock is not read at all. After a divergence Take returns null and the live
// reading is used.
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
    // A DWORD widens without a sign, so 4294967295 stays positive in the record and casts back
    // unchanged.
    Write(Make(JournalRecordKind::TickCount, {now}));
    return now;
}

// False means nothing was replayed and the outputs are untouched; the caller then makes the real
// call and passes its result to JournalRecordFigures.
bool JournalReplayFigures(bool system, std::uint64_t* values, int count, BOOL* ok)
{
    const JournalRecord* r = Take(system ? JournalRecordKind::SystemTimes : JournalRecordKind::ProcessTimes);
    if (!r) return false;
    // values[0] holds the success flag, so figure i sits at i + 1. The file format keeps three
    // figures for system times and two for process times; count must match that.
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
    // The byte count is recorded even when the call failed, so a replay hands back the same pair.
    Write(Make(JournalRecordKind::WorkingSet, {ok ? 1 : 0, static_cast<std::int64_t>(*bytes)}));
    return ok;
}

namespace {

// A settings lookup of the replay must ask for the key the recording asked for.
const JournalRecord* TakeSetting(JournalRecordKind kind, const wchar_t* section, const wchar_t* key)
{
    const JournalRecord* r = Take(kind);
    // Both sides go through Units, so null and over-long names compare in the form they were
    // recorded in. The default value and file name are not compared.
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
        // With size 0 there is no room even for the terminator, and size - 1 below would wrap
        // around.
        if (size == 0) return 0;
        // The text is cut to the caller's buffer: 5 recorded units into a buffer of 4 give 3 units
        // and a terminator, and 3 is returned.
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
        // A buffer of size 0 has no content to read, so an empty text is stored for it.
        record.text = size ? Units(buffer) : std::u32string();
        Write(record);
    }
    return n;
}

std::time_t JournalWallTime()
{
    if (const JournalRecord* r = Take(JournalRecordKind::WallTime)) return static_cast<std::time_t>(r->values[0]);
    const std::time_t now = std::time(nullptr);
    Write(Make(JournalRecordKind::WallTime, {static_cast<std::int64_t>(now)}));
    return now;
}

// The return value tells whether a record answered; *value is left alone otherwise, and the caller
// must find the answer itself and pass it to JournalRecordFlag.
bool JournalReplayFlag(bool* value)
{
    const JournalRecord* r = Take(JournalRecordKind::Flag);
    if (r) *value = r->values[0] != 0;
    return r != nullptr;
}

// Hands the value back unchanged, so a call can wrap the live answer in a return statement or
// condition.
bool JournalRecordFlag(bool value)
{
    Write(Make(JournalRecordKind::Flag, {value ? 1 : 0}));
    return value;
}
