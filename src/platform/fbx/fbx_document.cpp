/*
 * Turns the bytes of a binary or ASCII FBX 7.x file into one tree of FbxRecord, and unpacks binary
 * arrays on demand. ParseFbxDocument picks the encoding by the magic bytes; the chosen parser
 * resets the document, runs a recursive reader over the borrowed buffer and empties the root again
 * if the reader fails. Both readers move one cursor through the buffer and report a fault by
 * filling an error string and returning false, which stops the parse. Binary arrays are unpacked
 * by DecodeArrayBytes, either during the parse or later through DecodeFbxArray, and it adds its
 * work to a process-wide atomic counter.
 */
#include "platform/fbx/fbx_document.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "the binary reader copies little-endian data");

// Upper-case codes are scalars and lower-case ones arrays, so 'F' is a number here while 'f' is
// not. Bools ('C') count as numbers; 'S' and 'R' do not.
bool FbxValue::IsNumber() const
{
    return type == 'C' || type == 'Y' || type == 'I' || type == 'L' || type == 'F' || type == 'D';
}

bool FbxValue::IsArray() const
{
    return type == 'f' || type == 'd' || type == 'l' || type == 'i' || type == 'b';
}

// Reals are truncated toward zero, so 2.9 gives 2. NaN, infinities and magnitudes from 9.2e18 up
// give 0, because casting a real outside the int64 range is undefined behaviour; NaN fails both
// comparisons and so takes the same exit.
std::int64_t FbxValue::AsInteger() const
{
    if (type == 'F' || type == 'D') {
        // Saturate instead of overflowing on huge or non-finite reals.
        if (!(real > -9.2e18 && real < 9.2e18)) return 0;
        return static_cast<std::int64_t>(real);
    }
    return IsNumber() ? integer : 0;
}

// Integers beyond 2^53 may be rounded, since a double cannot hold each of them exactly.
double FbxValue::AsReal() const
{
    if (type == 'F' || type == 'D') return real;
    return IsNumber() ? static_cast<double>(integer) : 0.0;
}

std::size_t FbxValue::ArraySize() const
{
    // A packed array has empty vectors, so its size can come only from the header's count.
    if (packed) return length;
    return type == 'f' || type == 'd' ? reals.size() : integers.size();
}

// Linear, case-sensitive search of the direct children only. The pointer aims into the children
// vector, so adding to or moving that vector's elements can invalidate it.
const FbxRecord* FbxRecord::Find(std::string_view childName) const
{
    for (const FbxRecord& child : children)
        if (child.name == childName) return &child;
    return nullptr;
}

namespace {

// Shared by all parses and decodes in the process, hence atomic. It is only a running total that
// orders no other data, so relaxed access is enough.
std::atomic<std::uint64_t> bytesDecoded{0};

// Inclusive bounds, applied by both the binary and the ASCII parser.
constexpr std::uint32_t kMinVersion = 7000;
constexpr std::uint32_t kMaxVersion = 7999;

std::string VersionError(std::uint32_t version)
{
    return "Unsupported FBX version " + std::to_string(version) + ": only FBX 7.x files (7000 to 7999) are read";
}

// ---- Binary -----------------------------------------------------------------------------------

std::size_t ElementBytes(char type)
{
    // Size of one element as stored in the file, not as kept in memory: 'f' and 'i' take 4 bytes
    // here but 8 once decoded. Callers pass array codes only, so the final 4 stands for those two.
    return type == 'd' || type == 'l' ? 8 : type == 'b' ? 1 : 4;
}

// Succeeds only if the stream reaches its end and yields exactly outBytes. On failure `why`
// receives a phrase without a subject, such as "is not a valid zlib stream", which the callers put
// after their own words for the array.
bool Inflate(const std::uint8_t* in, std::size_t inBytes, std::uint8_t* out, std::size_t outBytes, std::string& why)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        why = "could not start zlib";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inBytes);
    std::uint8_t empty; // zlib refuses a null output pointer even for zero bytes
    stream.next_out = outBytes ? out : &empty;
    stream.avail_out = static_cast<uInt>(outBytes);
    // Z_FINISH asks for the whole stream in one call, which works because the output buffer
    // already has its full declared size.
    int result = inflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END && stream.avail_out == 0) {
        // Output is full but the stream goes on: see whether it really has more to give.
        std::uint8_t spare;
        stream.next_out = &spare;
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
        // The spare byte was filled, so there is at least one byte more than declared. If it stays
        // unused, total_out still equals the bytes written to `out` and the checks below decide.
        if (stream.avail_out == 0) {
            inflateEnd(&stream);
            why = "inflates beyond its declared " + std::to_string(outBytes) + " bytes";
            return false;
        }
    }
    const std::size_t produced = stream.total_out;
    const std::string message = stream.msg ? stream.msg : "";
    inflateEnd(&stream);
    if (result == Z_STREAM_END && produced == outBytes) return true;
    if (result == Z_STREAM_END)
        why = "inflates to " + std::to_string(produced) + " bytes instead of the declared " + std::to_string(outBytes);
    else
        why = "is not a valid zlib stream" + (message.empty() ? std::string() : " (" + message + ")");
    return false;
}

