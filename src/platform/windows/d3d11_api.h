// DXGI, Direct3D 11 and the HLSL compiler on Windows: the real interface, and the one helper of our
// layer the system's code calls.
#pragma once

#include "platform/win32.h"

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

// CopyBackBufferBottomUp (platform/system.h) reads the back buffer through a staging texture.
