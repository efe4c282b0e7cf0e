#include "app/application.h"

// The command line is ignored, as the Windows entry point does.
int main() { return WinMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT); }
