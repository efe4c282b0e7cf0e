/*
 * Creates new files under names nobody holds yet, and turns pixel rows into PNG files and back
 * with zlib. Writing starts with CreateNewFile, whose descriptor goes to WritePng; that call
 * filters each row, deflates it, wraps the output in chunks and closes the descriptor on success
 * and failure alike. ReadPng runs the other way: it checks the chunks, joins the compressed data,
 * inflates it, undoes the filters and widens the pixels to RGBA. Both directions share Predict, so
 * the filter arithmetic cannot drift apart between them. Failures come back as a false or -1
 * result with a text in *error.
 */
#include "platform/images/png_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <zlib.h>

#if defined(_WIN32)
#include "platform/text/text_convert.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The C runtime's descriptors on both platforms.
#if defined(_WIN32)
int MakeFolder(const std::string& path)
{
    return _wmkdir(Utf8ToWide(path).c_str());
}
int OpenNewFile(const std::string& path)
{
    // _O_BINARY matters: in text mode the runtime would put a carriage return before each newline
    // byte and ruin the PNG. _O_EXCL makes the open fail with EEXIST on a taken name, which
    // CreateNewFile relies on.
    return _wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const std::uint8_t* data, std::size_t size)
{
    // _write takes an unsigned count and returns an int, so one call is capped at 1 GiB to keep
    // the result positive. WriteAll comes back for the rest.
    return _write(fd, data, static_cast<unsigned>(size < 0x40000000u ? size : 0x40000000u));
}
int CloseFile(int fd)
{
    return _close(fd);
}
#else
int MakeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777);
}
int OpenNewFile(const std::string& path)
{
    // O_EXCL lets the system check and create in one step, so two processes choosing the same name
    // cannot both get it.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long WriteSome(int fd, const std::uint8_t* data, std::size_t size)
{
    return static_cast<long>(::write(fd, data, size));
}
int CloseFile(int fd)
{
    return ::close(fd);
}
#endif

std::string SystemError(int code)
{
    return std::strerror(code);
}

// A name that is taken: a file, or (Windows says "access denied" for it) a folder.
bool NameTaken(const std::string& path, int error)
{
    // The stat separates a folder holding the name from a refusal to create anything there: only
    // the first is worth trying another name for. It may change errno, so callers pass in the
    // error they saved.
    struct stat info {};
    return error == EEXIST || (error == EACCES && ::stat(path.c_str(), &info) == 0);
}

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    // Highest byte first, as PNG stores its numbers: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t GetBigEndian(const std::uint8_t* bytes)
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a first byte of
    // 128 or more would be shifted into the sign bit.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Picks whichever neighbour is closest to a + b - c. With a = 10, b = 20, c = 15 the estimate is
// 15, the distances are 5, 5 and 0, and c wins. Ties go to a, then b, then c; PNG fixes that
// order, and changing it would make files decode wrongly elsewhere.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// A filter type's prediction of a byte from the bytes left (a), above (b) and above-left (c) of it;
// -1 for a type PNG does not have.
int Predict(std::uint8_t type, int a, int b, int c)
{
    switch (type) {
    case 0:
        return 0;
    case 1:
        return a;
    case 2:
        return b;
    case 3:
        return (a + b) / 2;
    case 4:
        return Paeth(a, b, c);
    default:
        return -1;
    }
}

// A row gets the filter whose output has the smallest sum of magnitudes (the usual heuristic), so
// frames compress about as well as with libpng. out holds the filter type, then the filtered row.
void FilterRow(const std::uint8_t* row, const std::uint8_t* up, std::size_t pitch, std::vector<std::uint8_t>* candidate,
               std::vector<std::uint8_t>* out)
{
    // The distance to the same colour component of the pixel to the left, for the RGB rows
    // WritePng makes.
    constexpr std::size_t bpp = 3;
    unsigned long bestSum = ~0ul;
    // Type 0 beats the initial maximum, so out is filled whatever the row holds. Both vectors must
    // come in with pitch + 1 bytes, because they trade places whenever a better type is found.
    for (std::uint8_t type = 0; type <= 4; ++type) {
        unsigned long sum = 0;
        std::uint8_t* filtered = candidate->data() + 1;
        for (std::size_t i = 0; i < pitch; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            filtered[i] = static_cast<std::uint8_t>(row[i] - Predict(type, a, b, c));
            // The filtered byte counts as signed, so a small step down is as cheap as a small step
            // up: 250 stands for -6 and adds 6.
            sum += static_cast<unsigned long>(std::abs(static_cast<int>(static_cast<std::int8_t>(filtered[i]))));
        }
        if (sum < bestSum) {
            bestSum = sum;
            (*candidate)[0] = type;
            // Swapping keeps the best row without copying it; the loser's buffer is overwritten by
            // the next type.
            out->swap(*candidate);
        }
    }
}

// Expects height rows of one type byte plus pitch filtered bytes in data; the caller has checked
// that size. Rows must be restored from the top, and bytes from the left, since predictions use
// bytes already restored. False means a row named an unknown filter type.
bool Unfilter(std::vector<std::uint8_t>* data, std::size_t pitch, std::uint32_t height, std::size_t bpp,
              std::vector<std::uint8_t>* rows)
{
    rows->assign(pitch * height, 0);
    const std::vector<std::uint8_t> zero(pitch, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = data->data() + y * (pitch + 1);
        std::uint8_t* row = rows->data() + y * pitch;
        // The first row has nothing above it, and PNG has it predicted from zeros.
        const std::uint8_t* up = y ? row - pitch : zero.data();
        for (std::size_t i = 0; i < pitch; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            const int predictor = Predict(in[0], a, b, c);
            if (predictor < 0) return false;
            // The sum wraps modulo 256, undoing the encoder's subtraction: a stored 5 with a
            // prediction of 254 gives 259, kept as 3.
            row[i] = static_cast<std::uint8_t>(in[1 + i] + predictor);
        }
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size, std::string* error)
{
    std::size_t done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped. A
    // signal's interruption is retried, while a result of zero is an error, since retrying it
    // might never end.
    while (done < size) {
        const long written = WriteSome(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            *error = written < 0 ? SystemError(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// One chunk straight to the file.
bool WriteChunk(int fd, const char type[5], const std::uint8_t* data, std::size_t size, std::string* error)
{
    std::vector<std::uint8_t> head;
    PutBigEndian(&head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    // The checksum covers the four type letters and the data but not the length, hence the offset
    // of 4.
    uLong crc = crc32(0L, head.data() + 4, 4);
    // Skipped for an empty chunk such as IEND: zlib's crc32 answers a null pointer with its
    // starting value, which would lose the checksum of the type.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<std::uint8_t> tail;
    PutBigEndian(&tail, static_cast<std::uint32_t>(crc));
    return WriteAll(fd, head.data(), head.size(), error) && (size == 0 || WriteAll(fd, data, size, error)) &&
           WriteAll(fd, tail.data(), tail.size(), error);
}

} // namespace

int CreateNewFile(const std::string& folder, const std::string& stem, const std::string& extension, std::string* path,
                  std::string* error)
{
    // An existing folder is the normal case. A plain file of that name gets past this test too and
    // shows up when the open below fails.
    if (MakeFolder(folder) != 0 && errno != EEXIST) {
        *error = "cannot create folder '" + folder + "': " + SystemError(errno);
        return -1;
    }
    // A folder named in Windows' separators (a user's folder there) keeps them.
    const std::string separator = folder.find('\\') != std::string::npos ? "\\" : "/";
    // Bounded, so a folder full of one stamp's names ends in an error rather than a long loop.
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        std::string name = folder;
        name += separator;
        name += stem;
        // For stem "shot" and extension ".png" the names run shot.png, shot-2.png and so on to
        // shot-1000.png.
        if (attempt != 1) name += "-" + std::to_string(attempt);
        name += extension;
        const int fd = OpenNewFile(name);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        // Saved at once, because the stat inside NameTaken can overwrite errno before the message
        // is built.
        const int reason = errno;
        if (!NameTaken(name, reason)) {
            *error = "cannot create '" + name + "': " + SystemError(reason);
            return -1;
        }
    }
    *error = "every name for '" + folder + separator + stem + extension + "' up to -1000 is taken";
    return -1;
}

bool WritePng(int fd, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, bool topDown,
              std::string* error)
{
    // The width limit of 536870911 keeps a filtered row, three bytes a pixel plus one, within
    // zlib's 32-bit input count. The descriptor is closed here as well, so the caller never has
    // to.
    if (width == 0 || height == 0 || !rgba || width > 0x7FFFFFFFu / 4 || height > 0x7FFFFFFFu / 4) {
        CloseFile(fd);
        *error = "empty image";
        return false;
    }
    // Row by row into IDAT chunks of at most kChunk bytes: the encoder holds two rows and one chunk,
    // never a copy of the image (a 16384 x 16384 frame is a gigabyte).
    constexpr std::size_t kChunk = 1u << 20;
    const std::size_t pitch = static_cast<std::size_t>(width) * 3;
    bool ok = WriteAll(fd, kSignature.data(), kSignature.size(), error);
    if (ok) {
        std::vector<std::uint8_t> header;
        PutBigEndian(&header, width);
        PutBigEndian(&header, height);
        header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
        ok = WriteChunk(fd, "IHDR", header.data(), header.size(), error);
    }
    z_stream stream{};
    const bool started = ok && deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    if (ok && !started) {
        *error = "the PNG encoder failed";
        ok = false;
    }
    // up begins as zeros, the row above the first one. candidate and filtered have one extra byte
    // for the filter type.
    std::vector<std::uint8_t> row(pitch), up(pitch, 0), candidate(pitch + 1), filtered(pitch + 1), packed(kChunk);
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    for (std::uint32_t y = 0; ok && y < height; ++y) {
        // RGB from the top; the input's alpha byte is dropped.
        const std::uint8_t* source = rgba + static_cast<std::size_t>(topDown ? y : height - 1 - y) * width * 4;
        for (std::size_t x = 0; x < width; ++x) std::memcpy(row.data() + x * 3, source + x * 4, 3);
        FilterRow(row.data(), up.data(), pitch, &candidate, &filtered);
        // The row just filtered becomes up for the next pass; the old up is overwritten by the
        // next copy.
        row.swap(up);
        stream.next_in = filtered.data();
        stream.avail_in = static_cast<uInt>(filtered.size());
        // Z_FINISH on the last row makes deflate drain what it holds back and add its trailer.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                *error = "the PNG encoder failed";
                ok = false;
                break;
            }
            const bool full = stream.avail_out == 0;
            // A chunk goes out only when the buffer is full or the stream has ended, so rows do
            // not line up with chunks.
            if (full || result == Z_STREAM_END) {
                ok = WriteChunk(fd, "IDAT", packed.data(), packed.size() - stream.avail_out, error);
                stream.next_out = packed.data();
                stream.avail_out = static_cast<uInt>(packed.size());
            }
            // A full buffer means deflate may have more output waiting, so it is called again even
            // with no input left. On the last row only the end of the stream or an error stops the
            // loop.
            if (!ok || result == Z_STREAM_END || (!full && stream.avail_in == 0 && flush == Z_NO_FLUSH)) break;
        }
    }
    if (started) deflateEnd(&stream);
    if (ok) ok = WriteChunk(fd, "IEND", nullptr, 0, error);
    // The close comes first in the condition so that it happens after a failure too. Its own error
    // is reported only if nothing failed earlier, which keeps the first reason.
    if (CloseFile(fd) != 0 && ok) {
        *error = SystemError(errno);
        ok = false;
    }
    return ok;
}

bool ReadPng(const std::string& path, std::uint32_t* width, std::uint32_t* height, std::vector<std::uint8_t>* rgba,
             std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open '" + path + "': " + SystemError(errno);
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
        *error = "not a PNG file";
        return false;
    }
    std::uint32_t w = 0, h = 0;
    int colourType = -1;
    std::vector<std::uint8_t> packed;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // A chunk takes at least 12 bytes: length, type and CRC. at never passes the end of the
        // file, so the subtraction cannot wrap, and a file that runs out before IEND is refused
        // here.
        if (bytes.size() - at < 12) {
            *error = "truncated PNG file";
            return false;
        }
        const std::uint32_t size = GetBigEndian(&bytes[at]);
        if (size > bytes.size() - at - 12) {
            *error = "truncated PNG file";
            return false;
        }
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        if (crc32(0L, type, size + 4) != GetBigEndian(data + size)) {
            *error = "PNG chunk with a wrong CRC";
            return false;
        }
        // Chunk types other than these three are skipped once their CRC has matched. An IHDR of
        // another length is passed over as well, leaving colourType at -1 for the header check
        // below.
        if (std::memcmp(type, "IHDR", 4) == 0 && size == 13) {
            w = GetBigEndian(data);
            h = GetBigEndian(data + 4);
            // 8-bit grey, RGB, grey with alpha or RGBA, not interlaced: what this reader takes.
            if (data[8] != 8 || (data[9] != 0 && data[9] != 2 && data[9] != 4 && data[9] != 6) || data[12] != 0) {
                *error = "unsupported PNG format";
                return false;
            }
            colourType = data[9];
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The compressed stream may be split anywhere between IDAT chunks, so the pieces are
            // joined before inflating.
            packed.insert(packed.end(), data, data + size);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + static_cast<std::size_t>(size);
    }
    // Dividing avoids overflow in w * h and caps the image at 67108864 pixels: 8192 x 8192 just
    // passes. This comes before the sizes from the header are used to allocate memory.
    if (colourType < 0 || w == 0 || h == 0 || w > 0x4000000u / h) {
        *error = "bad PNG header";
        return false;
    }
    const std::size_t channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    const std::size_t pitch = w * channels;
    uLongf expected = static_cast<uLongf>((pitch + 1) * h);
    std::vector<std::uint8_t> filtered(expected);
    uLongf got = expected;
    // Data that inflates to more than expected makes uncompress fail, and data that falls short is
    // caught by got, so Unfilter gets exactly its rows.
    if (uncompress(filtered.data(), &got, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        got != expected) {
        *error = "corrupt PNG image data";
        return false;
    }
    std::vector<std::uint8_t> rows;
    if (!Unfilter(&filtered, pitch, h, channels, &rows)) {
        *error = "corrupt PNG image data";
        return false;
    }
    rgba->resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
        const std::uint8_t* p = rows.data() + i * channels;
        std::uint8_t* q = rgba->data() + i * 4;
        // Grey fills all three colours from one byte. Alpha comes from the file where it has one
        // and is otherwise opaque.
        const bool grey = channels <= 2;
        q[0] = p[0];
        q[1] = grey ? p[0] : p[1];
        q[2] = grey ? p[0] : p[2];
        q[3] = channels == 2 ? p[1] : channels == 4 ? p[3] : 0xFF;
    }
    *width = w;
    *height = h;
    return true;
}
