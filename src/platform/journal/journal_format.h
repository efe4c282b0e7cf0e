// The journal file: what a recorded run read from outside, in the order it read it.
//
// Layout (integers little-endian, "varint" an unsigned LEB128 number, signed values zigzag-coded):
//   header   8 bytes "KORVJRNL", u32 format version, u32 zero
//   sections one start-up section ('S'), then one section per frame ('F'), then the end ('E')
//            kind byte, varint payload length, varint record count, u32 FNV-1a checksum of the payload
//   records  in a section's payload, each a kind byte and its fields (see JournalRecordKind)
// A section is written whole and flushed at the end of its frame, so a killed game leaves whole frames
// followed at most by part of one. Nothing read from a file is trusted: lengths and counts are checked
// against the file's size and fixed limits before anything is allocated.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

constexpr std::uint32_t kJournalVersion = 1;
constexpr char kJournalMagic[8] = {'K', 'O', 'R', 'V', 'J', 'R', 'N', 'L'};
constexpr std::size_t kJournalHeaderSize = 16;
// Far beyond a frame's few kilobytes; a section claiming more is no journal of ours.
constexpr std::uint64_t kMaxSectionBytes = 16u << 20;
// A frame of a burst of input holds some tens of thousands; the cap keeps a hostile section's decoded
// records to some tens of megabytes.
constexpr std::uint64_t kMaxSectionRecords = 1u << 18;
constexpr std::size_t kMaxJournalText = 4096;
constexpr std::size_t kMaxJournalReport = 65536;

enum class JournalSection : std::uint8_t { StartUp = 'S', Frame = 'F', End = 'E' };

enum class JournalRecordKind : std::uint8_t {
    Message = 'M',       // PeekMessage gave a message: message, wParam, lParam, window set, report
    NoMessage = 'N',     // PeekMessage gave none
    Clock = 'C',         // the frame clock's reading
    Pad = 'P',           // XInputGetState: index, result, packet, buttons, triggers, thumbs
    TickCount = 'K',     // GetTickCount
    SystemTimes = 'Y',   // GetSystemTimes: success, idle, kernel, user
    ProcessTimes = 'R',  // GetProcessTimes: success, kernel, user
    WorkingSet = 'W',    // GetProcessWorkingSet: success, bytes
    ProfileInt = 'I',    // GetPrivateProfileInt: section, key, value
    ProfileString = 'T', // GetPrivateProfileString: section, key, value text
    WallTime = 'D',      // the calendar time (seconds) that names snapshots
    Flag = 'G',          // a yes/no the run took from outside (a snapshot written yet)
};

// One record, decoded. Fields the kind does not use stay zero or empty.
struct JournalRecord {
    JournalRecordKind kind = JournalRecordKind::NoMessage;
    std::array<std::int64_t, 10> values{};
    std::vector<std::uint8_t> bytes;   // a raw input report
    std::u32string section, key, text; // settings lookups
};

// Report states of a Message record (values[4]).
constexpr std::int64_t kNoReport = 0;
constexpr std::int64_t kReport = 1;
constexpr std::int64_t kReportFailed = 2; // values[5]: the error GetRawInputData gave

void AppendJournalRecord(std::vector<std::uint8_t>& payload, const JournalRecord& record);
// The bytes of one whole section with its head.
std::vector<std::uint8_t> EncodeJournalSection(JournalSection kind, const std::vector<std::uint8_t>& payload,
                                               std::uint64_t count);
std::vector<std::uint8_t> EncodeJournalHeader(std::uint32_t version = kJournalVersion);
// The end section: frames played and the world's hash after the last one.
std::vector<std::uint8_t> EncodeJournalEnd(std::uint64_t frames, std::uint64_t worldHash);

struct JournalSectionData {
    JournalSection kind = JournalSection::Frame;
    std::vector<JournalRecord> records;
    std::uint64_t frames = 0, worldHash = 0; // the end section's
};

// Reads a journal from a stream of known size, one section at a time.
class JournalReader {
  public:
    enum class Result { Section, Cut, Finished, Fault };

    // Checks the header. False with a description of the fault.
    bool Open(std::istream& in, std::uint64_t size, std::string* error);
    // The next section: Section (in *section), Cut (the file ends inside or before a section that
    // should follow: a killed game; *error may say what is missing), Finished (after the end section),
    // or Fault (*error says what).
    Result Next(JournalSectionData* section, std::string* error);
    std::uint64_t FramesRead() const { return frames; }

  private:
    std::istream* in = nullptr;
    std::uint64_t size = 0, position = 0, frames = 0;
    bool started = false, ended = false;
};

// Reads the whole journal once: every section and record must decode. On success *frames holds the whole
// frames, *cut whether it ends early, *hasEnd/*frames/*worldHash the end section's record if there is one.
struct JournalSummary {
    std::uint64_t frames = 0;
    bool cut = false;
    bool hasEnd = false;
    std::uint64_t endFrames = 0, endHash = 0;
};
bool CheckJournal(std::istream& in, std::uint64_t size, JournalSummary* summary, std::string* error);

// FNV-1a, 64 bits: the world hash's and, cut to 32, the sections' checksum.
std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash = 0xcbf29ce484222325ull);
