// Frame times of a journal replayed with --fast: the same input, the same world and the same work every
// run, so two builds (or two machines) compare on equal terms. Prints the frame count, the replay's
// "journal:" line, and the frame times (mean, median, 95th and 99th percentile, longest) in milliseconds,
// from the start of a frame's message drain to the end of its Present.
//
// Run from a folder holding Shaders/ and Models/ (the project folder), with a display:
//   bench_replay JOURNAL
// Record a journal with `korvel --record FILE`; the replay uses the settings it holds.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/journal/journal.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_replay JOURNAL\n");
        return 2;
    }
    const int code = RunKorvel({"--replay", argv[1], "--fast"});
    std::vector<double> times = JournalFrameMicroseconds();
    if (code != 0 || times.empty()) {
        std::fprintf(stderr, "bench_replay: the replay ended with code %d after %zu frames\n", code, times.size());
        return code != 0 ? code : 1;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(share * static_cast<double>(times.size())))];
    };
    const double total = std::accumulate(times.begin(), times.end(), 0.0);
    std::printf("bench_replay: %zu frames in %.3f s (%.1f frames per second)\n", times.size(), total / 1e6,
                static_cast<double>(times.size()) / (total / 1e6));
    std::printf("frame ms: mean %.3f  median %.3f  p95 %.3f  p99 %.3f  max %.3f\n",
                total / static_cast<double>(times.size()) / 1000.0, at(0.5) / 1000.0, at(0.95) / 1000.0,
                at(0.99) / 1000.0, times.back() / 1000.0);
    return 0;
}