// The array's elements from its stored bytes; sizes were checked against the header already.
bool DecodeArrayBytes(char type, const std::uint8_t* source, std::uint32_t stored, bool compressed,
                      std::uint32_t length, FbxValue& value, std::string& why)
{
    // Everything the caller needs from a packed value arrives as separate by-value arguments, so
    // clearing `value` first is harmless even when it is the very object those arguments were read
    // from. Clearing `packed` also makes ArraySize count the vectors again.
    value.type = type;
    value.packed = nullptr;
    value.packedBytes = 0;
    value.length = 0;
    value.compressed = false;
    value.reals.clear();
    value.integers.clear();
    const std::size_t bytes = std::size_t{length} * ElementBytes(type);
    // Counts the inflated bytes, if any, plus 8 bytes per decoded element. Three compressed floats
    // add 12 + 24 = 36; three raw ones add 24. The amount is added before inflating, so a stream
    // that then fails has been counted too.
    bytesDecoded.fetch_add((compressed ? bytes : 0) + std::uint64_t{length} * 8, std::memory_order_relaxed);
    std::vector<std::uint8_t> inflated;
    if (compressed) {
        inflated.resize(bytes);
        if (!Inflate(source, stored, inflated.data(), inflated.size(), why)) return false;
        // From here on both encodings look alike: `source` points at raw elements.
        source = inflated.data();
    }
    // Comes after Inflate so that an empty compressed array still has its stream checked, and
    // before the copies because an empty vector's data() may be null, which memcpy must not be
    // given.
    if (length == 0) return true;
    switch (type) {
    case 'd':
        value.reals.resize(length);
        // Elements of 'd', and of 'l' below, already have their in-memory width and are copied as
        // one block. The narrower types are widened one at a time.
        std::memcpy(value.reals.data(), source, bytes);
        break;
    case 'f':
        value.reals.resize(length);
        for (std::uint32_t i = 0; i < length; ++i) {
            float v;
            // The bytes may start at any address, so each element is copied out rather than read
            // through a cast pointer, which would need alignment.
            std::memcpy(&v, source + std::size_t{i} * 4, 4);
            value.reals[i] = v;
        }
        break;
    case 'l':
        value.integers.resize(length);
        std::memcpy(value.integers.data(), source, bytes);
        break;
    case 'i':
        value.integers.resize(length);
        for (std::uint32_t i = 0; i < length; ++i) {
            std::int32_t v;
            std::memcpy(&v, source + std::size_t{i} * 4, 4);
            value.integers[i] = v;
        }
        break;
    default: // 'b'
        value.integers.resize(length);
        // Any non-zero byte becomes 1.
        for (std::uint32_t i = 0; i < length; ++i) value.integers[i] = source[i] != 0;
        break;
    }
    return true;
}

// Recursive reader for the binary encoding. Offsets are absolute positions in data_, and each
// nested call gets its parent's end as the limit, so a child cannot reach past its parent. The
// buffer is borrowed; with FbxArrays::Defer the resulting values keep pointers into it after the
// reader is gone.
class BinaryReader {
  public:
    BinaryReader(const std::uint8_t* data, std::size_t size, bool wide, FbxArrays arrays)
        : data_(data), size_(size), wide_(wide), arrays_(arrays)
    {
    }

