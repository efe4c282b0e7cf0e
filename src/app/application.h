// Start-up, the main loop's frame steps and shutdown.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Result of the last start-up stage or graphics call.
extern HRESULT lastResult;

bool InitializeApplication(HINSTANCE instance, int cmdShow);
void UpdateFrame();
void EndFrame();
void ShutdownApplication();
// The end of a run: the journal finished (its line printed), then shutdown with the closing lines.
void FinishRun();
// The user logs off or the system shuts down while the game runs (WM_ENDSESSION): the process may
// end once the window procedure returns, so the run ends here, and the process with exit code 0.
[[noreturn]] void EndSession();
// The entry point's body: start-up, starting scene, main loop, shutdown. Returns the exit code.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow);
