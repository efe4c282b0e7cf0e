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
// The entry point's body: start-up, starting scene, main loop, shutdown. Returns the exit code.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char* cmdLine, int cmdShow);
