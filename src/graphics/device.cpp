/*
 * Builds the Direct3D 11 objects the renderer shares through GraphicsContext, shows finished
 * frames and tears the objects down. InitializeDirect3D works in dependency order: the device and
 * swap chain come first, then the depth buffer, the back buffer's view and the fixed states, most
 * of which it binds at once. A failing step stores its code in lastResult, reports it and returns,
 * leaving the fields filled so far in place. ReleaseDirect3D accepts such a partly filled record
 * because it tests each pointer. The window, the settings and, with VSync, the monitor's refresh
 * rate must be known before start-up.
 */
#include "graphics/device.h"

#include "app/application.h"
#include "app/settings.h"
#include "app/window.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/hardware.h"

GraphicsContextRecord GraphicsContext;

HRESULT InitializeDirect3D()
{
    WriteLog(L"Initializing D3D11...", 0, true);
    GraphicsContextRecord& g = GraphicsContext;

    DXGI_SWAP_CHAIN_DESC swapDesc{};
    swapDesc.BufferDesc.Width = static_cast<UINT>(Settings.ResolutionX);
    swapDesc.BufferDesc.Height = static_cast<UINT>(Settings.ResolutionY);
    // The rate matters to DXGI when it chooses a fullscreen mode; 0/1 leaves it unspecified.
    // Waiting for the vertical blank is decided separately, in PresentFrame.
    if (Settings.VSync)
        swapDesc.BufferDesc.RefreshRate = {HardwareInfo.refreshNumerator, HardwareInfo.refreshDenominator};
    else
        swapDesc.BufferDesc.RefreshRate = {0, 1};
    // Not an sRGB format, so shader output is stored without gamma conversion.
    swapDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    swapDesc.SampleDesc = {1, 0};
    swapDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    swapDesc.BufferCount = Settings.TripleBuffering ? 3 : 1;
    swapDesc.OutputWindow = mainWindow;
    swapDesc.Windowed = Settings.Fullscreen ? FALSE : TRUE;
    // After each Present the back buffer's contents are undefined, so a frame cannot build on the
    // pixels of the one before. Buffer 0 is the one to draw to every time, which lets a single
    // render target view serve the whole run.
    swapDesc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    // Lets DXGI change the display mode to suit the window's size when it goes fullscreen.
    swapDesc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

    // Only level 11_0 is asked for, so hardware that cannot provide it fails here instead of
    // starting at a lower level.
    const D3D_FEATURE_LEVEL featureLevels[] = {D3D_FEATURE_LEVEL_11_0};
    lastResult =
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, featureLevels, 1,
                                      D3D11_SDK_VERSION, &swapDesc, &g.swapChain, &g.device, nullptr, &g.context);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create swapchain.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }

    D3D11_TEXTURE2D_DESC depthDesc{};
    // Size and sample count have to equal the back buffer's, because Direct3D requires views bound
    // together to match. A change to either description must be made in both.
    depthDesc.Width = static_cast<UINT>(Settings.ResolutionX);
    depthDesc.Height = static_cast<UINT>(Settings.ResolutionY);
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.SampleDesc = {1, 0};
    depthDesc.Usage = D3D11_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ID3D11Texture2D* depthTexture = nullptr;
    lastResult = g.device->CreateTexture2D(&depthDesc, nullptr, &depthTexture);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create depth stencil texture.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }

    D3D11_DEPTH_STENCIL_DESC depthState{};
    depthState.DepthEnable = TRUE;
    depthState.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    // A pixel at exactly the stored depth is rejected, so of two surfaces at equal depth the one
    // drawn first stays visible.
    depthState.DepthFunc = D3D11_COMPARISON_LESS;
    depthState.StencilEnable = FALSE;
    lastResult = g.device->CreateDepthStencilState(&depthState, &g.depthOnState);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create depth stencil state.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    // The same description serves for the second state. Turning DepthEnable off stops depth writes
    // as well as the test, whatever the write mask says, so 2D drawing leaves the depth buffer
    // untouched.
    depthState.DepthEnable = FALSE;
    lastResult = g.device->CreateDepthStencilState(&depthState, &g.depthOffState);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create depth stencil state.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    g.context->OMSetDepthStencilState(g.depthOnState, 1);

    D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{};
    viewDesc.Format = DXGI_FORMAT_D32_FLOAT;
    viewDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    viewDesc.Texture2D.MipSlice = 0;
    // The view takes its own reference to the texture, so the local one can go before the result
    // is checked, on success and failure alike.
    lastResult = g.device->CreateDepthStencilView(depthTexture, &viewDesc, &g.depthStencilView);
    // Only the view keeps the depth texture.
    depthTexture->Release();
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create depth stencil view.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }

    ID3D11Texture2D* backBuffer = nullptr;
    // GetBuffer adds a reference that is given back below once the view exists. A back buffer
    // reference kept here would hold the buffer alive after the swap chain is released.
    lastResult = g.swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer));
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create surface buffer.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    // With no description the view takes the buffer's own format and its top mip level.
    lastResult = g.device->CreateRenderTargetView(backBuffer, nullptr, &g.renderTargetView);
    backBuffer->Release();
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create render target.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    // The binding survives Present with this swap effect, so it need not be repeated for each
    // frame.
    g.context->OMSetRenderTargets(1, &g.renderTargetView, g.depthStencilView);

    D3D11_RASTERIZER_DESC rasterizer{};
    rasterizer.FillMode = D3D11_FILL_SOLID;
    rasterizer.CullMode = D3D11_CULL_BACK;
    rasterizer.FrontCounterClockwise = FALSE;
    rasterizer.DepthBias = 0;
    rasterizer.DepthBiasClamp = 0.0f;
    rasterizer.SlopeScaledDepthBias = 0.0f;
    rasterizer.DepthClipEnable = TRUE;
    rasterizer.ScissorEnable = FALSE;
    rasterizer.MultisampleEnable = FALSE;
    rasterizer.AntialiasedLineEnable = FALSE;
    lastResult = g.device->CreateRasterizerState(&rasterizer, &g.rasterizerState);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create rasterizer state.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }

    // Maps clip space onto the whole back buffer, with depth kept in its full 0 to 1 range.
    D3D11_VIEWPORT viewport{};
    viewport.TopLeftX = 0.0f;
    viewport.TopLeftY = 0.0f;
    viewport.Width = static_cast<FLOAT>(Settings.ResolutionX);
    viewport.Height = static_cast<FLOAT>(Settings.ResolutionY);
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
    g.context->RSSetViewports(1, &viewport);

    D3D11_BLEND_DESC blend{};
    blend.AlphaToCoverageEnable = FALSE;
    blend.IndependentBlendEnable = FALSE;
    blend.RenderTarget[0].BlendEnable = TRUE;
    // Ordinary transparency for colours that are not premultiplied: a source alpha of 0.25 gives a
    // quarter of the new colour plus three quarters of the old. The result depends on drawing
    // order, so what lies behind must be drawn first.
    blend.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    blend.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    blend.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    // Alpha itself is not mixed: the source value replaces the stored one, here 0.25.
    blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    blend.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    blend.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    lastResult = g.device->CreateBlendState(&blend, &g.alphaBlendState);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create alpha blending state.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    g.context->OMSetBlendState(g.alphaBlendState, nullptr, 0xFFFFFFFFu);

    WriteLog(L" done!\n", 1, false);
    return 0;
}

