// Raw input reports handed to the layer (by the journal's replay or a test) rather than read from a
// device: kept by sequence number, so that the handle a WM_INPUT carries reads its report back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/rawinput.h"

class StoredReports {
  public:
    // tag: high bits every handle carries, so that a platform's own handles (small values) are never
    // taken for a stored one; 0 where the layer has no handles of its own.
    explicit StoredReports(std::uintptr_t tag) : tag_(tag), sequenceBits_(tag ? (tag & (~tag + 1)) - 1 : ~tag) {}

    // Keeps a copy (device handle cleared, size set by its kind) and gives its handle. The oldest is
    // dropped past kKept, so a flood of events that nobody reads cannot grow memory without bound.
    HRAWINPUT Store(const RAWINPUT& report);
    // The report of a handle Store gave, while it is kept; nullptr for any other handle.
    const RAWINPUT* Find(HRAWINPUT handle) const;
    void Clear();
    // GetRawInputData on a kept report: its header (RID_HEADER) or all of it (RID_INPUT), the size
    // asked for when data is null, and the failures with their last error. A null report is an
    // invalid handle, once the arguments are sound.
    static UINT Read(const RAWINPUT* report, UINT command, void* data, UINT* size, UINT headerSize);

    static constexpr std::size_t kKept = 65536;

  private:
    std::uintptr_t tag_;
    std::uintptr_t sequenceBits_; // the bits below the tag's lowest: the sequence number's
    std::deque<RAWINPUT> reports_;
    std::uintptr_t firstSequence_ = 1;
};
