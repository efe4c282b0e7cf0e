// How much memory a new texture or back buffer may take in a page. The page has no /proc/meminfo and
// no address-space limit; what bounds it is the wasm heap, which grows up to a known maximum. Every
// texture's pixels pass through that heap (its upload, the back buffer's copy for a snapshot), so
// the room is the largest block the heap's top can still give: the free end malloc holds below the
// break and what the heap can grow by above it.
#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>

#include "platform/linux/d3d11/d3d11_internal.h"

std::uint64_t MemoryRoom()
{
    const std::uint64_t limit = emscripten_get_heap_max();
    const std::uint64_t brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uint64_t top = static_cast<std::uint64_t>(mallinfo().keepcost); // dlmalloc: its free top
    const std::uint64_t used = brk > top ? brk - top : 0;
    return limit > used ? limit - used : 0;
}
