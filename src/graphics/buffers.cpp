/*
 * Creates the constant and index buffers that the drawing code shares, and holds the common
 * matrices. LoadStartingGraphics has to run once the device and context exist and before anything
 * draws with these buffers; after it, a draw passes its matrices to SetTransforms, which uploads
 * them through UpdateBuffer. The other functions make vertex and index buffers and project a point
 * for the overlay.
 */
#include "graphics/buffers.h"

#include <cstring>
#include <numbers>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/device.h"
#include "world/player.h"

ID3D11Buffer* constantBuffer = nullptr;
ID3D11Buffer* indexBuffer = nullptr;

Matrix identityMatrix;
Matrix objectWorld;
Matrix sceneView;
Matrix sceneProjection;
Matrix overlayView;
Matrix overlayProjection;

HRESULT LoadStartingGraphics()
{
    WriteLog(L"Loading starting graphics...", 0, true);
    ID3D11Device* device = GraphicsContext.device;
    ID3D11DeviceContext* context = GraphicsContext.context;

    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = sizeof(DrawConstants);
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    lastResult = device->CreateBuffer(&desc, nullptr, &constantBuffer);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create constant buffer.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    // Usage and CPU access carry over from the constant buffer; only the size (512 * 4 = 2048
    // bytes) and the binding change.
    desc.ByteWidth = kIndexBufferIndices * sizeof(std::uint32_t);
    desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    lastResult = device->CreateBuffer(&desc, nullptr, &indexBuffer);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create index buffer.\nError code: %s (0x%X)", lastResult);
        return lastResult;
    }
    context->IASetIndexBuffer(indexBuffer, DXGI_FORMAT_R32_UINT, 0);
    // The binding lasts, so SetTransforms can rewrite the contents later without binding again.
    context->VSSetConstantBuffers(0, 1, &constantBuffer);

    const Float3 eye{0.0f, 0.0f, -1.0f};
    const Float3 target{0.0f, 0.0f, 0.0f};
    const Float3 up{0.0f, 1.0f, 0.0f};
    identityMatrix = IdentityMatrix();
    objectWorld = IdentityMatrix();
    sceneView = LookAtMatrix(eye, target, up);
    overlayView = sceneView;
    sceneProjection = PerspectiveMatrix(
        std::numbers::pi_v<float> / 4.0f,
        static_cast<float>(Settings.WindowWidth) / static_cast<float>(Settings.WindowHeight), 0.001f, 10000.0f);
    overlayProjection = OrthographicMatrix(static_cast<float>(Settings.ResolutionX),
                                           static_cast<float>(Settings.ResolutionY), 0.001f, 10000.0f);

    // The camera's goals repeat the eye and target of sceneView, so both start from the same view.
    Camera.eyeGoal = eye;
    Camera.eyeSmoothing = 1.0;
    Camera.focusGoal = target;
    Camera.focusSmoothing = 1.0;

    WriteLog(L" done!\n", 1, false);
    return 0;
}

HRESULT UpdateBuffer(ID3D11DeviceContext* context, ID3D11Buffer* buffer, const void* data, std::uint32_t size)
{
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Write-discard gives up the old contents, so data must hold everything the next draw reads.
    HRESULT hr = context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(hr)) {
        ReportFailure(L"Unable to map buffer data.\nError code: %s (0x%X)", hr);
        return hr;
    }
    D3D11_BUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    if (size > desc.ByteWidth) {
        // The buffer is already mapped here and must be unmapped before the early return.
        context->Unmap(buffer, 0);
        hr = DISP_E_BUFFERTOOSMALL;
        ReportFailure(L"Unable to fill buffer with data.\nError code: %s (0x%X)", hr);
        return hr;
    }
    // With size 0, data is not read and may be null.
    if (size > 0) std::memcpy(mapped.pData, data, size);
    context->Unmap(buffer, 0);
    return 0;
}

// The caller owns the returned buffer. bytes is narrowed to a UINT, so it must fit in 32 bits.
ID3D11Buffer* CreateDynamicVertexBuffer(ID3D11Device* device, std::size_t bytes)
{
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(bytes);
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    ID3D11Buffer* buffer = nullptr;
    return SUCCEEDED(device->CreateBuffer(&desc, nullptr, &buffer)) ? buffer : nullptr;
}

ID3D11Buffer* CreateRepeatedIndexBuffer(ID3D11Device* device, const std::uint32_t* pattern, std::size_t count,
                                        std::size_t copies, std::uint32_t stride)
{
    std::vector<std::uint32_t> indices(copies * count);
    // With a stride of 8, copy 2 of the pattern 0, 3, 2 becomes 16, 19, 18.
    for (std::size_t copy = 0; copy < copies; ++copy)
        for (std::size_t k = 0; k < count; ++k)
            indices[copy * count + k] = static_cast<std::uint32_t>(copy * stride) + pattern[k];
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(indices.size() * sizeof(std::uint32_t));
    desc.Usage = D3D11_USAGE_IMMUTABLE;
    desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    // An immutable buffer takes its data at creation, so indices has to live only until
    // CreateBuffer returns.
    const D3D11_SUBRESOURCE_DATA data{indices.data(), 0, 0};
    ID3D11Buffer* buffer = nullptr;
    return SUCCEEDED(device->CreateBuffer(&desc, &data, &buffer)) ? buffer : nullptr;
}

void SetTransforms(const Matrix& world, const Matrix& view, const Matrix& projection, ID3D11DeviceContext* context,
                   ID3D11Buffer* buffer, Float4 color)
{
    DrawConstants constants;
    // HLSL reads constant matrices column by column by default, hence the transposes.
    constants.world = TransposeMatrix(world);
    constants.view = TransposeMatrix(view);
    constants.projection = TransposeMatrix(projection);
    constants.color = color;
    UpdateBuffer(context, buffer, &constants, sizeof constants);
}

Float3 ProjectToScreen(const Matrix& matrix, Float3 point, float width, float height)
{
    const Float4 v = TransformPoint(matrix, point);
    // The y term reduces to -v.y * height / 2, which turns y downwards around the screen centre.
    // For v = (1, 0.5, 2) on 1000 by 800 the result is (250, -100, 2). v.z must not be 0.
    const float sx = v.x * width * 0.5f;
    const float sy = (1.0f - (v.y + 2.0f) * 0.5f) * height;
    return {sx / v.z, sy / v.z, v.z};
}
