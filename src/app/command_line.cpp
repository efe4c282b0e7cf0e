/*
 * Turns the command-line words into one record and starts the game from it. Parsing neither prints
 * nor exits: a problem travels back in the record's error text, and RunKorvel prints it. The
 * journal is opened before WinMain because start-up already reads the settings through it.
 */
#include "app/command_line.h"

#include <cstdio>

#include "app/application.h"

CommandLine ParseCommandLine(const std::vector<std::string>& words)
{
    CommandLine line;
    const auto fail = [&line](std::string text) {
        // Keeps the first problem only, so a later word that fails as a consequence cannot hide
        // the cause.
        if (line.error.empty()) line.error = std::move(text);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--fast") {
            line.fast = true;
        } else if (word == "--record" || word == "--replay") {
            const JournalMode mode = word == "--record" ? JournalMode::Record : JournalMode::Replay;
            if (line.journalMode != JournalMode::Off) {
                fail("only one --record or --replay");
            } else if (i + 1 >= words.size() || words[i + 1].empty()) {
                fail(word + " needs a file name");
            } else {
                line.journalMode = mode;
                // Steps past the file name so the loop does not take it for an option; a name that
                // begins with dashes is accepted as it stands.
                line.journalPath = words[++i];
            }
        } else {
            fail("unknown option '" + word + "'");
        }
    }
    // Checked after the loop so that --fast may stand before or after --replay.
    if (line.fast && line.journalMode != JournalMode::Replay) fail("--fast goes with --replay");
    return line;
}

const char* UsageText()
{
    return "usage: korvel [--record FILE | --replay FILE [--fast]]\n"
           "  --record FILE  play as usual and write a journal of the run to FILE\n"
           "  --replay FILE  play the journal FILE again: the same frames and the same world\n"
           "                 (the keyboard and mouse do not steer it; closing the window ends it)\n"
           "  --fast         replay as fast as the machine can instead of at the recorded pace\n"
           "  --help         show this text\n"
           "Without options the game starts as usual.\n";
}

int RunKorvel(const std::vector<std::string>& words, HINSTANCE instance, int cmdShow)
{
    const CommandLine line = ParseCommandLine(words);
    // Errors come before help: --help next to an unknown word prints the error and returns 2.
    if (!line.error.empty()) {
        std::fprintf(stderr, "korvel: %s\n%s", line.error.c_str(), UsageText());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    std::string error;
    if (!OpenJournal(line.journalMode, line.journalPath, line.fast, &error)) {
        std::fprintf(stderr, "korvel: journal '%s' %s\n", line.journalPath.c_str(), error.c_str());
        return 2;
    }
    const int code = WinMain(instance, nullptr, nullptr, cmdShow);
    // A failure of the game itself wins; the journal's code counts only when the game returned 0.
    return code != 0 ? code : JournalExitCode();
}
