// How much memory a new texture or back buffer may take. Linux promises memory it does not have
// (overcommit): a gigabyte back buffer on a machine without it is "made", and the process is killed
// when the first clear touches it. So the layer asks first, and fails the call as GL would.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/linux/d3d11/d3d11_internal.h"

std::optional<std::uint64_t> AvailableMemory(std::string_view meminfo)
{
    constexpr std::string_view kKey = "MemAvailable:";
    for (std::size_t at = 0; at < meminfo.size();) {
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, kKey.size()) != kKey) continue;
        std::uint64_t kib = 0;
        bool digits = false;
        for (const char c : line.substr(kKey.size())) {
            if (c >= '0' && c <= '9') {
                if (kib > (~std::uint64_t{0} >> 10) / 10) return std::nullopt;
                kib = kib * 10 + static_cast<std::uint64_t>(c - '0');
                digits = true;
            } else if (digits) {
                break;
            }
        }
        if (!digits) return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

std::uint64_t MemoryRoom()
{
    std::uint64_t room = ~std::uint64_t{0};
    std::ifstream meminfo("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(meminfo)), std::istreambuf_iterator<char>());
    if (const auto available = AvailableMemory(text)) room = *available;
    // Under an address-space limit (ulimit -v) what is left below it.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const std::uint64_t used =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        const std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        room = std::min(room, left);
    }
    return room;
}
