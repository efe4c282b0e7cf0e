/*
 * Saves the back buffer as PNG files without holding up the frame for the writing. A key press
 * leads through TakeSnapshot to StartSnapshot, which checks the memory budget, copies the pixels
 * on the calling thread and hands them to an asynchronous save. The unfinished saves wait in
 * pendingSnapshots until CollectSnapshots takes their results and logs them, so the log lines for
 * finished saves come from the collecting thread and not from the worker. That list has no lock,
 * so it must be used from one thread only.
 */
#include "graphics/snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <future>
#include <utility>

#include "app/settings.h"
#include "diagnostics/log.h"
#include "graphics/device.h"
#include "input/devices.h"
#include "platform/images/png_file.h"
#include "platform/journal/journal.h"
#include "platform/system.h"
#include "platform/text/text_convert.h"

namespace {

constexpr const char* kSnapshotFolder = "Screenshots";
// Each pending save holds a whole frame: a slow disk must not pile them up without bound.
struct PendingSnapshot {
    std::future<SnapshotResult> result;
    std::size_t bytes = 0;
};
std::vector<PendingSnapshot> pendingSnapshots;

// Paths and reasons are UTF-8 (a user's folder may hold any character).
std::wstring Widen(const std::string& text)
{
    return Utf8ToWide(text);
}

// In Screenshots/ of the working folder; where that folder refuses the file (a read-only place,
// while nothing but a folder or nothing stands in its name) in Screenshots/ of the user's own
// folder, and the line says where and why.
SnapshotResult SaveSnapshotSomewhere(const std::string& stem, const std::vector<std::uint8_t>& rgba,
                                     std::uint32_t width, std::uint32_t height)
{
    SnapshotResult result = SaveSnapshot(kSnapshotFolder, stem, rgba, width, height);
    // Every later way out that does not end in a saved file returns this first result, so the log
    // names the original failure.
    if (result.saved) return result;
    std::error_code error;
    const auto type = std::filesystem::status(kSnapshotFolder, error).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::directory) return result;
    std::string why;
    const std::string user = UserStateFolder(&why);
    if (user.empty()) return result;
    std::filesystem::path folder = Utf8Path(user) / kSnapshotFolder;
    folder.make_preferred();
    SnapshotResult other = SaveSnapshot(PathUtf8(folder), stem, rgba, width, height);
    if (!other.saved) return result;
    std::wstring reason = result.logLine;
    const std::wstring prefix = L"Could not save snapshot: ";
    // The reason is cut down to its core so that it fits inside the other line: the prefix and the
    // newline go, and the text ends up in the brackets after the path that did work.
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    if (!reason.empty() && reason.back() == L'\n') reason.pop_back();
    // A saved result's line ends in a newline, which moves behind the added text.
    other.logLine.pop_back();
    other.logLine += L" (the working folder refused it: " + reason + L")\n";
    return other;
}

void LogResult(const SnapshotResult& result)
{
    WriteLog(result.logLine, result.saved ? 5 : 3, true);
}

} // namespace

std::string SnapshotStemAt(std::int64_t moment, std::string* why)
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
    const std::uint64_t key = static_cast<std::uint64_t>(moment) ^ (std::uint64_t{1} << 63);
    char text[32] = {};
    std::snprintf(text, sizeof text, "time_%020llu", static_cast<unsigned long long>(key));
    return text;
}

std::string SnapshotStem()
{
    // The recorded time in a replay: its snapshots take the recorded run's names.
    std::string why;
    std::string stem = SnapshotStemAt(JournalWallTime(), &why);
    if (!why.empty()) WriteLog(L"Snapshot named " + Widen(stem) + L": " + Widen(why) + L"\n", 3, true);
    return stem;
}

