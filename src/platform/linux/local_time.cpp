// The calendar and local time on POSIX (time_t is 64 bits on the Linux the game is built for).
#include <ctime>

#include "platform/system.h"

std::int64_t WallClockSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool LocalTime(std::int64_t moment, std::tm* local)
{
    const std::time_t shown = static_cast<std::time_t>(moment);
    return static_cast<std::int64_t>(shown) == moment && ::localtime_r(&shown, local) != nullptr;
}
