// Raw Input: keyboard, mouse and HID reports: the real interface on Windows, our stand-in on Linux. The
// system's code includes this header, never a platform's own, so the platform choice stays here and in the
// build.
#pragma once

#if defined(_WIN32)
#include "platform/windows/rawinput_api.h"
#else
#include "platform/linux/rawinput/raw_input.h"
#endif
