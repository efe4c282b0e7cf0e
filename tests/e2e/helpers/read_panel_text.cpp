// Reads the rows of white Consolas 10 text the statistics panel draws, from a screenshot, by drawing
// candidate texts with the engine's own text code and keeping, character by character, the one whose
// pixels match. Only the red channel is compared: the panel's text stands over the sky, grid lines
// and the panel's own boxes, all without red, so there it is the text's coverage alone.
// Usage (from a folder with the game's Shaders/): read_panel_text SCREEN.ppm ALPHABET X,Y...
// Prints one line per row: the text read, a '?' where no candidate matched (and then exits 1).
// READ_PANEL_TEXT_VERBOSE=1 prints each character's match and the next best on stderr;
// READ_PANEL_TEXT_DUMP=<file> keeps the first frame of candidates as a PPM image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace {

constexpr float kSize = 10.0f;
constexpr int kLine = 20; // rows of the reference frame each candidate takes, from kAbove above its top
constexpr int kAbove = 2;
constexpr int kRows = 14; // rows compared from a text's top: the panel's rows are 14 apart
constexpr int kMaxLength = 40;

struct Screen {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int Red(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

bool ReadPpm(const char* path, Screen* screen)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> screen->width >> screen->height >> maxValue;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || screen->width <= 0 || screen->height <= 0) return false;
    screen->rgb.resize(static_cast<std::size_t>(screen->width) * screen->height * 3);
    in.read(reinterpret_cast<char*>(screen->rgb.data()), static_cast<std::streamsize>(screen->rgb.size()));
    return static_cast<bool>(in);
}

std::wstring Widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: read_panel_text SCREEN.ppm ALPHABET X,Y...\n");
        return 2;
    }
    Screen screen;
    if (!ReadPpm(argv[1], &screen)) {
        std::fprintf(stderr, "read_panel_text: cannot read %s as a binary PPM\n", argv[1]);
        return 1;
    }
    const std::string alphabet = argv[2];
    const int candidates = static_cast<int>(alphabet.size());

    Settings = SettingsRecord{};
    Settings.WindowWidth = Settings.ResolutionX = screen.width;
    Settings.WindowHeight = Settings.ResolutionY = kLine * candidates;
    Settings.aspectRatio = static_cast<float>(Settings.ResolutionX) / static_cast<float>(Settings.ResolutionY);
    Settings.screenLeft = -Settings.ResolutionX * 0.5f;
    Settings.screenRight = Settings.ResolutionX * 0.5f;
    Settings.screenTop = Settings.ResolutionY * 0.5f;
    Settings.screenBottom = -Settings.ResolutionY * 0.5f;
    CreateMainWindow(nullptr); // never shown: the frames are read back, not presented
    if (!mainWindow || EnumerateHardware() < 0 || InitializeDirect3D() < 0 || LoadShaders() < 0 || CreateFonts() < 0 ||
        LoadStartingGraphics() < 0) {
        std::fprintf(stderr, "read_panel_text: the graphics did not start\n");
        return 1;
    }
    FW1_RECTF box = {0, 0, static_cast<float>(screen.width), static_cast<float>(Settings.ResolutionY)};
    const FW1_RECTF ten = consolasFont.wrapper->MeasureString(L"0000000000", L"Consolas", kSize, &box, 0x800);
    const float advance = (ten.Right - ten.Left) / 10.0f;

    int status = 0;
    std::vector<std::uint8_t> frame;
    for (int a = 3; a < argc; ++a) {
        int x0 = 0, y0 = 0;
        if (std::sscanf(argv[a], "%d,%d", &x0, &y0) != 2) {
            std::fprintf(stderr, "read_panel_text: bad position %s\n", argv[a]);
            return 2;
        }
        std::string read;
        int blanks = 0;
        for (int n = 0; n < kMaxLength && blanks < 3; ++n) {
            // Columns of character n's cell: its left neighbour's edge there is drawn in the candidates
            // too, the next character's is not (it starts a fraction of a pixel into its own cell).
            const int left = static_cast<int>(std::floor(x0 + advance * n));
            const int right = static_cast<int>(std::floor(x0 + advance * (n + 1))) - 1;
            if (right >= screen.width) break;
            const FLOAT clear[4] = {0, 0, 0, 1};
            GraphicsContext.context->ClearRenderTargetView(GraphicsContext.renderTargetView, clear);
            PrimeFont(consolasFont);
            for (int c = 0; c < candidates; ++c)
                QueueText(consolasFont, Widen(read + alphabet[c]), static_cast<float>(x0),
                          static_cast<float>(c * kLine + kAbove), kSize, 0xFFFFFFFFu, 0);
            FlushText(consolasFont);
            UINT w = 0, h = 0;
            if (!ReadBackBuffer(GraphicsContext.swapChain, &frame, &w, &h)) {
                std::fprintf(stderr, "read_panel_text: no frame to read back\n");
                return 1;
            }
            if (const char* dump = n == 0 ? std::getenv("READ_PANEL_TEXT_DUMP") : nullptr) {
                if (FILE* file = std::fopen(dump, "wb")) {
                    std::fprintf(file, "P6 %u %u 255\n", w, h);
                    for (std::size_t i = 0; i < frame.size(); i += 4) std::fwrite(&frame[i], 1, 3, file);
                    std::fclose(file);
                }
            }
            long best = -1, second = -1;
            int bestIndex = 0;
            for (int c = 0; c < candidates; ++c) {
                long error = 0;
                for (int dy = 0; dy < kRows; ++dy)
                    for (int x = left; x <= right; ++x) {
                        const int ref = frame[(static_cast<std::size_t>(c * kLine + kAbove + dy) * w + x) * 4];
                        error += std::abs(ref - screen.Red(x, y0 + dy));
                    }
                if (best < 0 || error < best) {
                    second = best;
                    best = error;
                    bestIndex = c;
                } else if (second < 0 || error < second) {
                    second = error;
                }
            }
            // The right candidate matches to a few steps of coverage, a wrong one is off by 500 or more.
            const long area = static_cast<long>(kRows) * (right - left + 1);
            const char got = best <= area * 2 ? alphabet[bestIndex] : '?';
            if (std::getenv("READ_PANEL_TEXT_VERBOSE"))
                std::fprintf(stderr, "%d,%d #%d '%c': error %ld, next %ld\n", x0, y0, n, got, best, second);
            read += got;
            blanks = got == ' ' ? blanks + 1 : 0;
            if (got == '?') status = 1;
        }
        while (!read.empty() && read.back() == ' ') read.pop_back();
        std::printf("%s\n", read.c_str());
    }
    ReleaseDirect3D();
    return status;
}