namespace {

// Clearing the pointer makes a second release harmless and lets null tests elsewhere, such as
// those in PresentFrame and DrawDebugOverlay, see that the object is gone.
template <class T> void ReleaseObject(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

} // namespace

void ReleaseDirect3D()
{
    WriteLog(L"Cleaning D3D11...", 0, true);
    GraphicsContextRecord& g = GraphicsContext;
    // DXGI does not allow a swap chain to be released while fullscreen, so it goes back to
    // windowed mode first.
    if (g.swapChain) g.swapChain->SetFullscreenState(FALSE, nullptr);
    ReleaseObject(g.swapChain);
    // This drops only the record's own reference. Objects made from the device keep it alive until
    // they are released too, so it may come before them.
    ReleaseObject(g.device);
    ReleaseObject(g.context);
    ReleaseObject(g.renderTargetView);
    ReleaseObject(g.depthStencilView);
    // The states are released too, so that nothing of the device outlives it.
    ReleaseObject(g.depthOnState);
    ReleaseObject(g.depthOffState);
    ReleaseObject(g.rasterizerState);
    ReleaseObject(g.alphaBlendState);
    WriteLog(L" done!\n", 1, false);
}

void PresentFrame()
{
    // Null before start-up and after ReleaseDirect3D; there is then nothing to show.
    if (!GraphicsContext.swapChain) return;
    // With VSync the call may block until the vertical blank, which also paces the loop. Without
    // it, a busy GPU makes Present return an error at once instead of stalling; the result is not
    // read, and the loop goes on to its next frame.
    if (Settings.VSync)
        GraphicsContext.swapChain->Present(1, 0);
    else
        GraphicsContext.swapChain->Present(0, DXGI_PRESENT_DO_NOT_WAIT);
}
