// The room a page gives a new texture or back buffer: what the wasm heap can still grow into.
#include <emscripten/heap.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/linux/d3d11/d3d11_internal.h"

namespace {

// Takes `bytes` from the heap and touches its last byte, so that the block is really had.
bool CanHave(std::uint64_t bytes)
{
    void* block = std::malloc(static_cast<std::size_t>(bytes));
    if (block == nullptr) return false;
    static_cast<volatile char*>(block)[bytes - 1] = 1;
    std::free(block);
    return true;
}

TEST(MemoryRoom, IsWhatTheHeapCanStillGrowInto)
{
    const std::uint64_t limit = emscripten_get_heap_max();
    const std::uint64_t room = MemoryRoom();
    ASSERT_GT(room, std::uint64_t{64} << 20);
    EXPECT_LE(room,
              limit - reinterpret_cast<std::uintptr_t>(sbrk(0)) + static_cast<std::uint64_t>(mallinfo().fordblks));
    // A block of the room (less what the allocator keeps for itself) can be had, one beyond it not.
    EXPECT_TRUE(CanHave(room - (std::uint64_t{1} << 20))) << room;
    EXPECT_FALSE(CanHave(room + (std::uint64_t{1} << 20))) << room;
}

} // namespace