SnapshotResult SaveSnapshot(const std::string& folder, const std::string& stem, const std::vector<std::uint8_t>& rgba,
                            std::uint32_t width, std::uint32_t height)
{
    // Failures come back as a result with a log line, which lets the worker pass them on through
    // its future.
    SnapshotResult result;
    try {
        std::string path, error;
        const int fd = CreateNewFile(folder, stem, ".png", &path, &error);
        // A negative descriptor means no file was made; the write is then skipped and the error
        // text comes from CreateNewFile.
        if (fd >= 0 && WritePng(fd, rgba.data(), width, height, false, &error)) {
            result.saved = true;
            result.logLine = L"Snapshot saved to " + Widen(path) + L"\n";
            return result;
        }
        // Half a file is worse than none: the failed one is removed.
        if (fd >= 0) {
            // This error hides the string of the same name, so the message about the failed write
            // is still intact for the log line below.
            std::error_code error;
            std::filesystem::remove(Utf8Path(path), error);
        }
        result.logLine = L"Could not save snapshot: " + Widen(error) + L"\n";
    } catch (const std::exception&) {
        result.logLine = L"Could not save snapshot: out of memory\n";
    }
    return result;
}

std::size_t SnapshotBudget(std::size_t frameBytes)
{
    constexpr std::size_t kFloor = std::size_t{32} << 20;
    // At least two frames always fit. A 1920 x 1080 frame is 8294400 bytes, under half the floor,
    // so the budget is 33554432 and four such frames fit; a 3840 x 2160 frame is 33177600 bytes
    // and gets twice that.
    return frameBytes > kFloor / 2 ? 2 * frameBytes : kFloor;
}

std::size_t PendingSnapshotBytes()
{
    std::size_t bytes = 0;
    for (const PendingSnapshot& pending : pendingSnapshots) bytes += pending.bytes;
    return bytes;
}

bool StartSnapshot(std::size_t frameBytes, const SnapshotCopy& copy, const std::function<SnapshotSave()>& makeSave)
{
    // Finished saves are taken off the list first, so their memory no longer counts against the
    // new one.
    CollectSnapshots(false);
    const std::size_t pending = PendingSnapshotBytes();
    // Checked before the copy, so that a refused snapshot never allocates its pixels.
    if (pending + frameBytes > SnapshotBudget(frameBytes)) {
        WriteLog(L"Could not save snapshot: " + std::to_wstring(pendingSnapshots.size()) +
                     L" snapshots are still being written\n",
                 3, true);
        return false;
    }
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0, height = 0;
    try {
        if (!copy(pixels, width, height)) {
            WriteLog(L"Could not save snapshot: the back buffer cannot be read\n", 3, true);
            return false;
        }
    } catch (const std::bad_alloc&) {
        WriteLog(L"Could not save snapshot: out of memory\n", 3, true);
        return false;
    }
    // Read before the pixels are moved into the task, which leaves this vector without them.
    const std::size_t bytes = pixels.size();
    try {
        // Runs on the calling thread and only once the pixels are there, so a refused snapshot
        // asks for no name.
        SnapshotSave save = makeSave();
        pendingSnapshots.push_back(
            {std::async(std::launch::async,
                        [pixels = std::move(pixels), width, height, save = std::move(save)]() mutable {
                            return save(std::move(pixels), width, height);
                        }),
             bytes});
    } catch (const std::exception&) {
        WriteLog(L"Could not save snapshot: no thread to write it\n", 3, true);
        return false;
    }
    return true;
}

bool TakeSnapshot()
{
    // Negative settings count as 0, as they would otherwise turn into huge unsigned sizes. Four
    // bytes per pixel.
    const std::size_t frameBytes = static_cast<std::size_t>(std::max(Settings.ResolutionX, 0)) *
                                   static_cast<std::size_t>(std::max(Settings.ResolutionY, 0)) * 4;
    return StartSnapshot(
        frameBytes,
        [](std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height) {
            UINT w = 0, h = 0;
            const bool read = CopyBackBufferBottomUp(GraphicsContext.swapChain, &pixels, &w, &h);
            width = w;
            height = h;
            return read;
        },
        [] {
            // The name is fixed while this object is made, so it carries the time of the request
            // and not the time at which the worker gets to the file.
            return [stem = SnapshotStem()](const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                           std::uint32_t height) {
                return SaveSnapshotSomewhere(stem, pixels, width, height);
            };
        });
}

void TakeSnapshotIfPressed()
{
    // Both branches collect finished saves, as StartSnapshot does so itself; calling this once per
    // frame is enough to get them logged.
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
            JournalFlag([&] { return it->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })) {
            LogResult(it->result.get());
            // erase returns the element after the removed one, so the iterator moves on by itself
            // only in the other branch.
            it = pendingSnapshots.erase(it);
        } else {
            ++it;
        }
    }
}
