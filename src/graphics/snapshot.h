// The snapshot key: the frame about to be presented is copied and written as a PNG into
// Screenshots/ beside log.txt, named by the date and time, on a worker thread that owns only the
// copied pixels. The frame waits for the copy alone; the log line comes once the file is written.
#pragma once

#include <cstdint>
#include <ctime>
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
std::string SnapshotStemAt(std::time_t moment, std::string* why);
