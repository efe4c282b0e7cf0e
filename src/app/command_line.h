// The game's command line: recording and replaying a journal of the run.
#pragma once

#include <string>
#include <vector>

#include "platform/journal/journal.h"

struct CommandLine {
    JournalMode journalMode = JournalMode::Off;
    std::string journalPath; // UTF-8
    bool fast = false;
    bool help = false;
    std::string error; // what is wrong with the words; empty when they are sound
};

CommandLine ParseCommandLine(const std::vector<std::string>& words);
const char* UsageText();
// The entry point's body: parses the words (UTF-8, without the program's name), opens the journal, runs
// the game. Returns the exit code: 2 for wrong words or a journal that cannot be used.
int RunKorvel(const std::vector<std::string>& words, HINSTANCE instance = nullptr, int cmdShow = SW_SHOWDEFAULT);
