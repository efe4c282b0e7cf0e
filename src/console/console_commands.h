// The developer console's command interpreter.
#pragma once

#include <string>

// True only when a spawn succeeded.
bool ExecuteCommand(std::wstring line);
