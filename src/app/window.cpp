/*
 * Registers a window class, creates the main window from Settings and serves its messages.
 * CreateMainWindow leaves the handle in mainWindow, which ReportFailure uses as the owner of its
 * message box. WindowProcedure ends the game when the window is destroyed and turns developer keys
 * into changes of the shared toggles and of the selected entity.
 */
#include "app/window.h"

#include "app/application.h"
#include "app/settings.h"
#include "console/console_buffer.h"
#include "diagnostics/log.h"
#include "world/entity.h"

HWND mainWindow = nullptr;
DebugTogglesRecord DebugToggles;
std::int32_t selectedEntityIndex = 0;

// The class has to be registered first, since CreateWindowExW finds it by name. WindowProcedure
// already runs inside CreateWindowExW, so mainWindow is still null during the window's first
// messages.
void CreateMainWindow(HINSTANCE instance)
{
    WriteLog(L"Creating main window handle...", 0, true);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(0);
    windowClass.lpszClassName = L"WindowClass";
    RegisterClassExW(&windowClass);

    DWORD style = WS_VISIBLE | WS_SYSMENU;
    // Without WS_POPUP this is an overlapped window with a title bar. The size passed below is the
    // outer one, frame included.
    if (Settings.Borderless) style |= WS_POPUP;
    mainWindow = CreateWindowExW(0, L"WindowClass", L"Korvel", style, Settings.WindowX, Settings.WindowY,
                                 Settings.WindowWidth, Settings.WindowHeight, nullptr, nullptr, instance, nullptr);

    WriteLog(L" done!\n", 1, false);
}

LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        // The display went away under the window: the log says so and the game ends as failed.
        const std::wstring lost = DisplayLostReason();
        if (!lost.empty()) WriteLog(lost + L"\n", 3, true);
        PostQuitMessage(lost.empty() ? 0 : 1);
        return 0;
    }
    // wParam is zero when the session end was cancelled; only a real end counts.
    if (message == WM_ENDSESSION && wParam) EndSession();
    // While the console is open, key-downs belong to its text entry, so an R typed there must not
    // reset the entities.
    if (message == WM_KEYDOWN && !DevConsole.open) {
        const auto count = static_cast<std::int32_t>(entities.size());
        switch (wParam) {
        case 0x52: // R
            ResetAllEntities();
            break;
        case 0x75: // F6
            DebugToggles.showPanel = !DebugToggles.showPanel;
            break;
        case 0x76: // F7
            if (++DebugToggles.panelMode > 1) DebugToggles.panelMode = 0;
            break;
        case 0x77: // F8
            DebugToggles.showPhysics = !DebugToggles.showPhysics;
            break;
        case 0xBC: // comma
            // Both keys wrap around: with three entities, comma goes from 0 to 2 and period from 2
            // to 0.
            if (--selectedEntityIndex < 0) selectedEntityIndex = count - 1;
            break;
        case 0xBE: // period
            if (++selectedEntityIndex > count - 1) selectedEntityIndex = 0;
            break;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
