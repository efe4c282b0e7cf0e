// Threads in a page without SharedArrayBuffer (the page needs no COOP/COEP headers, so it can be
// served from anywhere): a thread the program starts runs to its end at once, on the caller's
// thread, and is then joined or detached as usual. The one the game starts is the snapshot's PNG
// writer: its frame waits for the encoding (tens of milliseconds) instead of only for the copy.
// Emscripten's own pthread_create without threads fails, and std::async then waits forever.
#include <pthread.h>

#include <cerrno>
#include <cstdint>

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* argument)
{
    static std::uintptr_t next = 1;
    if (!thread || !start) return EINVAL;
    start(argument);
    *thread = reinterpret_cast<pthread_t>(next++);
    return 0;
}

int pthread_join(pthread_t, void** result)
{
    if (result) *result = nullptr;
    return 0;
}

int pthread_detach(pthread_t)
{
    return 0;
}
}
