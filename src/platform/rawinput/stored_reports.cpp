/*
 * Answers raw input reads from a bounded queue of copied reports. Store puts a report in and gives
 * a handle made of the tag and a running sequence number, Find turns that handle back into a place
 * in the queue, and Read copies the found report out under GetRawInputData's rules. Find's pointer
 * lasts only until its report is dropped or cleared.
 */
#include "platform/rawinput/stored_reports.h"

#include <cstring>

HRAWINPUT StoredReports::Store(const RAWINPUT& report)
{
    RAWINPUT stored = report;
    stored.header.hDevice = nullptr;
    switch (report.header.dwType) {
    case RIM_TYPEMOUSE:
        stored.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE);
        break;
    case RIM_TYPEKEYBOARD:
        stored.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD);
        break;
    default:
        stored.header.dwSize = sizeof(RAWINPUTHEADER) + sizeof(RAWHID);
        break;
    }
    if (reports_.size() == kKept) {
        reports_.pop_front();
        // Moves with the dropped front, so that a sequence number minus firstSequence_ stays the
        // place in the deque: with 5 at the front, 7 is at place 2.
        ++firstSequence_;
    }
    reports_.push_back(stored);
    return reinterpret_cast<HRAWINPUT>(tag_ | (firstSequence_ + reports_.size() - 1));
}

const RAWINPUT* StoredReports::Find(HRAWINPUT handle) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & ~sequenceBits_) != tag_) return nullptr;
    const std::uintptr_t sequence = value & sequenceBits_;
    // The lower bound is tested first because the unsigned subtraction would wrap for a dropped
    // report's number.
    if (sequence < firstSequence_ || sequence - firstSequence_ >= reports_.size()) return nullptr;
    return &reports_[sequence - firstSequence_];
}

void StoredReports::Clear()
{
    reports_.clear();
    firstSequence_ = 1;
}

UINT StoredReports::Read(const RAWINPUT* report, UINT command, void* data, UINT* size, UINT headerSize)
{
    constexpr UINT kFailed = static_cast<UINT>(-1);
    if (size == nullptr || headerSize != sizeof(RAWINPUTHEADER) || (command != RID_INPUT && command != RID_HEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kFailed;
    }
    if (report == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return kFailed;
    }
    const UINT needed = command == RID_INPUT ? report->header.dwSize : sizeof(RAWINPUTHEADER);
    if (data == nullptr) {
        *size = needed;
        return 0;
    }
    if (*size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return kFailed;
    }
    std::memcpy(data, report, needed);
    return needed;
}
