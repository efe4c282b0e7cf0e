// bench_console [frames]: the time DrawConsole takes per frame, text queuing included (fonts laid
// out and measured without a device, so the GPU's share is not counted), for a full screen of log
// lines with colour codes, a typed line of 10,000 characters, and 10,000-character buffer lines.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "console/console_display.h"
#include "graphics/text.h"

namespace {

double MicrosecondsPerFrame(int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        PrimeFont(consolasFont);
        DrawConsole(1.0 / 60.0);
        FlushText(consolasFont);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

void Report(const char* name, int frames)
{
    MicrosecondsPerFrame(2); // first frames build the layouts
    std::printf("%-44s %10.1f us/frame  (%zu glyph vertices)\n", name, MicrosecondsPerFrame(frames),
                consolasFont.textGeometry ? consolasFont.textGeometry->Vertices().size() : 0);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    Settings.ResolutionX = 1280;
    Settings.ResolutionY = 720;
    Settings.screenLeft = -640.0f;
    Settings.screenTop = -360.0f;
    if (CreateFonts() != 0) {
        std::fprintf(stderr, "bench_console: no fonts\n");
        return 1;
    }
    DevConsole.open = true;
    DevConsole.slide = 1.0f;
    for (int i = 0; i < 25; ++i) AddConsoleText(0, L"Loading shaders...");
    AddConsoleText(1, L" done!\n");
    for (int i = 0; i < 30; ++i) AddConsoleText(static_cast<LogLevel>(i % 6), L"Initializing physics... done!\n");
    Report("20 coloured log lines", frames);

    DevConsole.input = std::wstring(10000, L'a');
    DevConsole.cursor = 10000;
    Report("20 lines + typed line of 10,000 characters", frames);

    DevConsole.input.clear();
    AddConsoleText(5, L">> " + std::wstring(10000, L'a') + L"\n");
    AddConsoleText(3, L"Unrecognized command: '" + std::wstring(10000, L'a') + L"'\n");
    Report("20 lines, two of 10,000 characters", frames);
    return 0;
}
