// Private-profile (INI) reading and the text-to-number conversions the configuration uses.
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {

// Reads settings from an INI file and converts their text to numbers. A lookup goes through Load,
// which stats the file and parses it again when path, existence, time or size differ from the
// cached copy; Find then searches the parsed sections, and the string reader copies the value into
// the caller's buffer. The integer reader builds on the string reader, while StrToIntExW and _wtof
// convert text given to them directly. The one cached file is shared state, so switching between
// two files parses on each switch.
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
    // -1 stands for a missing file, which keeps it apart from an empty one of size 0.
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

std::wstring DecodeFile(const std::string& bytes)
{
    // The bytes FF FE mark UTF-16 little-endian: FF FE 41 00 decodes to "A".
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring out;
        // Starts behind the mark and takes whole pairs; an odd last byte is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return out;
    }
    // The UTF-8 mark is cut off, or it would stick to the first line and hide a section header
    // there.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToWide(bytes.substr(3));
    return Utf8ToWide(bytes);
}

void Parse(IniFile& file, const std::wstring& text)
{
    file.sections.clear();
    IniSection* current = nullptr;
    std::size_t pos = 0;
    // A final line without a line break is still read; pos then becomes size + 1 and ends the
    // loop. "\r\n" yields an extra empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            const std::size_t close = line.find(L']');
            // close - 1 is a length, not a position: in "[ab]" the bracket is at 3, so 2
            // characters are taken. Without a bracket the rest of the line is the name.
            file.sections.push_back(
                IniSection{Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1)), {}});
            // Adding a section may move the vector's elements, so the pointer is taken anew after
            // each push_back.
            current = &file.sections.back();
            continue;
        }
        // Entries ahead of the first section header are dropped.
        if (!current) continue;
        // Splits at the first '=', so a value may contain more: "a=b=c" gives key "a" and value
        // "b=c".
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos) continue;
        std::wstring value = Trim(line.substr(eq + 1));
        // Removes one matching pair of quotes after trimming, so blanks inside them survive. The
        // length check keeps a lone quote from matching itself.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // Duplicate keys are all stored; Find returns the first.
        current->entries.push_back(IniEntry{Trim(line.substr(0, eq)), value});
    }
}

// The parsed file, read again only when it changed on disk.
const IniFile& Load(const wchar_t* fileName)
{
    static IniFile cache;
    const std::string path = WideToUtf8(fileName ? fileName : L"");
    struct stat st {};
    const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // Nanoseconds are included, so two saves within the same second can still be told apart.
    const long long mtime = exists ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : 0;
    const long long size = exists ? static_cast<long long>(st.st_size) : -1;
    if (cache.path == path && cache.exists == exists && cache.mtime == mtime && cache.size == size) return cache;
    // The new stamp replaces the old contents before reading, so a missing file leaves an empty
    // cache and lookups fall back to their defaults.
    cache = IniFile{path, exists, mtime, size, {}};
    if (exists) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Parse(cache, DecodeFile(bytes));
    }
    // The reference points into the cache, and a later Load may replace what it holds; callers
    // copy the value before loading again.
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
        // A second section of the same name is not consulted, even when the key is missing from
        // the first.
        return nullptr;
    }
    return nullptr;
}

int DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'z') return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
    // 99 is above any base used here, so the terminator and other non-digits end the digit loops.
    return 99;
}

} // namespace

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                               wchar_t* buffer, DWORD size, const wchar_t* fileName)
{
    if (!buffer || size == 0) return 0;
    const std::wstring* found = Find(Load(fileName), section, key);
    std::wstring value = found ? *found : Trim(defaultValue ? defaultValue : L"");
    // Leaves room for the terminator: a size of 30 keeps at most 29 characters, and the returned
    // length is that of the shortened text.
    if (value.size() > size - 1) value.resize(size - 1);
    std::wmemcpy(buffer, value.data(), value.size());
    buffer[value.size()] = L'\0';
    return static_cast<DWORD>(value.size());
}

UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* fileName)
{
    wchar_t buffer[30];
    // A missing key and an empty value both give the default; text without digits gives 0 instead.
    if (GetPrivateProfileStringW(section, key, L"", buffer, 30, fileName) == 0)
        return static_cast<UINT>(defaultValue);
    // Blanks, an optional sign, "0x"/"0o"/"0b" prefixes, then digits as far as they go.
    const wchar_t* p = buffer;
    while (*p && *p <= L' ') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = (*p++ == L'-');
    int base = 10;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) base = 16, p += 2;
    else if (p[0] == L'0' && (p[1] == L'o' || p[1] == L'O')) base = 8, p += 2;
    else if (p[0] == L'0' && (p[1] == L'b' || p[1] == L'B')) base = 2, p += 2;
    std::uint32_t value = 0;
    // "0x1F" has base 16 and digits 1 and 15: 1 * 16 + 15 = 31. "12ab" stops at 'a' and gives 12.
    for (; DigitValue(*p) < base; ++p) value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(DigitValue(*p));
    // Negating in unsigned arithmetic is well defined: "-5" gives 0xFFFFFFFB, the bits of -5.
    return negative ? 0u - value : value;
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
    // At least one digit is required, so "abc", "-" and, with the hex flag, "0x" fail and leave
    // the result at 0.
    if (DigitValue(*p) >= base) return FALSE;
    std::uint32_t value = 0;
    for (; DigitValue(*p) < base; ++p) value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(DigitValue(*p));
    *result = static_cast<int>(negative ? 0u - value : value);
    return TRUE;
}

double _wtof(const wchar_t* text)
{
    if (!text) return 0.0;
    // Takes the leading number and ignores what follows: "1.5x" gives 1.5, and text without a
    // number gives 0.0. The decimal separator follows the C locale.
    return std::wcstod(text, nullptr);
}