    bool ReadRecords(FbxRecord& root, std::string& error)
    {
        // The first record follows the version field, which occupies bytes 23 to 26.
        std::size_t pos = 27;
        while (pos < size_) {
            std::uint64_t end = 0;
            if (!PeekEnd(pos, size_, end, error)) return false;
            // A null record closes the top level; the footer after it carries nothing we need.
            if (end == 0) return true;
            FbxRecord record;
            // PeekEnd has just shown that a full header fits at pos, and ReadRecord relies on
            // that. On success it leaves pos at the record's end, where the next header begins.
            if (!ReadRecord(pos, size_, 1, record, error)) return false;
            root.children.push_back(std::move(record));
        }
        return Fail(error, pos, "file ends before the null record that closes its top level");
    }

  private:
    // Three fields of 8 or 4 bytes (end offset, property count, property list size) and one byte
    // for the name length: 3 * 8 + 1 = 25, or 3 * 4 + 1 = 13.
    std::size_t HeaderSize() const { return wide_ ? 25 : 13; }

    // Reads one header field at the file's width. It has no bounds check of its own: the caller
    // must have confirmed the header through PeekEnd.
    std::uint64_t Field(std::size_t pos) const
    {
        if (wide_) {
            std::uint64_t v;
            std::memcpy(&v, data_ + pos, 8);
            return v;
        }
        std::uint32_t v;
        std::memcpy(&v, data_ + pos, 4);
        return v;
    }

    bool Fail(std::string& error, std::size_t offset, const std::string& what) const
    {
        error =
            "File is corrupted: " + what + " (at byte " + std::to_string(offset) + " of " + std::to_string(size_) + ")";
        return false;
    }

    // Reads the end offset without moving, so the caller can tell a null record (end 0) from a
    // real one. pos must not exceed limit, or the unsigned subtraction would wrap.
    bool PeekEnd(std::size_t pos, std::size_t limit, std::uint64_t& end, std::string& error) const
    {
        if (limit - pos < HeaderSize()) return Fail(error, pos, "record header cut short");
        end = Field(pos);
        return true;
    }

