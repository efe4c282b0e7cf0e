// Text entry of the developer console: editing, history, submitting.
#pragma once

#include "platform/win32.h"

void HandleConsoleKey(MSG msg);
void ResetConsoleInput();
