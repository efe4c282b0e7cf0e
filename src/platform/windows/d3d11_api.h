// DXGI, Direct3D 11 and the HLSL compiler on Windows: the real interface, and the one helper of our
// layer the system's code calls.
#pragma once

#include "platform/windows/windows_api.h"

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

#include <cstdint>
#include <vector>

// The swap chain's back buffer as RGBA8 rows with the bottom row first (the order the Linux layer
// holds them in), copied through a staging texture: draws issued so far included.
bool CopyBackBufferBottomUp(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height);
