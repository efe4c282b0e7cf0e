#include "diagnostics/log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "platform/system.h"
#include "platform/text/text_convert.h"
#include "platform/win32.h"

namespace {
// The log file: kNoFile before start-up, and after a failed open, when every write is dropped.
FileHandle Logger = kNoFile;

// The log's name as the reports give it.
std::string loggerPath = "log.txt";

// The reason, in the system's words, why a file cannot be the log; reported once on standard error.
bool logProblemReported = false;
void ReportLogProblem(const std::string& path, const std::string& reason)
{
    if (logProblemReported) return;
    logProblemReported = true;
    std::fprintf(stderr, "%s cannot be written: %s\n", path.c_str(), reason.c_str());
}

void WriteToLog(const std::string& bytes)
{
    std::string reason;
    if (!WriteToFile(Logger, bytes, &reason)) ReportLogProblem(loggerPath, reason); // a full disk
}
} // namespace

namespace {

// log.txt in the folder ("": the working folder); log.<pid>.txt when another game holds log.txt
// there. Sets loggerPath. refused: log.txt itself could not be opened, while nothing but a file
// (or nothing) stands in its place, so the folder or the file refuses writing.
FileHandle OpenLogIn(const std::string& folder, std::string* reason, bool* refused)
{
    const auto in = [&folder](const std::string& name) {
        if (folder.empty()) return name;
        std::filesystem::path path = Utf8Path(folder) / name;
        path.make_preferred();
        return PathUtf8(path);
    };
    *refused = false;
    // Another game running in this folder holds log.txt: its log stays whole and this one writes
    // log.<pid>.txt beside it. The file is emptied only under the lock.
    loggerPath = in("log.txt");
    FileHandle file = OpenFileForLog(loggerPath.c_str(), reason);
    if (file == kNoFile) {
        std::error_code error;
        const auto type = std::filesystem::status(Utf8Path(loggerPath), error).type();
        *refused = type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
    }
    if (file != kNoFile && !LockFileForLog(file)) {
        CloseFile(file);
        loggerPath = in("log." + std::to_string(CurrentProcessId()) + ".txt");
        file = OpenFileForLog(loggerPath.c_str(), reason);
        if (file != kNoFile) {
            LockFileForLog(file);
            std::fprintf(stderr, "log.txt is in use by another game in this folder: this one logs to %s\n",
                         loggerPath.c_str());
        } else {
            std::fprintf(stderr,
                         "log.txt is in use by another game in this folder: this one has no log file (%s: %s)\n",
                         loggerPath.c_str(), reason->c_str());
            logProblemReported = true;
        }
    }
    if (file != kNoFile && !EmptyFile(file, reason)) {
        CloseFile(file);
        file = kNoFile;
        *refused = true;
    }
    return file;
}

} // namespace

void OpenLogFile()
{
    CloseLogFile();
    FillClosedStandardStreams();
    logProblemReported = false;
    std::string reason;
    bool refused = false;
    FileHandle file = OpenLogIn("", &reason, &refused);
    if (file == kNoFile && refused) {
        // A folder the game cannot write (Program Files, a read-only share): the log goes to the
        // user's own folder, and its first line says so.
        std::string why, otherReason;
        const std::string folder = UserStateFolder(&why);
        bool otherRefused = false;
        const FileHandle other = folder.empty() ? kNoFile : OpenLogIn(folder, &otherReason, &otherRefused);
        if (other != kNoFile) {
            Logger = other;
            std::fprintf(stderr, "log.txt cannot be written in the working folder (%s): the log is %s\n",
                         reason.c_str(), loggerPath.c_str());
            WriteLog(L"log.txt cannot be written in the working folder (" + Utf8ToWide(reason) + L"): this log is " +
                         Utf8ToWide(loggerPath) + L"\n",
                     3, true);
            return;
        }
        loggerPath = "log.txt";
    }
    if (file == kNoFile) ReportLogProblem(loggerPath, reason);
    Logger = file;
}

void CloseLogFile()
{
    CloseFile(Logger);
    Logger = kNoFile;
}

std::string FormatTimeStamp()
{
    char buffer[1000];
    std::tm local{};
    LocalTime(WallClockSeconds(), &local);
    const std::size_t n = std::strftime(buffer, sizeof buffer, "[%H:%M:%S] ", &local);
    return std::string(buffer, n);
}

std::int32_t WriteLog(const std::wstring& text, LogLevel level, bool timeStamped)
{
    const std::string stamp = FormatTimeStamp();
    PrintStandardOutput(stamp.c_str());
    // Straight to the file: every write reaches it at once.
    if (timeStamped) WriteToLog(stamp);
    WriteToLog(WideToUtf8(text));
    AddConsoleText(level, text);
    return WriteDebugConsole(text);
}

std::int32_t WriteDebugConsole(const std::wstring& text)
{
    if (!Settings.Debug) return 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out) return 0;
    DWORD written = 0;
    if (!WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    return 0;
}

std::int32_t CreateDebugConsole()
{
    // The terminal the game was started from serves as the console: standard output, error and
    // input are already attached to it, and there is no console window to move.
    AllocConsole();
    return 0;
}