    // Reads the header, name, property list and nested records in file order. Each size is checked
    // before the cursor uses it, and on success pos equals the record's end offset.
    bool ReadRecord(std::size_t& pos, std::size_t limit, int depth, FbxRecord& record, std::string& error)
    {
        // Top-level records have depth 1, so level 64 is accepted and level 65 refused. The limit
        // bounds the recursion and with it the stack.
        if (depth > kFbxMaxDepth)
            return Fail(error, pos, "records nested deeper than " + std::to_string(kFbxMaxDepth) + " levels");
        const std::size_t start = pos;
        const std::size_t field = wide_ ? 8 : 4;
        const std::uint64_t end = Field(pos);
        const std::uint64_t count = Field(pos + field);
        const std::uint64_t listBytes = Field(pos + 2 * field);
        const std::size_t nameBytes = data_[pos + 3 * field];
        pos += HeaderSize();
        // The end must cover at least the header and name. A narrow record at byte 27 with a
        // 7-byte name has its name at 40, so any end below 47 is refused. Passing this test also
        // keeps `end - pos` below from wrapping.
        if (end > limit || end < pos + nameBytes)
            return Fail(error, start,
                        "record ends at byte " + std::to_string(end) + ", outside its parent (which ends at byte " +
                            std::to_string(limit) + ")");
        record.name.assign(reinterpret_cast<const char*>(data_ + pos), nameBytes);
        pos += nameBytes;
        if (listBytes > end - pos)
            return Fail(error, start,
                        "property list of record '" + record.name + "' (" + std::to_string(listBytes) +
                            " bytes) runs past the record's end");
        // Properties are limited by the end of their list, not of the record, so a bad length
        // among them cannot run into the nested records.
        const std::size_t listEnd = pos + static_cast<std::size_t>(listBytes);
        // Every property takes at least two bytes: a count beyond that is a lie, not a reservation.
        if (count > listBytes / 2)
            return Fail(error, start,
                        "record '" + record.name + "' claims " + std::to_string(count) + " properties in " +
                            std::to_string(listBytes) + " bytes");
        record.values.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            FbxValue value;
            if (!ReadValue(pos, listEnd, record.name, value, error)) return false;
            record.values.push_back(std::move(value));
        }
        // The declared count and the declared size must agree exactly. A gap would mean the nested
        // records start somewhere other than where the cursor stands.
        if (pos != listEnd)
            return Fail(error, start,
                        "property list of record '" + record.name + "' is " + std::to_string(listBytes) +
                            " bytes but its properties take " + std::to_string(pos - (listEnd - listBytes)));
        const std::size_t recordEnd = static_cast<std::size_t>(end);
        // A record without nested records ends right after its properties and skips this loop. The
        // loop also ends normally when the last child stops exactly at recordEnd, so a closing
        // null record is accepted but not required.
        while (pos < recordEnd) {
            std::uint64_t childEnd = 0;
            if (!PeekEnd(pos, recordEnd, childEnd, error)) return false;
            if (childEnd == 0) {
                // The null record that closes a nested list must be the last thing in the record.
                pos += HeaderSize();
                if (pos != recordEnd)
                    return Fail(error, pos, "data after the end of the nested records of '" + record.name + "'");
                break;
            }
            FbxRecord child;
            if (!ReadRecord(pos, recordEnd, depth + 1, child, error)) return false;
            record.children.push_back(std::move(child));
        }
        return true;
    }

    // Reads one type code and its payload, leaving pos just after them. The caller compares the
    // final pos with the list's end.
    bool ReadValue(std::size_t& pos, std::size_t listEnd, const std::string& owner, FbxValue& value, std::string& error)
    {
        const std::size_t start = pos;
        if (pos >= listEnd) return Fail(error, pos, "properties of '" + owner + "' cut short");
        value.type = static_cast<char>(data_[pos++]);
        // Measured after the type code, so it is the room for the payload alone; it does not
        // change as pos advances.
        const std::size_t left = listEnd - pos;
        auto need = [&](std::size_t bytes) {
            if (left < bytes) return Fail(error, start, "property of '" + owner + "' cut short");
            return true;
        };
        switch (value.type) {
        case 'C':
            if (!need(1)) return false;
            value.integer = data_[pos] != 0;
            pos += 1;
            return true;
        case 'Y': {
            if (!need(2)) return false;
            std::int16_t v;
            std::memcpy(&v, data_ + pos, 2);
            // Assigning through int16 keeps the sign: the bytes FF FF become -1, not 65535. The
            // 'I' case does the same with int32.
            value.integer = v;
            pos += 2;
            return true;
        }
        case 'I': {
            if (!need(4)) return false;
            std::int32_t v;
            std::memcpy(&v, data_ + pos, 4);
            value.integer = v;
            pos += 4;
            return true;
        }
        case 'L':
            if (!need(8)) return false;
            std::memcpy(&value.integer, data_ + pos, 8);
            pos += 8;
            return true;
        case 'F': {
            if (!need(4)) return false;
            float v;
            std::memcpy(&v, data_ + pos, 4);
            value.real = v;
            pos += 4;
            return true;
        }
        case 'D':
            if (!need(8)) return false;
            std::memcpy(&value.real, data_ + pos, 8);
            pos += 8;
            return true;
        case 'S':
        case 'R': {
            if (!need(4)) return false;
            std::uint32_t length;
            std::memcpy(&length, data_ + pos, 4);
            pos += 4;
            // need(4) has passed, so `left - 4` cannot wrap. Subtracting here also avoids an
            // addition to a length taken from the file.
            if (length > left - 4)
                return Fail(error, start,
                            "string of " + std::to_string(length) + " bytes in '" + owner + "' runs past its record");
            // Assigned by length, so zero bytes inside the text are kept.
            value.text.assign(reinterpret_cast<const char*>(data_ + pos), length);
            pos += length;
            return true;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b':
            return ReadArray(pos, listEnd, start, owner, value, error);
        default:
            return Fail(error, start,
                        "unknown property type code " + std::to_string(static_cast<unsigned char>(value.type)) +
                            " in '" + owner + "'");
        }
    }

    // Checks the 12-byte array header (element count, encoding, stored bytes) in full before
    // either keeping a pointer to the data or decoding it. `start` is the position of the type
    // code and serves only the messages.
    bool ReadArray(std::size_t& pos, std::size_t listEnd, std::size_t start, const std::string& owner, FbxValue& value,
                   std::string& error)
    {
        if (listEnd - pos < 12) return Fail(error, start, "array header of '" + owner + "' cut short");
        std::uint32_t length, encoding, stored;
        std::memcpy(&length, data_ + pos, 4);
        std::memcpy(&encoding, data_ + pos + 4, 4);
        std::memcpy(&stored, data_ + pos + 8, 4);
        pos += 12;
        if (stored > listEnd - pos)
            return Fail(error, start,
                        "array of '" + owner + "' stores " + std::to_string(stored) +
                            " bytes, more than its record holds");
        const std::size_t element = ElementBytes(value.type);
        const std::uint64_t bytes = std::uint64_t{length} * element;
        // Decoded arrays are kept as 8-byte values: count them at that size against the budget.
        const std::uint64_t kept = std::uint64_t{length} * 8;
        // Raw arrays must match to the byte, as the copy loops take their size from the count: 3
        // values of 'd' need exactly 24 stored bytes.
        if (encoding == 0 && stored != bytes)
            return Fail(error, start,
                        "array of '" + owner + "' declares " + std::to_string(length) + " values but stores " +
                            std::to_string(stored) + " bytes");
        // Deflate cannot expand more than about 1032 to 1: a larger claim is a lie, and believing
        // it would allocate without bound.
        if (encoding == 1 && bytes > std::uint64_t{stored} * 1032 + 64)
            return Fail(error, start,
                        "compressed array of '" + owner + "' declares " + std::to_string(bytes) + " bytes from " +
                            std::to_string(stored) + ", more than zlib can expand");
        // After this, encoding is 0 (raw) or 1 (zlib), so a single bool can carry it.
        if (encoding > 1)
            return Fail(error, start, "array of '" + owner + "' has unknown encoding " + std::to_string(encoding));
        // Deferred arrays are not charged to decoded_, since nothing is allocated for them.
        // Limiting what is decoded later is up to the caller.
        if (arrays_ == FbxArrays::Defer) {
            value.packed = data_ + pos;
            value.packedBytes = stored;
            value.length = length;
            value.compressed = encoding == 1;
            pos += stored;
            return true;
        }
        // decoded_ never exceeds the limit, so the subtraction cannot wrap. The test precedes the
        // decode so that an array over budget allocates nothing. In total 2^30 / 8 = 134217728
        // elements fit, whatever their stored width.
        if (kept > kFbxMaxDecodedBytes - decoded_)
            return Fail(error, start, "arrays decode to more than " + std::to_string(kFbxMaxDecodedBytes) + " bytes");
        std::string why;
        // The fixed word "compressed" fits because DecodeArrayBytes can return false only from
        // inflating.
        if (!DecodeArrayBytes(value.type, data_ + pos, stored, encoding == 1, length, value, why))
            return Fail(error, start, "compressed array of '" + owner + "' " + why);
        pos += stored;
        decoded_ += kept;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    bool wide_;
    FbxArrays arrays_;
    // Sum over all arrays this reader has decoded, at 8 bytes per element, so the budget holds per
    // parse.
    std::uint64_t decoded_ = 0;
};

// ---- ASCII ------------------------------------------------------------------------------------

class AsciiReader {
  public:
    AsciiReader(const char* text, std::size_t size) : p_(text), end_(text + size) {}

    bool ReadRecords(FbxRecord& root, std::string& error)
    {
        // Newlines separate records here, so they are skipped before the first record and after
        // each one.
        SkipSpace(true);
        while (p_ < end_) {
            if (*p_ == '}') return Fail(error, "'}' without a matching '{'");
            FbxRecord record;
            if (!ReadRecord(record, 1, error)) return false;
            root.children.push_back(std::move(record));
            SkipSpace(true);
        }
        return true;
    }

    // Lets the caller see how far a failed parse got, to choose between "not FBX" and "corrupted".
    int Line() const { return line_; }

  private:
    bool Fail(std::string& error, const std::string& what) const
    {
        error = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    // Skips blanks and comments; newlines too when asked.
    void SkipSpace(bool newlines)
    {
        // A ';' comment is skipped up to its newline but not over it, so a comment never hides the
        // end of a record. line_ grows only here, which is why other code must not step over a
        // newline itself.
        while (p_ < end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n' && newlines) {
                ++line_;
                ++p_;
            } else if (c == ';') {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else {
                break;
            }
        }
    }

    // When the next line goes on with ",", moves to that comma; otherwise stays.
    void SkipToLeadingComma()
    {
        const char* at = p_;
        const int line = line_;
        SkipSpace(true);
        if (p_ < end_ && *p_ == ',') return;
        // The cursor and the line number go back together; otherwise the same newlines would be
        // counted twice. Going back matters because the newline is what ends the record.
        p_ = at;
        line_ = line;
    }

    static bool NameChar(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '|' || c == '.';
    }

    // Reads "Name: values { children }". A newline ends the record unless it follows a comma or
    // lies inside braces, so an opening brace has to stand on the line where the name or the last
    // value ends.
    bool ReadRecord(FbxRecord& record, int depth, std::string& error)
    {
        if (depth > kFbxMaxDepth)
            return Fail(error, "records nested deeper than " + std::to_string(kFbxMaxDepth) + " levels");
        const char* name = p_;
        while (p_ < end_ && NameChar(*p_)) ++p_;
        if (p_ == name) return Fail(error, "expected a record name");
        record.name.assign(name, p_);
        SkipSpace(false);
        if (p_ >= end_ || *p_ != ':') return Fail(error, "expected ':' after '" + record.name + "'");
        ++p_;
        SkipSpace(false);
        // Embedded media are written "Content: ," and then base64 strings, one per line, with the
        // commas at either end of a line: the bytes are not needed, so they are read and dropped.
        const bool media = record.name == "Content";
        if (media && p_ < end_ && *p_ == ',') {
            ++p_;
            const char* at = p_;
            const int line = line_;
            SkipSpace(true);
            if (p_ >= end_ || *p_ != '"') { // no media at all
                // The comma stood alone, so the record ends at this line's newline. Without
                // stepping back, the next record's name would be read as a value of this one.
                p_ = at;
                line_ = line;
                SkipSpace(false);
            }
        }
        if (p_ < end_ && *p_ != '{' && *p_ != '\n') {
            for (;;) {
                FbxValue value;
                if (!ReadValue(value, error)) return false;
                // Media strings are still parsed, so a broken one is reported, but the record ends
                // up with no values.
                if (!media) record.values.push_back(std::move(value));
                SkipSpace(false);
                if (media) SkipToLeadingComma();
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    // After a comma the list may continue on the next line.
                    SkipSpace(true);
                    continue;
                }
                break;
            }
        }
        if (p_ < end_ && *p_ == '{') {
            ++p_;
            SkipSpace(true);
            for (;;) {
                if (p_ >= end_) return Fail(error, "end of file inside '" + record.name + "' (missing '}')");
                if (*p_ == '}') {
                    ++p_;
                    break;
                }
                FbxRecord child;
                if (!ReadRecord(child, depth + 1, error)) return false;
                record.children.push_back(std::move(child));
                SkipSpace(true);
            }
        }
        SkipSpace(false);
        // A '}' is left for the enclosing record to consume, which lets "A: { B: 1 }" stand on one
        // line.
        if (p_ < end_ && *p_ != '\n' && *p_ != '}')
            return Fail(error, "unexpected '" + std::string(1, *p_) + "' after record '" + record.name + "'");
        return true;
    }

    // Gathers the characters a number may contain, then has from_chars judge them; it must consume
    // the whole run. "1-2" is therefore refused, as are an empty run and an integer too big for
    // int64. A '.' or exponent makes the value 'D', so "1e3" is a real while "1000" is an integer.
    bool ReadNumber(FbxValue& value, std::string& error)
    {
        const char* start = p_;
        bool real = false;
        while (p_ < end_) {
            const char c = *p_;
            if ((c >= '0' && c <= '9') || c == '-' || c == '+')
                ++p_;
            else if (c == '.' || c == 'e' || c == 'E') {
                real = true;
                ++p_;
            } else
                break;
        }
        const char* first = start;
        // from_chars does not accept a leading plus sign.
        if (first < p_ && *first == '+') ++first;
        if (real) {
            double v = 0;
            auto [ptr, ec] = std::from_chars(first, p_, v);
            if (ec != std::errc() || ptr != p_) return Fail(error, "'" + std::string(start, p_) + "' is not a number");
            value.type = 'D';
            value.real = v;
        } else {
            std::int64_t v = 0;
            auto [ptr, ec] = std::from_chars(first, p_, v);
            if (ec != std::errc() || ptr != p_) return Fail(error, "'" + std::string(start, p_) + "' is not a number");
            value.type = 'L';
            value.integer = v;
        }
        return true;
    }

    bool ReadValue(FbxValue& value, std::string& error)
    {
        if (p_ >= end_) return Fail(error, "expected a value");
        const char c = *p_;
        if (c == '"') {
            const char* start = ++p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\n') ++p_;
            // A string must close on its own line. This keeps line_ correct and stops a missing
            // quote from swallowing the rest of the file.
            if (p_ >= end_ || *p_ != '"') return Fail(error, "string not closed on its line");
            value.type = 'S';
            value.text.assign(start, p_);
            ++p_;
            return true;
        }
        if (c == '*') return ReadArray(value, error);
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return ReadNumber(value, error);
        // Bare words become strings just like quoted ones, so a caller cannot tell T from "T".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            const char* start = p_;
            while (p_ < end_ && NameChar(*p_)) ++p_;
            value.type = 'S';
            value.text.assign(start, p_);
            return true;
        }
        return Fail(error, "unexpected '" + std::string(1, c) + "' where a value should be");
    }

    // "*N { a: v, v, ... }": numbers straight into the array, the one hot path of big files.
    bool ReadArray(FbxValue& value, std::string& error)
    {
        ++p_;
        FbxValue count;
        if (!ReadNumber(count, error)) return false;
        // A negative count must go here, because it is converted to unsigned below.
        if (count.type != 'L' || count.integer < 0) return Fail(error, "array count must be a whole number");
        SkipSpace(true);
        if (p_ >= end_ || *p_ != '{') return Fail(error, "expected '{' after the array count");
        ++p_;
        SkipSpace(true);
        // Elements are taken as integers until the first real appears, so an array whose numbers
        // are all written whole arrives as 'l' even if it means reals. Callers should go by the
        // type, not by the array's name.
        value.type = 'l';
        // Reserve no more than the text could hold, whatever the count says.
        const auto room = static_cast<std::uint64_t>(end_ - p_) / 2 + 1;
        value.integers.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count.integer, room)));
        if (p_ < end_ && *p_ != '}') {
            if (p_ + 1 >= end_ || p_[0] != 'a' || !(p_[1] == ':' || p_[1] == ' ' || p_[1] == '\t'))
                return Fail(error, "expected 'a:' inside an array");
            ++p_;
            SkipSpace(false);
            if (p_ >= end_ || *p_ != ':') return Fail(error, "expected 'a:' inside an array");
            ++p_;
            SkipSpace(false);
            while (p_ < end_ && *p_ != '}' && *p_ != '\n') {
                FbxValue item;
                if (!ReadNumber(item, error)) return false;
                // The first real converts what was read so far. For "1,2.5,3" the integers hold
                // {1}, which becomes {1.0}; then 2.5 is added, and 3 follows as 3.0 through
                // AsReal.
                if (item.type == 'D' && value.type == 'l') {
                    value.type = 'd';
                    value.reals.assign(value.integers.begin(), value.integers.end());
                    value.integers.clear();
                    value.integers.shrink_to_fit();
                }
                if (value.type == 'd')
                    value.reals.push_back(item.AsReal());
                else
                    value.integers.push_back(item.integer);
                SkipSpace(false);
                if (p_ < end_ && *p_ == ',') {
                    ++p_;
                    // A line break is allowed after a comma. A comma directly before '}' is
                    // accepted too, since the loop condition then ends the list.
                    SkipSpace(true);
                    continue;
                }
                break;
            }
            SkipSpace(true);
        }
        if (p_ >= end_ || *p_ != '}') return Fail(error, "array not closed with '}'");
        ++p_;
        // The count in the text is only a claim until now; it must equal what was actually read.
        if (static_cast<std::uint64_t>(count.integer) != value.ArraySize())
            return Fail(error, "array declares " + std::to_string(count.integer) + " values but holds " +
                                   std::to_string(value.ArraySize()));
        return true;
    }

    const char* p_;
    const char* end_;
    int line_ = 1;
};

} // namespace

