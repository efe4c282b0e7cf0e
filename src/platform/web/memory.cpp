// sysinfo in a page: its memory is the wasm heap, which grows up to a limit. "Total" is that limit and
// "free" what the heap may still grow by plus what it holds unused; there is no swap.
#include <emscripten/heap.h>
#include <sys/sysinfo.h>

#include <cstring>

extern "C" int sysinfo(struct sysinfo* info)
{
    if (!info) return -1;
    std::memset(info, 0, sizeof *info);
    const std::size_t limit = emscripten_get_heap_max();
    const std::size_t size = emscripten_get_heap_size();
    info->totalram = limit;
    info->freeram = limit > size ? limit - size : 0;
    info->mem_unit = 1;
    info->procs = 1;
    return 0;
}
