// The device, its immediate context, the swap chain and the render states bound for the whole run.
#pragma once

#include "platform/d3d11.h"

struct GraphicsContextRecord {
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swapChain = nullptr;
    ID3D11RenderTargetView* renderTargetView = nullptr;
    ID3D11DepthStencilView* depthStencilView = nullptr;
    ID3D11DepthStencilState* depthOnState = nullptr;  // 3D passes
    ID3D11DepthStencilState* depthOffState = nullptr; // 2D passes and overlays
    ID3D11RasterizerState* rasterizerState = nullptr; // created, never bound
    ID3D11BlendState* alphaBlendState = nullptr;      // bound for the whole run
};

extern GraphicsContextRecord GraphicsContext;

// Start-up stage: device, context and swap chain for mainWindow at ResolutionX x ResolutionY,
// depth buffer, states, render target, viewport, blending. 0 or the failing call's code
// (reported; also in lastResult).
HRESULT InitializeDirect3D();
// Shutdown: leaves fullscreen, releases swap chain, device, context and the two views.
void ReleaseDirect3D();
// The Present step of the end of the frame: sync interval 1 with VSync, else 0 without waiting.
void PresentFrame();