std::uint64_t FbxBytesDecoded()
{
    return bytesDecoded.load(std::memory_order_relaxed);
}

bool DecodeFbxArray(const FbxValue& packed, FbxValue& out, std::string& error)
{
    // A value that is not packed is copied as it is, so callers need not ask first. This covers
    // ASCII arrays, which are never packed.
    if (!packed.IsPacked()) {
        out = packed;
        return true;
    }
    std::string why;
    if (!DecodeArrayBytes(packed.type, packed.packed, packed.packedBytes, packed.compressed, packed.length, out, why)) {
        error = "compressed array " + why;
        return false;
    }
    return true;
}

bool ParseFbxBinary(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error,
                    FbxArrays arrays)
{
    document = FbxDocument{};
    document.binary = true;
    // 27 bytes cover the magic and the version, so both reads below stay inside the buffer.
    if (size < 27 || std::memcmp(data, kFbxBinaryMagic.data(), kFbxBinaryMagic.size()) != 0) {
        error = "File is corrupted: binary FBX header cut short";
        return false;
    }
    std::memcpy(&document.version, data + 23, 4);
    if (document.version < kMinVersion || document.version > kMaxVersion) {
        error = VersionError(document.version);
        return false;
    }
    // From version 7500 on, the record header fields are 64 bits wide instead of 32.
    BinaryReader reader(data, size, document.version >= 7500, arrays);
    if (!reader.ReadRecords(document.root, error)) {
        // Drops the records read before the fault, so that callers never see half a tree. The
        // version and the binary flag stay set.
        document.root = FbxRecord{};
        return false;
    }
    return true;
}

