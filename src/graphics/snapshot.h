// The snapshot key: the frame about to be presented is copied and written as a PNG into
// Screenshots/ beside log.txt, named by the date and time, on a worker thread that owns only the
// copied pixels. The frame waits for the copy alone; the log line comes once the file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// What a save produced: the log line to write and its level.
struct SnapshotResult {
    bool saved = false;
    std::wstring logLine;
};

// Called by EndFrame before Present: on a press of kSnapshot, copy the back buffer and start the save.
void TakeSnapshotIfPressed();
// Copies the back buffer now and starts its save; false (and a log line) when nothing was started.
bool TakeSnapshot();
// The pixels the pending saves may hold at once, copies of frames of frameBytes: two frames, and
// never less than 32 MB (nine frames at 1280x720). A press that would go over it is refused with a
// line ("Could not save snapshot: 2 snapshots are still being written"): the process never holds
// more, however fast the key is pressed or however slow the disk.
std::size_t SnapshotBudget(std::size_t frameBytes);
// What the pending saves hold now.
std::size_t PendingSnapshotBytes();
// The steps of TakeSnapshot: copy fills the pixels (false: nothing could be read); makeSave, called
// on this thread once the copy is made (it names the file), gives what runs on the worker. The
// budget is checked against frameBytes before anything is copied or named.
using SnapshotCopy =
    std::function<bool(std::vector<std::uint8_t>& pixels, std::uint32_t& width, std::uint32_t& height)>;
using SnapshotSave =
    std::function<SnapshotResult(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height)>;
bool StartSnapshot(std::size_t frameBytes, const SnapshotCopy& copy, const std::function<SnapshotSave()>& makeSave);
// Logs the saves that finished; with waitAll, waits for every one first (shutdown).
void CollectSnapshots(bool waitAll);

// The worker's whole job, callable on any thread: a new file <folder>/<stem>.png (or -2, -3...)
// holding the pixels (bottom row first), and the line to log. Never throws.
SnapshotResult SaveSnapshot(const std::string& folder, const std::string& stem, const std::vector<std::uint8_t>& rgba,
                            std::uint32_t width, std::uint32_t height);
// "2026-12-15_10-21-07": the local time, safe in file names and sorted by time.
std::string SnapshotStem();
// The stem of a moment. One that is no date of four-digit years (beyond what the local time can show)
// is named "time_" and the moment's seconds, 20 digits shifted to sort in order ("time_09223372036854775808"
// is 0), and *why says so (empty otherwise).
std::string SnapshotStemAt(std::int64_t moment, std::string* why);
