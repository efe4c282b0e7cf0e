#include "app/settings.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "diagnostics/log.h"
#include "platform/journal/journal.h"
#include "platform/system.h"

SettingsRecord Settings;
const wchar_t* configurationPath = L"./config.ini";

namespace {

std::int32_t ReadInt(const wchar_t* section, const wchar_t* key, int defaultValue)
{
    return static_cast<std::int32_t>(JournalGetPrivateProfileIntW(section, key, defaultValue, configurationPath));
}

std::uint8_t ReadByte(const wchar_t* section, const wchar_t* key, int defaultValue)
{
    return static_cast<std::uint8_t>(ReadInt(section, key, defaultValue) & 0xFF);
}

bool ReadFlag(const wchar_t* section, const wchar_t* key, int defaultValue)
{
    return ReadInt(section, key, defaultValue) != 0;
}

// A float setting outside [-limit, limit], or inf and nan, takes its default with a warning: one
// such value makes every camera matrix NaN (0 x inf) and the scene is never drawn.
float ReadFloat(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, double limit = FLT_MAX)
{
    wchar_t buffer[32];
    JournalGetPrivateProfileStringW(section, key, defaultValue, buffer, 32, configurationPath);
    // A decimal comma, as most of Europe writes numbers (mSensibility=0,8), is a decimal point: _wtof
    // would stop at it and give 0.
    std::wstring number(buffer);
    const std::size_t comma = number.find(L',');
    if (comma != std::wstring::npos && number.find(L'.') == std::wstring::npos &&
        number.find(L',', comma + 1) == std::wstring::npos) {
        number[comma] = L'.';
    }
    double value = _wtof(number.c_str());
    if (!std::isfinite(value) || std::fabs(value) > limit) {
        const std::wstring range = limit == FLT_MAX ? L"a finite number"
                                                    : L"-" + std::to_wstring(static_cast<long long>(limit)) + L" to " +
                                                          std::to_wstring(static_cast<long long>(limit));
        WriteLog(std::wstring(key) + L"=" + buffer + L" is out of range (" + range + L")! defaulting to " +
                     defaultValue + L"... ",
                 3, false);
        value = _wtof(defaultValue);
    }
    return static_cast<float>(value);
}

// Far beyond any usable turn rate (0.5 rad per mouse count), still finite after any frame's scaling.
constexpr double kMaxSensibility = 100.0;

// Sizes the device can take: Direct3D 11's largest texture, which the back buffer is. The value is
// kept (the device stage reports the failure); the warning names the setting to fix.
constexpr std::int32_t kMaxDeviceSize = 16384;

void WarnDeviceSize(const wchar_t* key, std::int32_t value)
{
    if (value >= 1 && value <= kMaxDeviceSize) return;
    WriteLog(std::wstring(key) + L"=" + std::to_wstring(value) + L" is out of range! the device takes 1 to " +
                 std::to_wstring(kMaxDeviceSize) + L"... ",
             3, false);
}

// Position plus size, saturated to the 32-bit range instead of overflowing.
LONG RectEdge(std::int32_t position, std::int32_t size)
{
    const std::int64_t edge = static_cast<std::int64_t>(position) + size;
    if (edge > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
    if (edge < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(edge);
}

std::int32_t ReadBinding(const wchar_t* key, const wchar_t* defaultValue)
{
    wchar_t buffer[32];
    JournalGetPrivateProfileStringW(L"controls", key, defaultValue, buffer, 32, configurationPath);
    int value = 0;
    // A text that is no number leaves 0: a code no key report carries, so the action never fires.
    StrToIntExW(buffer, STIF_SUPPORT_HEX, &value);
    return value;
}

constexpr const wchar_t* kBigEndian = L"it is UTF-16 big-endian text, not UTF-8 or UTF-16 little-endian";

// A byte that plain text never holds: C0 controls other than tab, line ends, form feed and the old
// end-of-file mark, and DEL.
bool ControlByte(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1A) || c == 0x7F;
}

// Why the configuration file, which is there, cannot be read as text; empty when it can, or when
// it is missing (every key then takes its default silently). Only a regular file is opened, so a
// FIFO in its place never holds up the start. Read in pieces: a huge file costs no memory here.
std::wstring ConfigurationProblem(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return L"";
    if (error) return L"it cannot be looked at: " + std::filesystem::path(error.message()).wstring();
    if (status.type() == std::filesystem::file_type::directory) return L"it is a folder";
    if (status.type() != std::filesystem::file_type::regular) return L"it is not a regular file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return L"it cannot be opened: " + std::filesystem::path(std::generic_category().message(errno)).wstring();
    char piece[65536];
    bool first = true, utf16 = false;
    std::uint64_t total = 0, controls = 0;
    while (in) {
        in.read(piece, sizeof piece);
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        std::size_t start = 0;
        if (first) {
            first = false;
            if (n >= 2 && static_cast<unsigned char>(piece[0]) == 0xFE && static_cast<unsigned char>(piece[1]) == 0xFF)
                return kBigEndian;
            utf16 =
                n >= 2 && static_cast<unsigned char>(piece[0]) == 0xFF && static_cast<unsigned char>(piece[1]) == 0xFE;
            start = utf16 ? 2 : 0;
        }
        // UTF-16 little-endian text has a zero high byte in every ASCII character: judge the low bytes.
        for (std::size_t i = start; i < n; i += utf16 ? 2 : 1) {
            const auto c = static_cast<unsigned char>(piece[i]);
            const bool zeroUnit = utf16 ? (c == 0 && i + 1 < n && piece[i + 1] == 0) : c == 0;
            if (zeroUnit) return L"it is not text (it holds NUL characters)";
            if (ControlByte(c) && !(utf16 && i + 1 < n && piece[i + 1] != 0)) ++controls;
            ++total;
        }
    }
    if (in.bad()) return L"it cannot be read";
    // A stray control character is no reason to refuse a file; binary data is full of them.
    if (controls > total / 64 + 8) return L"it is not text (it holds control characters)";
    return L"";
}

} // namespace

void LoadConfiguration()
{
    WriteLog(L"Loading config files...", 0, true);
    // Missing stays silent; there but unreadable says why, and every key then takes its default.
    const std::wstring problem = ConfigurationProblem(configurationPath);
    const std::wstring name = std::filesystem::path(configurationPath).filename().wstring();
    if (problem == kBigEndian && ProfileReadsUtf16BigEndian()) {
        // The platform's profile reader takes it (Wine's does): the values apply.
        WriteLog(name + L" is UTF-16 big-endian text! its settings are read, but save it as UTF-8 or UTF-16 "
                        L"little-endian... ",
                 3, false);
    } else if (!problem.empty()) {
        WriteLog(name + L" cannot be read as text (" + problem + L")! missing settings take their defaults... ", 3,
                 false);
    }
    SettingsRecord& s = Settings;
    const wchar_t* display = L"display";

    s.Fullscreen = ReadFlag(display, L"Fullscreen", 0);

    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    const std::int32_t desktopWidth = std::abs(desktop.right - desktop.left);
    const std::int32_t desktopHeight = std::abs(desktop.top - desktop.bottom);

    if (s.Fullscreen) {
        s.WindowWidth = desktop.right;
        s.WindowHeight = desktop.bottom;
        s.WindowX = 0;
        s.WindowY = 0;
    } else {
        s.WindowWidth = ReadInt(display, L"WindowWidth", desktopWidth);
        s.WindowHeight = ReadInt(display, L"WindowHeight", desktopHeight);
        s.WindowX = ReadInt(display, L"WindowX", 0);
        s.WindowY = ReadInt(display, L"WindowY", 0);
        s.Borderless = ReadFlag(display, L"Borderless", 0);
    }
    if (s.WindowWidth == 0) {
        s.WindowWidth = desktopWidth;
        WriteLog(L"window width cannot be 0! defaulting to desktop resolution... ", 3, false);
    }
    if (s.WindowHeight == 0) {
        s.WindowHeight = desktopHeight;
        WriteLog(L"window height cannot be 0! defaulting to desktop resolution... ", 3, false);
    }
    WarnDeviceSize(L"WindowWidth", s.WindowWidth);
    WarnDeviceSize(L"WindowHeight", s.WindowHeight);
    s.aspectRatio = static_cast<float>(s.WindowWidth) / static_cast<float>(s.WindowHeight);
    s.windowRect = RECT{s.WindowX, s.WindowY, RectEdge(s.WindowX, s.WindowWidth), RectEdge(s.WindowY, s.WindowHeight)};

    s.VSync = ReadFlag(display, L"VSync", 0);
    s.TripleBuffering = ReadFlag(display, L"TripleBuffering", 0);
    s.ResolutionX = ReadInt(display, L"ResolutionX", s.WindowWidth);
    s.ResolutionY = ReadInt(display, L"ResolutionY", s.WindowHeight);
    if (s.ResolutionX == 0) {
        s.ResolutionX = s.WindowWidth;
        WriteLog(L"device width cannot be 0! defaulting to window size... ", 3, false);
    }
    if (s.ResolutionY == 0) {
        s.ResolutionY = s.WindowHeight;
        WriteLog(L"device height cannot be 0! defaulting to window size... ", 3, false);
    }
    // A device size taken over from the window was judged with the window's.
    if (s.ResolutionX != s.WindowWidth) WarnDeviceSize(L"ResolutionX", s.ResolutionX);
    if (s.ResolutionY != s.WindowHeight) WarnDeviceSize(L"ResolutionY", s.ResolutionY);
    s.screenLeft = static_cast<float>(-static_cast<double>(s.ResolutionX) * 0.5);
    s.screenRight = static_cast<float>(static_cast<double>(s.ResolutionX) * 0.5);
    s.screenTop = static_cast<float>(-static_cast<double>(s.ResolutionY) * 0.5);
    s.screenBottom = static_cast<float>(static_cast<double>(s.ResolutionY) * 0.5);

    s.TexFiltering = ReadByte(display, L"TexFiltering", 0);
    s.TexMipMap = ReadByte(display, L"TexMipMap", 1);
    s.TexQuality = ReadByte(display, L"TexQuality", 1);
    s.AAKind = ReadByte(display, L"AAKind", 0);
    s.AAMult = ReadInt(display, L"AAMult", 2);
    s.AOKind = ReadByte(display, L"AOKind", 0);
    s.AOResolution = ReadInt(display, L"AOResolution", 1024);
    s.ShadKind = ReadByte(display, L"ShadKind", 0);
    s.ShadResolution = ReadInt(display, L"ShadResolution", 1024);
    s.Reflections = ReadByte(display, L"Reflections", 1);
    s.PostProcessing = ReadByte(display, L"PostProcessing", 1);
    s.Particles = ReadByte(display, L"Particles", 1);
    s.MiscFX = ReadByte(display, L"MiscFX", 1);
    s.RenderDistance1 = ReadFloat(display, L"RenderDistance1", L"1024.0");
    s.RenderDistance2 = ReadFloat(display, L"RenderDistance2", L"1024.0");
    s.Subtitles = ReadFlag(display, L"Subtitles", 1);
    s.SubtitlesSettings = ReadByte(display, L"SubtitlesSettings", 1);

    // Read and not kept: nothing uses the volumes yet.
    for (const wchar_t* key : {L"MasterVolume", L"DialogueVolume", L"FXVolume", L"MusicVolume"})
        ReadInt(L"audio", key, 50);

    const wchar_t* game = L"game";
    s.Debug = ReadFlag(game, L"Debug", 0);
    s.Cheats = ReadFlag(game, L"Cheats", 1);
    s.Difficulty = ReadByte(game, L"Difficulty", 1);
    s.CameraWobble = ReadFlag(game, L"CameraWobble", 1);
    s.LanguageMain = ReadByte(game, L"LanguageMain", 1);
    s.LanguageAudio = ReadByte(game, L"LanguageAudio", 1);
    s.LanguageSub = ReadByte(game, L"LanguageSub", 1);

    const wchar_t* controls = L"controls";
    s.mSensibility = ReadFloat(controls, L"mSensibility", L".5", kMaxSensibility);
    s.xSensibility = ReadFloat(controls, L"xSensibility", L".5", kMaxSensibility);
    s.InvertMouseXAxis = ReadFlag(controls, L"InvertMouseXAxis", 0);
    s.InvertMouseYAxis = ReadFlag(controls, L"InvertMouseYAxis", 0);
    s.InvertControllerXAxis = ReadFlag(controls, L"InvertControllerXAxis", 0);
    s.InvertControllerYAxis = ReadFlag(controls, L"InvertControllerYAxis", 0);
    s.kForward = ReadBinding(L"kForward", L"0x57");
    s.kBackward = ReadBinding(L"kBackward", L"0x53");
    s.kLeft = ReadBinding(L"kLeft", L"0x41");
    s.kRight = ReadBinding(L"kRight", L"0x44");
    s.kSprint = ReadBinding(L"kSprint", L"0xA0");
    s.kJump = ReadBinding(L"kJump", L"0x20");
    s.kAction = ReadBinding(L"kAction", L"0x45");
    s.kDevConsole = ReadBinding(L"kDevConsole", L"0xC0");
    s.kSnapshot = ReadBinding(L"kSnapshot", L"0x7B");
    s.kPause = ReadBinding(L"kPause", L"0x50");
    // Every key is read: the file's copy is no longer needed (a huge file would stay resident).
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, configurationPath);

    WriteLog(L" done!\n", 1, false);
}
