// Direct3D 11, DXGI and the HLSL compiler: the real interface on Windows, our stand-in on Linux. The
// system's code includes this header, never a platform's own, so the platform choice stays here and in the
// build.
#pragma once

#if defined(_WIN32)
#include "platform/windows/d3d11_api.h"
#else
#include "platform/linux/d3d11/d3d11.h"
#endif
