#include "app/application.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "console/console_buffer.h"
#include "console/console_display.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "diagnostics/perf_monitor.h"
#include "graphics/buffers.h"
#include "graphics/debug_overlay.h"
#include "graphics/device.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/snapshot.h"
#include "graphics/text.h"
#include "input/bindings.h"
#include "input/devices.h"
#include "platform/journal/journal.h"
#include "world/model_import.h"
#include "world/physics.h"
#include "world/player.h"
#include "world/scene.h"
#include "world/world_hash.h"

HRESULT lastResult = 0;

namespace {

bool StageFailed(const wchar_t* message)
{
    LogErrorCode(lastResult);
    wchar_t buffer[512] = {};
    std::swprintf(buffer, 512, L"%ls", message);
    MessageBoxW(mainWindow, buffer, L"Error", MB_OK);
    return false;
}

// Runs one start-up stage: its result goes to lastResult; a failure is reported with the stage's message.
template <typename Stage> bool RunStage(Stage stage, const wchar_t* message)
{
    lastResult = stage();
    return lastResult >= 0 || StageFailed(message);
}

void ReleaseFiles()
{
    WriteLog(L"Releasing files...", 0, true);
    if (fontFactory) fontFactory.reset();
    // model importer Destroy(false)
    if (fbxImporter) {
        fbxImporter->Destroy(false);
        fbxImporter = nullptr;
    }
    WriteLog(L" done!\n", 1, false);
    WriteLog(L"----> END OF DEBUG CONSOLE <----\n", 0, true);
    CloseLogFile();
}

} // namespace

bool InitializeApplication(HINSTANCE instance, int cmdShow)
{
    PrimeCpuHistory();
    OpenLogFile();
    WriteLog(L"---> START OF DEBUG CONSOLE <---\n", 0, true);
    LoadConfiguration();
    if (Settings.Debug) {
        if (!RunStage(CreateDebugConsole, L"Debug monitor creation failed! Program will now terminate.")) return false;
        DevConsole.enabled = true;
        // The console key opens the console by its position; whatever it types there (a dead accent
        // on many layouts) must not reach the line.
        SetKeyWithoutText(static_cast<WORD>(Settings.kDevConsole & 0xFFFF));
        DebugToggles.showPanel = false;
        DebugToggles.panelMode = 0;
        DebugToggles.showPhysics = false;
        selectedEntityIndex = 0;
    }
    GameState = Starting;
    CreateMainWindow(instance);
    JournalSetWindow(mainWindow);
    ShowWindow(mainWindow, cmdShow);

    if (!RunStage(EnumerateHardware, L"Hardware enumeration failed! Program will now terminate.")) return false;
    if (!RunStage(InitializeDirect3D, L"DirectX11 initialization failed! Program will now terminate.")) return false;
    if (!RunStage(InitializeInput, L"HID objects registration failed! Program will now terminate.")) return false;
    if (!RunStage(LoadShaders, L"Shaders initialization failed! Program will now terminate.")) return false;
    if (!RunStage(CreateFonts, L"Fonts initialization failed! Program will now terminate.")) return false;
    if (!RunStage(LoadStartingGraphics, L"Graphics initialization failed! Program will now terminate.")) return false;
    if (!RunStage(InitializePhysics, L"Physics initialization failed! Program will now terminate.")) return false;
    if (!RunStage(InitializeModelImport, L"Could not load starting files! Program will now terminate.")) return false;

    ShowCursor(FALSE);
    ClipCursor(&Settings.windowRect);
    GameState = StartupDone;
    WriteLog(L"Entering main loop...\n", 0, true);
    Camera.lookEnabled = true;
    GameState = Playing;
    return true;
}

void UpdateFrame()
{
    TickFrameClock();
    if (GetFocus() == mainWindow && mainWindow) {
        ShowCursor(FALSE);
        ClipCursor(&Settings.windowRect);
    }
    UpdateGameState();
    UpdateWorld();
    BeginFrame();
}

void EndFrame()
{
    DrawConsole(FrameClock.frameTime);
    if (Settings.Debug) DrawDebugOverlay();
    FlushText(consolasFont);
    FlushText(arialFont);
    TakeSnapshotIfPressed(); // the frame as it is about to be presented
    PresentFrame();
    EndInputFrame();
}

void ShutdownApplication()
{
    // A snapshot taken in the last frames is still written, and logged before the closing lines.
    CollectSnapshots(true);
    WriteDebugConsole(L"\n");
    WriteLog(L"Main loop terminated!\n", 0, true);
    ReleaseDirect3D();
    ReleaseFiles();
}

int WinMain(HINSTANCE instance, HINSTANCE, char*, int cmdShow)
{
    // A failed start is no success for the launcher or script that started the game.
    if (!InitializeApplication(instance, cmdShow)) return 1;
    BuildStartingScene();
    MSG msg{};
    // WM_QUIT's code: messages taken after it (a key released after "quit") must not replace it.
    int exitCode = 0;
    bool running = true;
    // A replay that is over (its journal ends, its window was closed) leaves without another frame.
    while (running && JournalBeginFrame()) {
        while (JournalPeekMessage(&msg)) {
            if (msg.message == WM_QUIT) {
                running = false;
                exitCode = static_cast<int>(msg.wParam);
                continue;
            }
            // raw input and key-downs reach the input devices first
            if (msg.message == WM_INPUT || msg.message == WM_KEYDOWN) HandleInputMessage(msg);
            JournalTranslateMessage(&msg);
            JournalDispatchMessage(&msg);
        }
        UpdateFrame();
        DrawGridPass();
        DrawEntityPass();
        DrawOverlayPass();
        EndFrame();
        JournalEndFrame();
        JournalWaitWhileMinimised(mainWindow);
    }
    FinishRun();
    return exitCode;
}

void FinishRun()
{
    const std::string journalLine = FinishJournal(WorldHash());
    ShutdownApplication();
    if (!journalLine.empty()) {
        std::printf("%s\n", journalLine.c_str());
        std::fflush(stdout);
    }
}

void EndSession()
{
    FinishRun();
    std::exit(0);
}
