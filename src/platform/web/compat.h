// What the browser build's C++ library (emscripten 3.1.6's libc++) lacks of C++20 and glibc, and the
// system uses: std::bit_cast, std::from_chars and std::to_chars for floating point, malloc_trim.
// Included before every source of the browser build (-include); nothing here on other platforms.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

extern "C" int malloc_trim(std::size_t pad);

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

namespace korvel_compat {

// strtod on a terminated copy of [first, last), with from_chars' rules: no leading space or '+',
// no hexadecimal in the general format.
template <class T> from_chars_result FromChars(const char* first, const char* last, T& value)
{
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(*p == '.' || (*p >= '0' && *p <= '9') || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, errc::invalid_argument};
    std::size_t length = static_cast<std::size_t>(last - first);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) length = static_cast<std::size_t>(p + 1 - first);
    char small[128];
    std::string large;
    char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = 0;
    } else {
        large.assign(first, length);
        text = large.data();
    }
    char* end = nullptr;
    errno = 0;
    const auto parsed = std::is_same_v<T, float> ? std::strtof(text, &end) : std::strtod(text, &end);
    if (end == text) return {first, errc::invalid_argument};
    const char* stop = first + (end - text);
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = static_cast<T>(parsed);
    return {stop, errc{}};
}

// The shortest text that reads back as the same value.
template <class T> to_chars_result ToChars(char* first, char* last, T value)
{
    char text[64];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (static_cast<T>(std::strtod(text, nullptr)) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(n));
    return {first + n, errc{}};
}

} // namespace korvel_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value)
{
    return korvel_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value)
{
    return korvel_compat::FromChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value)
{
    return korvel_compat::ToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value)
{
    return korvel_compat::ToChars(first, last, value);
}

} // namespace std
#endif
