/*
 * Turns journal records into bytes and back, and decides whether a file's bytes form a proper
 * journal. AppendJournalRecord builds up a payload, and EncodeJournalSection puts a head with
 * length, count and checksum before it. JournalReader goes the other way: Open checks the header,
 * then each Next reads one head, checks it, loads the payload and decodes its records through a
 * Cursor. The two directions share no description of the layout, so the field order in
 * AppendJournalRecord and DecodeRecord must change together. CheckJournal drives a reader over a
 * whole file and sums up the result.
 */
#include "platform/journal/journal_format.h"

#include <cstdio>
#include <cstring>

namespace {

// Writes seven bits a byte, lowest first, with the top bit set on all but the last. 300 becomes
// 0xAC 0x02: the low seven bits 0x2C with 0x80 added, then 300 >> 7 = 2. Zero takes one byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void PutSigned(std::vector<std::uint8_t>& out, std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    // Folds the sign into the lowest bit so small negative numbers stay short: 0, -1, 1, -2 become
    // 0, 1, 2, 3. The shift is done on the unsigned copy to keep it defined for negative values.
    PutVarint(out, (bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

void PutText(std::vector<std::uint8_t>& out, const std::u32string& text)
{
    // Longer text is cut instead of refused, and the cut length is what gets written, because
    // Cursor::Text rejects a count above the same limit.
    const std::size_t n = text.size() < kMaxJournalText ? text.size() : kMaxJournalText;
    PutVarint(out, n);
    for (std::size_t i = 0; i < n; ++i) PutVarint(out, text[i]);
}

// Shifting the bytes out one by one gives little-endian order whatever the host's own order is.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Keeps the bit pattern, so a negative value takes the full ten varint bytes; Cursor::Value casts
// it back to the same number.
std::uint64_t Unsigned(std::int64_t value)
{
    return static_cast<std::uint64_t>(value);
}

// Reads fields from a section's payload; every read checks the bytes left.
struct Cursor {
    const std::uint8_t* data;
    std::size_t size;
    // Never passes size, which is what lets the methods below compute size - at without wrapping.
    // A failed read may leave it partway through a field, so decoding has to stop there.
    std::size_t at = 0;

    bool Byte(std::uint8_t* value)
    {
        if (at >= size) return false;
        *value = data[at++];
        return true;
    }
    bool Varint(std::uint64_t* value)
    {
        std::uint64_t result = 0;
        // Shifts run from 0 to 63 in steps of 7, ten bytes in all. Nine bytes carry 63 bits, which
        // leaves a single bit for the tenth.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t byte = 0;
            if (!Byte(&byte)) return false;
            // The tenth byte may only carry the top bit.
            if (shift == 63 && byte > 1) return false;
            result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                *value = result;
                return true;
            }
        }
        return false;
    }
    bool Value(std::int64_t* value)
    {
        std::uint64_t v = 0;
        if (!Varint(&v)) return false;
        *value = static_cast<std::int64_t>(v);
        return true;
    }
    bool Signed(std::int64_t* value)
    {
        std::uint64_t v = 0;
        if (!Varint(&v)) return false;
        *value = static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
        return true;
    }
    bool Text(std::u32string* text)
    {
        std::uint64_t n = 0;
        // Each unit takes at least one byte, so a count above the bytes left cannot be true.
        // Testing that first keeps the reserve below from following a false count.
        if (!Varint(&n) || n > kMaxJournalText || n > size - at) return false;
        text->clear();
        text->reserve(static_cast<std::size_t>(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t c = 0;
            // 0x10FFFF is the highest Unicode code point; larger values are refused, not cut to
            // fit.
            if (!Varint(&c) || c > 0x10FFFF) return false;
            text->push_back(static_cast<char32_t>(c));
        }
        return true;
    }
    bool Bytes(std::vector<std::uint8_t>* bytes)
    {
        std::uint64_t n = 0;
        // The length is held against both the fixed limit and the bytes left before the pointer
        // range is formed, so the copy stays inside the payload.
        if (!Varint(&n) || n > kMaxJournalReport || n > size - at) return false;
        bytes->assign(data + at, data + at + n);
        at += static_cast<std::size_t>(n);
        return true;
    }
};

// Guards the cast in DecodeRecord. A new record kind has to be added here as well as in
// DecodeRecord and AppendJournalRecord, or the reader refuses journals that contain it.
bool KnownKind(std::uint8_t kind)
{
    switch (static_cast<JournalRecordKind>(kind)) {
    case JournalRecordKind::Message:
    case JournalRecordKind::NoMessage:
    case JournalRecordKind::Clock:
    case JournalRecordKind::Pad:
    case JournalRecordKind::TickCount:
    case JournalRecordKind::SystemTimes:
    case JournalRecordKind::ProcessTimes:
    case JournalRecordKind::WorkingSet:
    case JournalRecordKind::ProfileInt:
    case JournalRecordKind::ProfileString:
    case JournalRecordKind::WallTime:
    case JournalRecordKind::Flag:
        return true;
    }
    return false;
}

// Reads one record and leaves the cursor right behind it. On false, *error is filled for an
// unknown kind alone; a bad or cut field leaves it empty and JournalReader::Next supplies the
// general wording.
bool DecodeRecord(Cursor& c, JournalRecord* r, std::string* error)
{
    std::uint8_t kind = 0;
    if (!c.Byte(&kind)) return false;
    if (!KnownKind(kind)) {
        char text[64];
        std::snprintf(text, sizeof text, "an unknown record (kind 0x%02X)", kind);
        *error = text;
        return false;
    }
    *r = JournalRecord{};
    r->kind = static_cast<JournalRecordKind>(kind);
    auto& v = r->values;
    switch (r->kind) {
    case JournalRecordKind::Message:
        // The short-circuit chain reads the fields strictly in file order and stops at the first
        // failure. The third value is the signed one here, as in AppendJournalRecord.
        if (!c.Value(&v[0]) || !c.Value(&v[1]) || !c.Signed(&v[2]) || !c.Value(&v[3]) || !c.Value(&v[4])) return false;
        if (v[4] == kReport) return c.Bytes(&r->bytes);
        if (v[4] == kReportFailed) return c.Value(&v[5]);
        // With the two other report states handled above, anything but kNoReport is a malformed
        // record.
        return v[4] == kNoReport;
    case JournalRecordKind::NoMessage:
        return true;
    case JournalRecordKind::Clock:
    case JournalRecordKind::WallTime:
        return c.Signed(&v[0]);
    case JournalRecordKind::Pad:
        if (!c.Value(&v[0]) || !c.Value(&v[1])) return false;
        // A nonzero result means the pad call gave no state, so the record ends here and the
        // remaining values stay zero.
        if (v[1] != 0) return true;
        // Packet, buttons and both triggers are plain varints; the four thumb values after them
        // can be negative and are zigzag-coded.
        for (int i = 2; i < 6; ++i)
            if (!c.Value(&v[i])) return false;
        for (int i = 6; i < 10; ++i)
            if (!c.Signed(&v[i])) return false;
        return true;
    case JournalRecordKind::TickCount:
    case JournalRecordKind::Flag:
        return c.Value(&v[0]);
    case JournalRecordKind::SystemTimes:
        return c.Value(&v[0]) && c.Value(&v[1]) && c.Value(&v[2]) && c.Value(&v[3]);
    case JournalRecordKind::ProcessTimes:
        return c.Value(&v[0]) && c.Value(&v[1]) && c.Value(&v[2]);
    case JournalRecordKind::WorkingSet:
        return c.Value(&v[0]) && c.Value(&v[1]);
    case JournalRecordKind::ProfileInt:
        // The names come before the number, unlike in the other kinds, matching the order in which
        // they are written.
        return c.Text(&r->section) && c.Text(&r->key) && c.Value(&v[0]);
    case JournalRecordKind::ProfileString:
        return c.Text(&r->section) && c.Text(&r->key) && c.Text(&r->text) && c.Value(&v[0]);
    }
    return false;
}

// Names the section about to be read for error texts. frames counts those already read, so after
// the start-up section with none read yet this gives "frame 1".
std::string SectionName(std::uint64_t frames, bool started)
{
    return started ? "frame " + std::to_string(frames + 1) : "the start-up section";
}

bool ReadExactly(std::istream& in, void* data, std::size_t size)
{
    in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // Goes by the bytes delivered instead of the stream's flags, so a short read counts as failure
    // and a request for zero bytes can succeed.
    return static_cast<std::size_t>(in.gcount()) == size;
}

} // namespace

// Passing an earlier result as hash continues it, so data hashed in pieces gives the same value as
// in one go. Empty data returns hash unchanged.
std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The XOR has to come before the multiplication; the other order is a different hash and
        // would make every stored checksum fail.
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Which values are written depends on the kind; values set outside a kind's fields are silently
// left out. The record carries no length of its own, so the decoder finds the next one purely by
// reading the same fields.
void AppendJournalRecord(std::vector<std::uint8_t>& out, const JournalRecord& r)
{
    out.push_back(static_cast<std::uint8_t>(r.kind));
    const auto& v = r.values;
    switch (r.kind) {
    case JournalRecordKind::Message:
        PutVarint(out, Unsigned(v[0]));
        PutVarint(out, Unsigned(v[1]));
        PutSigned(out, v[2]);
        PutVarint(out, Unsigned(v[3]));
        PutVarint(out, Unsigned(v[4]));
        if (v[4] == kReport) {
            // The report is written at full length, while the reader refuses more than
            // kMaxJournalReport bytes, so the caller must keep within that limit.
            PutVarint(out, r.bytes.size());
            out.insert(out.end(), r.bytes.begin(), r.bytes.end());
        } else if (v[4] == kReportFailed) {
            PutVarint(out, Unsigned(v[5]));
        }
        break;
    case JournalRecordKind::NoMessage:
        break;
    case JournalRecordKind::Clock:
    case JournalRecordKind::WallTime:
        PutSigned(out, v[0]);
        break;
    case JournalRecordKind::Pad:
        PutVarint(out, Unsigned(v[0]));
        PutVarint(out, Unsigned(v[1]));
        // Mirrors the decoder: state fields follow only a result of 0. Writing them in the other
        // case would shift every record after this one.
        if (v[1] == 0) {
            for (int i = 2; i < 6; ++i) PutVarint(out, Unsigned(v[i]));
            for (int i = 6; i < 10; ++i) PutSigned(out, v[i]);
        }
        break;
    case JournalRecordKind::TickCount:
    case JournalRecordKind::Flag:
        PutVarint(out, Unsigned(v[0]));
        break;
    case JournalRecordKind::SystemTimes:
        for (int i = 0; i < 4; ++i) PutVarint(out, Unsigned(v[i]));
        break;
    case JournalRecordKind::ProcessTimes:
        for (int i = 0; i < 3; ++i) PutVarint(out, Unsigned(v[i]));
        break;
    case JournalRecordKind::WorkingSet:
        for (int i = 0; i < 2; ++i) PutVarint(out, Unsigned(v[i]));
        break;
    case JournalRecordKind::ProfileInt:
        PutText(out, r.section);
        PutText(out, r.key);
        PutVarint(out, Unsigned(v[0]));
        break;
    case JournalRecordKind::ProfileString:
        PutText(out, r.section);
        PutText(out, r.key);
        PutText(out, r.text);
        PutVarint(out, Unsigned(v[0]));
        break;
    }
}

std::vector<std::uint8_t> EncodeJournalHeader(std::uint32_t version)
{
    std::vector<std::uint8_t> out(kJournalMagic, kJournalMagic + 8);
    // Magic 8, version 4 and the zero word 4 make up the 16 bytes of kJournalHeaderSize.
    PutU32(out, version);
    PutU32(out, 0);
    return out;
}

// A payload of 300 bytes with 5 records gets a head of 8 bytes: kind 1, length 2, count 1,
// checksum 4. The count must equal the records in the payload, as the reader rejects both missing
// and leftover ones.
std::vector<std::uint8_t> EncodeJournalSection(JournalSection kind, const std::vector<std::uint8_t>& payload,
                                               std::uint64_t count)
{
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() + 24);
    out.push_back(static_cast<std::uint8_t>(kind));
    PutVarint(out, payload.size());
    PutVarint(out, count);
    // The checksum covers the payload alone and keeps the low 32 bits of the hash. The head is not
    // covered, which is why the reader checks its numbers one by one.
    PutU32(out, static_cast<std::uint32_t>(Fnv1a64(payload.data(), payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The hash is stored at a fixed 8 bytes, not as a varint, and the count is 0; the reader insists
// on both.
std::vector<std::uint8_t> EncodeJournalEnd(std::uint64_t frames, std::uint64_t worldHash)
{
    std::vector<std::uint8_t> payload;
    PutVarint(payload, frames);
    PutU64(payload, worldHash);
    return EncodeJournalSection(JournalSection::End, payload, 0);
}

// Starts over from the header, so one reader can be used again. It keeps a pointer to the stream,
// which must outlive it and must stand at the start of the file.
bool JournalReader::Open(std::istream& stream, std::uint64_t fileSize, std::string* error)
{
    in = &stream;
    size = fileSize;
    position = 0;
    frames = 0;
    started = ended = false;
    if (size == 0) {
        *error = "is empty";
        return false;
    }
    std::uint8_t header[kJournalHeaderSize];
    // The size test comes first so that a file shorter than a header is never read as one.
    if (size < kJournalHeaderSize || !ReadExactly(*in, header, sizeof header) ||
        std::memcmp(header, kJournalMagic, 8) != 0) {
        *error = "is not a Korvel journal";
        return false;
    }
    std::uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= static_cast<std::uint32_t>(header[8 + i]) << (8 * i);
    if (version != kJournalVersion) {
        *error = "is a journal of format version " + std::to_string(version) + "; this Korvel reads version " +
                 std::to_string(kJournalVersion);
        return false;
    }
    // Demanding zero keeps these four bytes free for a later use that this reader would then
    // refuse instead of ignoring.
    if (header[12] != 0 || header[13] != 0 || header[14] != 0 || header[15] != 0) {
        *error = "is corrupted: its header's reserved word is not zero";
        return false;
    }
    position = kJournalHeaderSize;
    return true;
}

// Expects the stream to stand at position and leaves it there after each section. Checks run from
// cheap to costly: order of sections, head, limits, file size, checksum, then the records.
JournalReader::Result JournalReader::Next(JournalSectionData* section, std::string* error)
{
    const std::string where = SectionName(frames, started);
    // After the end section the file must stop exactly there; even one more byte is a fault.
    if (ended) {
        if (position == size) return Result::Finished;
        *error = "is corrupted: it goes on after its end";
        return Result::Fault;
    }
    // The file stops cleanly between sections but without an end section. That is a cut, and
    // *error is left as it was.
    if (position == size) return Result::Cut;
    // The head: kind, length and count (varints of at most 10 bytes each), checksum.
    std::uint8_t head[25];
    // A last section may be shorter than the largest possible head, so no more is asked for than
    // the file still holds.
    const std::size_t headBytes =
        static_cast<std::size_t>(size - position < sizeof head ? size - position : sizeof head);
    if (!ReadExactly(*in, head, headBytes)) {
        *error = "cannot be read";
        return Result::Fault;
    }
    Cursor c{head, headBytes};
    std::uint8_t kind = 0;
    c.Byte(&kind);
    const bool knownSection = kind == 'S' || kind == 'F' || kind == 'E';
    // Rejects both wrong orders with one comparison: a frame or end before the start-up section
    // (false == false) and a second start-up section (true == true).
    if (!knownSection || (kind == 'S') == started) {
        *error = "is corrupted: " + where + " does not begin where it should";
        return Result::Fault;
    }
    std::uint64_t length = 0, count = 0;
    std::uint8_t sum[4];
    const bool whole = c.Varint(&length) && c.Varint(&count) && c.at + 4 <= c.size;
    if (!whole) {
        // A head cut by the end of the file is a killed game's; a head that cannot be one is not.
        if (headBytes < sizeof head) return Result::Cut;
        *error = "is corrupted: " + where + " has a broken head";
        return Result::Fault;
    }
    std::memcpy(sum, head + c.at, 4);
    c.at += 4;
    // Length and count are judged before the payload is allocated, since the head has no checksum
    // to vouch for them.
    if (length > kMaxSectionBytes) {
        *error = "is corrupted: " + where + " claims " + std::to_string(length) + " bytes (at most " +
                 std::to_string(kMaxSectionBytes) + ")";
        return Result::Fault;
    }
    // Every record takes at least one byte.
    if (count > length) {
        *error = "is corrupted: " + where + " claims " + std::to_string(count) + " events in " +
                 std::to_string(length) + " bytes";
        return Result::Fault;
    }
    if (count > kMaxSectionRecords) {
        *error = "is corrupted: " + where + " claims " + std::to_string(count) + " events (at most " +
                 std::to_string(kMaxSectionRecords) + " a frame)";
        return Result::Fault;
    }
    // The payload begins right behind the actual head. With position 16 and a head of 7 bytes that
    // is 23. It cannot exceed size, because the head was read from within the file, so size -
    // start below does not wrap.
    const std::uint64_t start = position + c.at;
    if (length > size - start) {
        // As a killed game leaves it; said, since a damaged length reads the same.
        *error = where + " claims " + std::to_string(length) + " bytes where the file holds " +
                 std::to_string(size - start) + " more";
        return Result::Cut;
    }
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(length));
    in->clear();
    // The head read usually took in part of the payload too, so the stream has to go back to where
    // the payload begins.
    in->seekg(static_cast<std::streamoff>(start));
    if (!ReadExactly(*in, payload.data(), payload.size())) {
        *error = "cannot be read";
        return Result::Fault;
    }
    // Must be cut to the low 32 bits just as EncodeJournalSection does.
    const auto expected = static_cast<std::uint32_t>(Fnv1a64(payload.data(), payload.size()));
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<std::uint32_t>(sum[i]) << (8 * i);
    if (stored != expected) {
        *error = "is corrupted: " + where + " fails its checksum";
        return Result::Fault;
    }
    position = start + length;
    section->kind = static_cast<JournalSection>(kind);
    section->records.clear();
    Cursor p{payload.data(), payload.size()};
    if (section->kind == JournalSection::End) {
        std::uint64_t hash = 0;
        // After the frame count exactly the 8 bytes of the hash may remain, which also makes the
        // unchecked indexing below stay in range.
        if (!p.Varint(&section->frames) || p.size - p.at != 8 || count != 0) {
            *error = "is corrupted: its end section is malformed";
            return Result::Fault;
        }
        for (int i = 0; i < 8; ++i) hash |= static_cast<std::uint64_t>(payload[p.at + i]) << (8 * i);
        section->worldHash = hash;
        // The stored count must agree with the frames read so far, which catches whole sections
        // lost or repeated, something the checksums of single sections cannot show.
        if (section->frames != frames) {
            *error = "is corrupted: its end counts " + std::to_string(section->frames) + " frames, it holds " +
                     std::to_string(frames);
            return Result::Fault;
        }
        ended = true;
        return Result::Section;
    }
    // count was limited to kMaxSectionRecords above, so this reservation has a fixed upper bound.
    section->records.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        JournalRecord record;
        std::string fault;
        if (!DecodeRecord(p, &record, &fault)) {
            *error = "is corrupted: " + where + " holds " + (fault.empty() ? "a malformed record" : fault);
            return Result::Fault;
        }
        section->records.push_back(std::move(record));
    }
    // Bytes left over mean that count and payload disagree, even though every record decoded.
    if (p.at != p.size) {
        *error = "is corrupted: " + where + " holds more than its " + std::to_string(count) + " events";
        return Result::Fault;
    }
    // The order of these two lines matters: started is still false for the start-up section, so
    // that one is not counted as a frame.
    if (started) ++frames;
    started = true;
    return Result::Section;
}

// True covers a complete journal and one cut after the start-up section; summary->cut tells them
// apart. Callers should go by the return value, as Next may leave a text in *error for a cut that
// is accepted here.
bool CheckJournal(std::istream& in, std::uint64_t size, JournalSummary* summary, std::string* error)
{
    *summary = JournalSummary{};
    JournalReader reader;
    if (!reader.Open(in, size, error)) return false;
    JournalSectionData section;
    bool first = true;
    // The loop ends because each section moves the reader forward by at least its head, and every
    // other result returns.
    for (;;) {
        switch (reader.Next(&section, error)) {
        case JournalReader::Result::Fault:
            return false;
        case JournalReader::Result::Cut:
            // Without a whole start-up section there is nothing to replay, so this cut is an error
            // and replaces any text from Next.
            if (first) {
                *error = "ends before the game started (no whole start-up section)";
                return false;
            }
            // The partial frame at the end is dropped; the summary counts whole frames only.
            summary->cut = true;
            summary->frames = reader.FramesRead();
            return true;
        case JournalReader::Result::Finished:
            summary->frames = reader.FramesRead();
            return true;
        case JournalReader::Result::Section:
            // Reaching the end section does not finish the loop. One more Next is needed to
            // confirm that nothing follows it.
            first = false;
            if (section.kind == JournalSection::End) {
                summary->hasEnd = true;
                summary->endFrames = section.frames;
                summary->endHash = section.worldHash;
            }
            break;
        }
    }
}
