/*
 * Interprets one line typed into the developer console: the line is split into words, the first
 * selects the command, and replies go back into the console's buffer. Spawning takes the longest
 * path, checking its words from left to right; the first bad one is answered and ends the command
 * before anything is spawned.
 */
#include "console/console_commands.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <vector>

#include "console/console_buffer.h"
#include "platform/win32.h"
#include "world/player.h"
#include "world/spawn_registry.h"
#include "platform/journal/journal.h"

namespace {

// One command may not spawn more than this: two billion cubes would freeze the game long before
// memory ran out.
constexpr long kMaxSpawnQuantity = 100;

// Eats the line from the front, one word per round. Only the space separates, so a tab stays part
// of its word. In "spawn  cube 3" the second space is found at position 0 and adds no empty word,
// which gives "spawn", "cube", "3".
std::vector<std::wstring> SplitWords(std::wstring line)
{
    const std::size_t first = line.find_first_not_of(L' ');
    // In a line of blanks only, nothing is found and the whole line is erased, so the result has
    // no words.
    line.erase(0, first == std::wstring::npos ? line.size() : first);
    std::vector<std::wstring> words;
    std::size_t blank;
    while ((blank = line.find(L' ')) != std::wstring::npos) {
        if (blank > 0) {
            words.push_back(line.substr(0, blank));
        }
        line.erase(0, blank + 1);
    }
    if (!line.empty()) {
        words.push_back(line);
    }
    return words;
}

// Replies go to the console buffer alone; unlike WriteLog, this writes nothing to the log file.
void Answer(LogLevel level, const std::wstring& text)
{
    AddConsoleText(level, text);
}

// The two failures are kept apart because each gets its own answer in Spawn.
enum class Quantity { Valid, NoDigits, OutOfRange };

// Read as stoi reads: leading white space, a sign, digits as far as they go, the rest ignored.
Quantity ReadQuantity(const std::wstring& word, long* value)
{
    const wchar_t* begin = word.c_str();
    wchar_t* end = nullptr;
    // wcstol sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    if (end == begin) {
        return Quantity::NoDigits;
    }
    // Where long has 64 bits, 3000000000 parses without ERANGE and only the comparison refuses it;
    // where it has 32 bits, ERANGE does. On either failure *value keeps what the caller put there.
    if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        return Quantity::OutOfRange;
    }
    *value = parsed;
    return Quantity::Valid;
}

// A whole word read as a number; false when characters are left after it.
bool ReadCoordinate(const std::wstring& word, float* value)
{
    const wchar_t* begin = word.c_str();
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(begin, &end);
    // "12abc" stops at the "a" and is refused. "inf" and "nan" are whole numbers to wcstod and
    // pass here; Spawn refuses them afterwards.
    if (end == begin || *end != L'\0') {
        return false;
    }
    *value = static_cast<float>(parsed);
    return true;
}

std::wstring FormatPosition(float x, float y, float z)
{
    // Room enough for any three finite floats: the longest takes a sign, 39 digits, the point and
    // six decimals, 47 characters, so three with their blanks need 143.
    wchar_t buffer[256];
    std::swprintf(buffer, sizeof buffer / sizeof buffer[0], L"%f %f %f", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(z));
    return buffer;
}

