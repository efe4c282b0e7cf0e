// The calendar and local time in a page, from JavaScript's Date, whose milliseconds reach the year
// 275760. This toolchain's time_t is 32 bits: its time and localtime_r end in January 2038 (time
// wraps to 1901), so the page reads neither.
#include <emscripten.h>

#include <ctime>

#include "platform/system.h"

namespace {

// The bodies are JavaScript.
// clang-format off
EM_JS(double, DateNowSeconds, (), {
    return Math.floor(Date.now() / 1000);
});

// Fills fields[0..9] with the moment's local second, minute, hour, day of the month, month, year
// less 1900, day of the week, day of the year, summer time (0 or 1) and offset east of UTC in
// seconds. 0 when the moment is beyond Date's range.
EM_JS(int, DateLocalFields, (double seconds, int* fields), {
    const date = new Date(seconds * 1000);
    if (isNaN(date.getTime())) return 0;
    const year = date.getFullYear();
    // Days since 1970 of a local date (setUTCFullYear: Date.UTC reads years 0 to 99 as 1900s).
    const day = (y, m, d) => { const u = new Date(0); u.setUTCFullYear(y, m, d); return u.getTime() / 86400000; };
    const offsetOn = m => { const t = new Date(date.getTime()); t.setFullYear(year, m, 1); return t.getTimezoneOffset(); };
    const winter = offsetOn(0), summer = offsetOn(6), offset = date.getTimezoneOffset();
    const values = [date.getSeconds(), date.getMinutes(), date.getHours(), date.getDate(), date.getMonth(),
                    year - 1900, date.getDay(), day(year, date.getMonth(), date.getDate()) - day(year, 0, 1),
                    winter !== summer && offset === Math.min(winter, summer) ? 1 : 0, -offset * 60];
    HEAP32.set(values, fields >> 2);
    return 1;
});
// clang-format on

} // namespace

std::int64_t WallClockSeconds()
{
    return static_cast<std::int64_t>(DateNowSeconds());
}

bool LocalTime(std::int64_t moment, std::tm* local)
{
    int fields[10] = {};
    if (DateLocalFields(static_cast<double>(moment), fields) == 0) return false;
    *local = std::tm{};
    local->tm_sec = fields[0];
    local->tm_min = fields[1];
    local->tm_hour = fields[2];
    local->tm_mday = fields[3];
    local->tm_mon = fields[4];
    local->tm_year = fields[5];
    local->tm_wday = fields[6];
    local->tm_yday = fields[7];
    local->tm_isdst = fields[8];
    local->tm_gmtoff = fields[9];
    return true;
}
