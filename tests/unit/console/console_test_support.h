// Reading what the console answered, and a spawn callback that only records its calls.
#pragma once

#include <string>
#include <vector>

#include "console/console_buffer.h"
#include "world/spawn_registry.h"

struct ConsoleAnswer {
    int level = -1;    // the colour code in front of the text, -1 without one
    std::wstring text; // the line without its colour codes
};

// The finished lines since the buffer was emptied, colour codes taken apart.
inline std::vector<ConsoleAnswer> ConsoleAnswers()
{
    std::vector<ConsoleAnswer> answers;
    for (const std::wstring& line : DevConsole.lines) {
        ConsoleAnswer answer;
        for (std::size_t i = 0; i < line.size();) {
            if (line.compare(i, 3, L"&#0") == 0 && i + 3 < line.size() && line[i + 3] >= L'0' && line[i + 3] <= L'5') {
                answer.level = line[i + 3] - L'0';
                i += 4;
            } else {
                answer.text.push_back(line[i]);
                ++i;
            }
        }
        answers.push_back(answer);
    }
    return answers;
}

inline void ClearConsoleBuffer()
{
    DevConsole.lines.clear();
    DevConsole.pendingLine.clear();
    DevConsole.scroll = 0.0f;
}

struct SpawnCall {
    std::wstring id;
    float x;
    float y;
    float z;
};

inline std::vector<SpawnCall>& SpawnCalls()
{
    static std::vector<SpawnCall> calls;
    return calls;
}

inline bool RecordSpawn(const std::wstring& id, float x, float y, float z)
{
    SpawnCalls().push_back({id, x, y, z});
    return true;
}

inline bool FailSpawn(const std::wstring& id, float x, float y, float z)
{
    SpawnCalls().push_back({id, x, y, z});
    return false;
}
