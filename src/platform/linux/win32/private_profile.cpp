// Private-profile (INI) reading and the text-to-number conversions the configuration uses.
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system.h"
#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {

struct IniEntry {
    std::wstring key;
    std::wstring value;
};

struct IniSection {
    std::wstring name;
    std::vector<IniEntry> entries;
};

struct IniFile {
    std::string path;
    bool exists = false;
    long long mtime = 0;
    long long size = -1;
    std::vector<IniSection> sections;
};

std::wstring Trim(const std::wstring& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == L' ' || s[b] == L'\t')) ++b;
    while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t')) --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    return true;
}

// UTF-16 little-endian with its mark, UTF-8 (with or without its mark, stray bytes as Latin-1).
// UTF-16 big-endian reads as empty: every key its default.
std::wstring DecodeFile(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring out;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    }
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return L"";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToWide(bytes.substr(3));
    return Utf8ToWide(bytes);
}

// The bounds of text[begin, end) without surrounding blanks.
void TrimBounds(const std::wstring& text, std::size_t& begin, std::size_t& end)
{
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t')) ++begin;
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t')) --end;
}

// Copies only the names and values kept, never a whole line: a huge line costs its value once.
void Parse(IniFile& file, const std::wstring& text)
{
    file.sections.clear();
    IniSection* current = nullptr;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::size_t b = pos, e = end;
        pos = end + 1;
        TrimBounds(text, b, e);
        if (b == e || text[b] == L';') continue;
        if (text[b] == L'[') {
            const std::size_t close = text.find(L']', b);
            std::size_t nb = b + 1, ne = close == std::wstring::npos || close >= e ? e : close;
            TrimBounds(text, nb, ne);
            file.sections.push_back(IniSection{text.substr(nb, ne - nb), {}});
            current = &file.sections.back();
            continue;
        }
        if (!current) continue;
        const std::size_t eq = text.find(L'=', b);
        if (eq == std::wstring::npos || eq >= e) continue;
        std::size_t kb = b, ke = eq, vb = eq + 1, ve = e;
        TrimBounds(text, kb, ke);
        TrimBounds(text, vb, ve);
        if (ve - vb >= 2 && (text[vb] == L'"' || text[vb] == L'\'') && text[ve - 1] == text[vb]) ++vb, --ve;
        current->entries.push_back(IniEntry{text.substr(kb, ke - kb), text.substr(vb, ve - vb)});
    }
}

IniFile cache;

// The whole of a regular file; never waits (a FIFO or device put in its place is no file to read).
bool ReadRegularFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

// The parsed file, read again only when it changed on disk.
const IniFile& Load(const wchar_t* fileName)
{
    const std::string path = WideToUtf8(fileName ? fileName : L"");
    struct stat st {};
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const long long mtime = exists ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : 0;
    const long long size = exists ? static_cast<long long>(st.st_size) : -1;
    if (cache.path == path && cache.exists == exists && cache.mtime == mtime && cache.size == size) return cache;
    cache = IniFile{path, exists, mtime, size, {}};
    std::string bytes;
    if (exists && ReadRegularFile(path, bytes)) {
        std::wstring text = DecodeFile(bytes);
        std::string().swap(bytes);
        Parse(cache, text);
    }
    return cache;
}

const std::wstring* Find(const IniFile& file, const wchar_t* section, const wchar_t* key)
{
    if (!section || !key) return nullptr;
    for (const IniSection& s : file.sections) {
        if (!EqualNoCase(s.name, section)) continue;
        // Only the first section of that name is searched.
        for (const IniEntry& e : s.entries)
            if (EqualNoCase(e.key, key)) return &e.value;
        return nullptr;
    }
    return nullptr;
}

int DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'z') return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
    return 99;
}

} // namespace

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                               DWORD size, const wchar_t* fileName)
{
    if (!buffer || size == 0) return 0;
    const std::wstring* found = Find(Load(fileName), section, key);
    std::wstring value = found ? *found : Trim(defaultValue ? defaultValue : L"");
    if (value.size() > size - 1) value.resize(size - 1);
    std::wmemcpy(buffer, value.data(), value.size());
    buffer[value.size()] = L'\0';
    return static_cast<DWORD>(value.size());
}

namespace {

// Digits of the given base as far as they go, saturated at `limit`: a number longer than 32 bits
// hold stays out of range instead of wrapping to a small one (12800000000 is no 0).
std::uint32_t ReadDigits(const wchar_t*& p, int base, std::uint64_t limit)
{
    std::uint64_t value = 0;
    for (; DigitValue(*p) < base; ++p) {
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(*p));
        if (value > limit) value = limit + 1;
    }
    return static_cast<std::uint32_t>(value > limit ? limit : value);
}

// Decimal values keep to the signed 32-bit range; hexadecimal, octal and binary ones (bit masks,
// key codes) to 32 bits.
std::uint32_t SignedValue(const wchar_t*& p, bool negative, int base)
{
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint64_t kMaxNegative = kMaxPositive + 1;
    if (base != 10) {
        const std::uint32_t value = ReadDigits(p, base, std::numeric_limits<std::uint32_t>::max());
        return negative ? 0u - value : value;
    }
    const std::uint32_t value = ReadDigits(p, base, negative ? kMaxNegative : kMaxPositive);
    return negative ? 0u - value : value;
}

} // namespace

UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName)
{
    wchar_t buffer[30];
    if (GetPrivateProfileStringW(section, key, L"", buffer, 30, fileName) == 0) return static_cast<UINT>(defaultValue);
    // Blanks, an optional sign, "0x"/"0o"/"0b" prefixes, then digits as far as they go.
    const wchar_t* p = buffer;
    while (*p && *p <= L' ') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = (*p++ == L'-');
    int base = 10;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X'))
        base = 16, p += 2;
    else if (p[0] == L'0' && (p[1] == L'o' || p[1] == L'O'))
        base = 8, p += 2;
    else if (p[0] == L'0' && (p[1] == L'b' || p[1] == L'B'))
        base = 2, p += 2;
    return SignedValue(p, negative, base);
}

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                const wchar_t* fileName)
{
    if (section || key || value) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (cache.path == WideToUtf8(fileName ? fileName : L"")) {
        cache = IniFile{};
        // The parsed copy of a huge file lies in many small blocks: give the pages back.
        ::malloc_trim(0);
    }
    return TRUE;
}

BOOL StrToIntExW(const wchar_t* text, DWORD flags, int* result)
{
    if (!result) return FALSE;
    *result = 0;
    if (!text) return FALSE;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\r') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = (*p++ == L'-');
    int base = 10;
    if ((flags & STIF_SUPPORT_HEX) && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) base = 16, p += 2;
    if (DigitValue(*p) >= base) return FALSE;
    *result = static_cast<int>(SignedValue(p, negative, base));
    return TRUE;
}

double _wtof(const wchar_t* text) // NOLINT(bugprone-reserved-identifier): as declared
{
    if (!text) return 0.0;
    return std::wcstod(text, nullptr);
}

bool ProfileReadsUtf16BigEndian()
{
    return false;
}
