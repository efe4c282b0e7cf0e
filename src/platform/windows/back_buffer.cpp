// The back buffer read back through a staging texture (the snapshot key).
#include "platform/d3d11.h"

#include <cstring>
#include <utility>

namespace {
// Takes null and clears the pointer afterwards, so one cleanup path serves whichever objects were
// obtained.
template <typename T> void Release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}
} // namespace

bool CopyBackBufferBottomUp(IDXGISwapChain* swapChain, std::vector<std::uint8_t>* rgba, UINT* width, UINT* height)
{
    if (!swapChain || !rgba || !width || !height) return false;
    ID3D11Texture2D* backBuffer = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11Texture2D* staging = nullptr;
    // GetBuffer and GetDevice each hand over a reference, which the releases at the end give back.
    bool ok = SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer))) &&
              SUCCEEDED(swapChain->GetDevice(IID_PPV_ARGS(&device)));
    D3D11_TEXTURE2D_DESC desc{};
    if (ok) {
        device->GetImmediateContext(&context);
        backBuffer->GetDesc(&desc);
        // Both formats take four bytes a pixel, which the row size and the red-blue swap below
        // rely on; any other format is refused.
        ok = desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM || desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    }
    if (ok) {
        D3D11_TEXTURE2D_DESC copyDesc = desc;
        copyDesc.MipLevels = 1;
        copyDesc.ArraySize = 1;
        copyDesc.SampleDesc = {1, 0};
        // Only a staging texture can be mapped for reading, and it may have no bind flags. Size
        // and format stay the back buffer's, as CopyResource needs.
        copyDesc.Usage = D3D11_USAGE_STAGING;
        copyDesc.BindFlags = 0;
        copyDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        copyDesc.MiscFlags = 0;
        ok = SUCCEEDED(device->CreateTexture2D(&copyDesc, nullptr, &staging));
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (ok) {
        context->CopyResource(staging, backBuffer);
        // Without a do-not-wait flag, Map blocks until the GPU has finished the copy.
        ok = SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
    }
    if (ok) {
        // The output rows are packed, while the mapped rows may be padded to RowPitch, so each row
        // is copied by itself. With a height of 3, target row 0 takes source row 2.
        const std::size_t pitch = static_cast<std::size_t>(desc.Width) * 4;
        rgba->resize(pitch * desc.Height);
        const bool swapRedBlue = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Direct3D's row 0 is the top: the bottom row goes first.
            const auto* source = static_cast<const std::uint8_t*>(mapped.pData) +
                                 static_cast<std::size_t>(desc.Height - 1 - y) * mapped.RowPitch;
            std::uint8_t* target = rgba->data() + y * pitch;
            std::memcpy(target, source, pitch);
            if (swapRedBlue)
                for (std::size_t x = 0; x < pitch; x += 4) std::swap(target[x], target[x + 2]);
        }
        context->Unmap(staging, 0);
        *width = desc.Width;
        *height = desc.Height;
    }
    // Success and failure both pass here.
    Release(staging);
    Release(context);
    Release(device);
    Release(backBuffer);
    return ok;
}
