// The main window and its window procedure with the developer keys.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct DebugTogglesRecord {
    bool showPanel = false;
    std::int32_t panelMode = 0;
    bool showPhysics = false;
};

extern HWND mainWindow;
extern DebugTogglesRecord DebugToggles;
extern std::int32_t selectedEntityIndex;

void CreateMainWindow(HINSTANCE instance);
LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
