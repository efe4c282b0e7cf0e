#include "app/command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/application.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Where a path leads once its symbolic links are followed, even to a file not made yet.
fs::path Destination(fs::path path)
{
    std::error_code ec;
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++links) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? fs::absolute(path, ec) : resolved;
}

bool SameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec) && !ec;
    return Destination(a) == Destination(b);
}

// A journal that is one of the game's own files would destroy it (or be destroyed by the log): the file
// and what it is, or empty when the journal is a file of its own. Compared by identity, not by name.
std::string GameFileOf(JournalMode mode, const std::string& journal)
{
    const fs::path path = PathOf(journal);
    struct GameFile {
        fs::path path;
        const char* what;
    };
    std::vector<GameFile> files = {{"log.txt", "the game's log"},
                                   {"log." + std::to_string(CurrentProcessId()) + ".txt", "the game's log"}};
    if (mode == JournalMode::Record) {
        // A replay reads the rest: only a recording would write over them.
        files.push_back({"config.ini", "the settings file"});
        for (const char* folder : {"Shaders", "Models"}) {
            std::error_code ec;
            fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
            for (int seen = 0; !ec && it != end && seen < 10000; it.increment(ec), ++seen)
                if (it->is_regular_file(ec)) files.push_back({it->path(), "a file the game reads"});
        }
    }
    for (const GameFile& file : files) {
        if (SameFile(path, file.path)) {
            const std::u8string name = file.path.generic_u8string();
            return std::string(name.begin(), name.end()) + " (" + file.what + ")";
        }
    }
    return {};
}

} // namespace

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
    // Before any file is opened: a closed standard stream would be the next file's descriptor.
    FillClosedStandardStreams();
    const CommandLine line = ParseCommandLine(words);
    if (!line.error.empty()) {
        std::fprintf(stderr, "korvel: %s\n%s", line.error.c_str(), UsageText());
        return 2;
    }
    if (line.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (line.journalMode != JournalMode::Off) {
        const std::string clash = GameFileOf(line.journalMode, line.journalPath);
        if (!clash.empty()) {
            std::fprintf(stderr, "korvel: journal '%s' is the same file as %s: a journal needs a file of its own\n",
                         line.journalPath.c_str(), clash.c_str());
            return 2;
        }
    }
    std::string error;
    if (!OpenJournal(line.journalMode, line.journalPath, line.fast, &error)) {
        std::fprintf(stderr, "korvel: journal '%s' %s\n", line.journalPath.c_str(), error.c_str());
        return 2;
    }
    const int code = WinMain(instance, nullptr, nullptr, cmdShow);
    // What the journal found wins: a replay that left its recording fails as such, whatever it quit with.
    const int journal = JournalExitCode();
    return journal != 0 ? journal : code;
}
