// The calendar and local time of the platform, on both sides of January 2038, where a 32-bit time_t
// ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/system.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

TEST(LocalTime, ShowsMomentsOnBothSidesOf2038)
{
    const std::int64_t moments[] = {
        0,
        1798761600, // 2027-01-01
        2147483647, // 2038-01-19 03:14:07, the last second of a 32-bit time_t
        2147483648,
        4102444800,  // 2100-01-01
        32503593599, // 2999-12-31 23:59:59
    };
    for (const std::int64_t moment : moments) {
        SCOPED_TRACE(moment);
        std::tm local{};
        ASSERT_TRUE(LocalTime(moment, &local));
        const std::int64_t year = std::int64_t{local.tm_year} + 1900;
        const std::int64_t days = DaysFromCivil(year, local.tm_mon + 1, local.tm_mday);
        const std::int64_t shown = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        // The local time is the moment moved by its zone's offset, at most 14 hours either way.
        const std::int64_t offset = shown - moment;
        EXPECT_LE(std::llabs(offset), 14 * 3600) << year << "-" << local.tm_mon + 1 << "-" << local.tm_mday;
        EXPECT_EQ(local.tm_yday, days - DaysFromCivil(year, 1, 1));
        EXPECT_EQ(local.tm_wday, (days % 7 + 11) % 7); // 1970-01-01 was a Thursday
    }
}

TEST(LocalTime, BeyondWhatADateShowsIsRefused)
{
    std::tm local{};
    EXPECT_FALSE(LocalTime(std::int64_t{6917529027641081856}, &local));
    EXPECT_FALSE(LocalTime(-std::int64_t{6917529027641081856}, &local));
}

TEST(WallClockSeconds, IsTheCalendarTime)
{
    // Equal to std::time where it fits; a 32-bit time_t wraps, so they are compared modulo 2^32.
    const std::int64_t wall = WallClockSeconds();
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GT(wall, 1700000000);
    EXPECT_LE(std::abs(static_cast<std::int32_t>(static_cast<std::uint32_t>(wall) - static_cast<std::uint32_t>(now))),
              1);
}

} // namespace
