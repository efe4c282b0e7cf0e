#include "graphics/snapshot.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <future>
#include <utility>

#include "diagnostics/log.h"
#include "graphics/device.h"
#include "input/devices.h"
#include "platform/images/png_file.h"
#include "platform/journal/journal.h"
#include "platform/system.h"

namespace {

constexpr const char* kSnapshotFolder = "Screenshots";
// Each pending save holds a whole frame: a slow disk must not pile them up without bound.
constexpr std::size_t kMaxPendingSnapshots = 4;

std::vector<std::future<SnapshotResult>> pendingSnapshots;

// Paths are ASCII here (folder and time stamp); each byte becomes one wide character.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

void LogResult(const SnapshotResult& result)
{
    WriteLog(result.logLine, result.saved ? 5 : 3, true);
}

} // namespace

std::string SnapshotStemAt(std::time_t moment, std::string* why)
{
    why->clear();
    std::tm local{};
    const bool shown = LocalTime(moment, &local);
    // Years of four digits keep every name the same length, so the names sort by time.
    if (shown && local.tm_year >= -1900 && local.tm_year <= 9999 - 1900) {
        char text[32] = {};
        std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
        return text;
    }
    *why = "the time " + std::to_string(static_cast<long long>(moment)) + " is no date the local time can show";
    // Offset so that negative moments sort before positive ones.
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::int64_t>(moment)) ^ (std::uint64_t{1} << 63);
    char text[32] = {};
    std::snprintf(text, sizeof text, "time_%020llu", static_cast<unsigned long long>(key));
    return text;
}

std::string SnapshotStem()
{
    // The recorded time in a replay: its snapshots take the recorded run's names.
    std::string why;
    const std::string stem = SnapshotStemAt(JournalWallTime(), &why);
    if (!why.empty()) WriteLog(L"Snapshot named " + Widen(stem) + L": " + Widen(why) + L"\n", 3, true);
    return stem;
}

SnapshotResult SaveSnapshot(const std::string& folder, const std::string& stem, const std::vector<std::uint8_t>& rgba,
                            std::uint32_t width, std::uint32_t height)
{
    SnapshotResult result;
    try {
        std::string path, error;
        const int fd = CreateNewFile(folder, stem, ".png", &path, &error);
        if (fd >= 0 && WritePng(fd, rgba.data(), width, height, false, &error)) {
            result.saved = true;
            result.logLine = L"Snapshot saved to " + Widen(path) + L"\n";
            return result;
        }
        // Half a file is worse than none: the failed one is removed.
        if (fd >= 0) std::remove(path.c_str());
        result.logLine = L"Could not save snapshot: " + Widen(error) + L"\n";
    } catch (const std::exception&) {
        result.logLine = L"Could not save snapshot: out of memory\n";
    }
    return result;
}

bool TakeSnapshot()
{
    CollectSnapshots(false);
    if (pendingSnapshots.size() >= kMaxPendingSnapshots) {
        WriteLog(L"Could not save snapshot: " + std::to_wstring(pendingSnapshots.size()) +
                     L" snapshots are still being written\n",
                 3, true);
        return false;
    }
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    if (!CopyBackBufferBottomUp(GraphicsContext.swapChain, &pixels, &width, &height)) {
        WriteLog(L"Could not save snapshot: the back buffer cannot be read\n", 3, true);
        return false;
    }
    try {
        pendingSnapshots.push_back(
            std::async(std::launch::async, [pixels = std::move(pixels), width, height, stem = SnapshotStem()] {
                return SaveSnapshot(kSnapshotFolder, stem, pixels, width, height);
            }));
    } catch (const std::exception&) {
        WriteLog(L"Could not save snapshot: no thread to write it\n", 3, true);
        return false;
    }
    return true;
}

void TakeSnapshotIfPressed()
{
    if (keyboard.kSnapshot.state == Pressed)
        TakeSnapshot();
    else
        CollectSnapshots(false);
}

void CollectSnapshots(bool waitAll)
{
    for (auto it = pendingSnapshots.begin(); it != pendingSnapshots.end();) {
        // When a save is done depends on the machine: a replay takes it up where the recording did.
        if (waitAll ||
            JournalFlag([&] { return it->wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
            LogResult(it->get());
            it = pendingSnapshots.erase(it);
        } else {
            ++it;
        }
    }
}
