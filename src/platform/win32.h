// Win32: window, messages, message boxes, settings files, console, error texts, clocks: the real interface
// on Windows, our stand-in on Linux. The system's code includes this header, never a platform's own, so the
// platform choice stays here and in the build.
#pragma once

#if defined(_WIN32)
#include "platform/windows/windows_api.h"
#else
#include "platform/linux/win32/windows.h"
#endif

#include "platform/system.h"
