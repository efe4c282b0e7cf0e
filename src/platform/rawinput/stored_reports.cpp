#include "platform/rawinput/stored_reports.h"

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
    if (sequence < firstSequence_ || sequence - firstSequence_ >= reports_.size()) return nullptr;
    return &reports_[sequence - firstSequence_];
}

void StoredReports::Clear()
{
    reports_.clear();
    firstSequence_ = 1;
}