// The form is "spawn id [quantity [X Y Z]]", so n, which counts the command word too, is 2, 3 or
// at least 6 in a complete command. Words after the sixth are ignored.
bool Spawn(const std::vector<std::wstring>& words)
{
    const std::size_t n = words.size();
    if (n == 1) {
        Answer(3, L"Missing object ID after command 'spawn'\n");
        return false;
    }
    const std::wstring& id = words[1];
    if (id == L"none" || id == L"nothing") {
        Answer(3, L"What are you trying to accomplish there?\n");
        return false;
    }
    if (id == L"everything") {
        Answer(3, L"You'll have to be more specific\n");
        return false;
    }

    long quantity = 1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Without typed coordinates the object appears at the player's position, held in the matrix's
    // fourth row, or at the origin when there is no player entity.
    if (Player.entity != nullptr) {
        const Matrix position = GetEntityMatrix(Player.entity);
        x = position.m[3][0];
        y = position.m[3][1];
        z = position.m[3][2];
    }

    if (n >= 3) {
        // "5x" counts as 5 because the rest is ignored, while "x5" has no digits at its start.
        // Zero and negative numbers are Valid here and stopped by the range check below.
        switch (ReadQuantity(words[2], &quantity)) {
        case Quantity::NoDigits:
            Answer(3, L"'" + words[2] + L"' is not a valid quantity\n");
            return false;
        case Quantity::OutOfRange:
            Answer(3, L"'" + words[2] + L"' is out of range\n");
            return false;
        case Quantity::Valid:
            break;
        }
        if (quantity < 1) {
            Answer(3, L"Spawn quantity cannot be less then 1\n");
            return false;
        }
        if (quantity > kMaxSpawnQuantity) {
            Answer(3, L"Spawn quantity cannot be more than " + std::to_wstring(kMaxSpawnQuantity) + L"\n");
            return false;
        }
    }

    // One or two coordinates make no position. The quantity was checked before, so a bad quantity
    // is the error reported when both are wrong.
    if (n == 4) {
        Answer(3, L"Unrecognized syntax: '" + words[3] + L"' - format is 'X Y Z'\n");
        return false;
    }
    if (n == 5) {
        Answer(3, L"Unrecognized syntax: '" + words[3] + L" " + words[4] + L"' - format is 'X Y Z'\n");
        return false;
    }
    if (n >= 6) {
        const std::wstring coordinates = words[3] + L" " + words[4] + L" " + words[5];
        float cx = 0.0f;
        float cy = 0.0f;
        float cz = 0.0f;
        if (!ReadCoordinate(words[3], &cx) || !ReadCoordinate(words[4], &cy) || !ReadCoordinate(words[5], &cz)) {
            Answer(3, L"Unrecognized syntax: '" + coordinates + L"' - format is 'X Y Z'\n");
            return false;
        }
        // Infinite or undefined positions (inf, nan, 1e39 as a float) would corrupt the physics world.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz)) {
            Answer(3, L"'" + coordinates + L"' is out of range\n");
            return false;
        }
        x = cx;
        y = cy;
        z = cz;
    }

    // The quantity is between 1 and 100 by now, so the cast to unsigned cannot change it. When
    // SpawnObject fails, no answer is added here.
    if (!SpawnObject(static_cast<std::uint32_t>(quantity), x, y, z, id)) {
        return false;
    }
    Answer(1, L"Spawned " + std::to_wstring(quantity) + L" '" + id + L"' at coordinates " + FormatPosition(x, y, z) +
                  L"\n");
    return true;
}

} // namespace

// False does not mean an error: "cls" and "quit" return it as well after doing their work. Command
// names must match exactly, including case.
bool ExecuteCommand(std::wstring line)
{
    const std::vector<std::wstring> words = SplitWords(std::move(line));
    if (words.empty()) {
        return false;
    }
    const std::wstring& command = words[0];
    if (command == L"spawn") {
        return Spawn(words);
    }
    if (command == L"help" || command == L"remove" || command == L"loadmap" || command == L"load" ||
        command == L"save" || command == L"connect") {
        Answer(0, L"I haven't implemented this command yet...\n");
    } else if (command == L"give") {
        if (words.size() < 2) {
            Answer(3, L"Missing object ID after command 'give'\n");
        } else {
            Answer(3, L"Unrecognized object ID: '" + words[1] + L"'\n");
        }
    } else if (command == L"quit" || command == L"exit") {
        // Only posts the message; the command returns normally and the game ends once the main
        // loop takes WM_QUIT.
        JournalPostQuitMessage(0);
    } else if (command == L"clearconsole" || command == L"cls") {
        DevConsole.lines.clear();
        // DrawConsole uses scroll as the index of the first line to show, so it must not keep
        // pointing into the removed lines.
        DevConsole.scroll = 0.0f;
    } else {
        Answer(3, L"Unrecognized command: '" + command + L"'\n");
    }
    return false;
}
