// libFuzzer target: any line through the developer console's command interpreter. The spawn
// callbacks registered here check what the interpreter hands the world instead of building bodies.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console_buffer.h"
#include "console/console_commands.h"
#include "platform/text/text_convert.h"
#include "platform/win32.h"
#include "world/spawn_registry.h"

namespace {

int quitRequests = 0;
std::uint32_t spawnedThisLine = 0;

bool CheckSpawn(const std::wstring& id, float x, float y, float z)
{
    // A position the physics world cannot hold, or an id that was not registered, must never get here.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) __builtin_trap();
    if (id != L"cube" && id != L"test") __builtin_trap();
    ++spawnedThisLine;
    return true;
}

} // namespace

// The quit command posts the quit message: counted here, there is no message queue.
void PostQuitMessage(int)
{
    ++quitRequests;
}

// The journal keeps a replay's window alive through the queue; there is no replay and no window here.
BOOL PeekMessageW(MSG*, HWND, UINT, UINT, UINT)
{
    return FALSE;
}

LRESULT DispatchMessageW(const MSG*)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = RegisterObjectType(L"cube", CheckSpawn) && RegisterObjectType(L"test", CheckSpawn);
    (void)registered;
    // Lines come from the text entry as wide text; both readings of the bytes reach the interpreter.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring raw;
    for (std::size_t i = 0; i + 3 < size; i += 4) {
        std::uint32_t c = 0;
        for (int b = 0; b < 4; ++b) c |= static_cast<std::uint32_t>(data[i + b]) << (8 * b);
        raw += static_cast<wchar_t>(c & 0x10FFFF);
    }
    for (const std::wstring& line : {Utf8ToWide(bytes), raw}) {
        spawnedThisLine = 0;
        const bool spawned = ExecuteCommand(line);
        // One command spawns at most 100 objects, and reports success only when it spawned.
        if (spawnedThisLine > 100 || spawned != (spawnedThisLine > 0)) __builtin_trap();
    }
    DevConsole.lines.clear();
    DevConsole.pendingLine.clear();
    return 0;
}
