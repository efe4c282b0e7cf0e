// The program's entry point on Windows (built with -municode): the command line's words as UTF-8.
#include <string>
#include <vector>

#include "app/command_line.h"

#include <shellapi.h>

#include "platform/text/text_convert.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int cmdShow)
{
    std::vector<std::string> words;
    int count = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) words.push_back(WideToUtf8(argv[i]));
        LocalFree(argv);
    }
    return RunKorvel(words, instance, cmdShow);
}
