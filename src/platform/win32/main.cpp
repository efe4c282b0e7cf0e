// The program's entry point on Windows (built with -municode): the system's WinMain with the
// command line ignored.
#include "app/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR, int cmdShow)
{
    return WinMain(instance, previous, nullptr, cmdShow);
}