bool ParseFbxAscii(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error)
{
    document = FbxDocument{};
    std::size_t skip = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) skip = 3; // UTF-8 byte order mark
    // Text holds no zero bytes, so one anywhere marks the input as some other binary format before
    // any parsing is tried.
    if (std::find(data, data + size, std::uint8_t{0}) != data + size) {
        error = "Unexpected file type: neither a binary FBX file nor text";
        return false;
    }
    AsciiReader reader(reinterpret_cast<const char*>(data + skip), size - skip);
    std::string why;
    if (!reader.ReadRecords(document.root, why)) {
        document.root = FbxRecord{};
        // Text that falls over on its first line was never FBX at all.
        if (reader.Line() <= 1)
            error = "Unexpected file type: not an FBX file (" + why + ")";
        else
            error = "File is corrupted: " + why;
        return false;
    }
    const FbxRecord* header = document.root.Find("FBXHeaderExtension");
    const FbxRecord* version = header ? header->Find("FBXVersion") : nullptr;
    // The version can be checked only after the whole text is parsed, because in ASCII it is an
    // ordinary record, FBXVersion inside FBXHeaderExtension.
    if (!version || version->values.empty() || !version->values[0].IsNumber()) {
        document.root = FbxRecord{};
        error = "Unexpected file type: not an FBX file (no FBXHeaderExtension with an FBXVersion)";
        return false;
    }
    const std::int64_t number = version->values[0].AsInteger();
    if (number < kMinVersion || number > kMaxVersion) {
        document.root = FbxRecord{};
        // The clamp keeps the message honest: -5 is reported as 0 rather than wrapping to
        // 4294967291.
        error = VersionError(static_cast<std::uint32_t>(std::clamp<std::int64_t>(number, 0, 0xFFFFFFFF)));
        return false;
    }
    document.version = static_cast<std::uint32_t>(number);
    return true;
}

bool ParseFbxDocument(const std::uint8_t* data, std::size_t size, FbxDocument& document, std::string& error,
                      FbxArrays arrays)
{
    // The size test comes first so that memcmp never reads past a short buffer. Input with the
    // magic but fewer than 27 bytes still goes to the binary parser, which reports a header cut
    // short.
    if (size >= kFbxBinaryMagic.size() && std::memcmp(data, kFbxBinaryMagic.data(), kFbxBinaryMagic.size()) == 0)
        return ParseFbxBinary(data, size, document, error, arrays);
    if (size == 0) {
        document = FbxDocument{};
        error = "Unexpected file type: the file is empty";
        return false;
    }
    return ParseFbxAscii(data, size, document, error);
}
