/*
 * Compiles the shader programs at start-up and keeps track of which one is bound. LoadShaders
 * loads them in a fixed order and stops at the first failure, whose code is left in lastResult.
 * UseProgram then switches between loaded programs and skips the work when the requested one is
 * current, so code that changes the vertex buffer binding itself has to restore it.
 */
#include "graphics/shaders.h"

#include "app/application.h"
#include "diagnostics/failure.h"
#include "diagnostics/log.h"
#include "graphics/device.h"

// The position takes bytes 0 to 11 and the colour bytes 12 to 27, which gives the 28-byte stride
// of the programs drawn with this layout.
const D3D11_INPUT_ELEMENT_DESC vertexLayout[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

ShaderProgram mainProgram;
ShaderProgram testProgram;
ShaderProgram plainProgram;
// Points at one of the programs above without owning it, and is null until the first successful
// UseProgram.
ShaderProgram* currentProgram = nullptr;

ShaderProgram::~ShaderProgram()
{
    if (vertexShader) vertexShader->Release();
    if (pixelShader) pixelShader->Release();
    if (inputLayout) inputLayout->Release();
}

HRESULT LoadShaders()
{
    WriteLog(L"Loading shaders...", 0, true);
    if (!LoadShaderProgram(mainProgram, 32, 512, L"main")) return lastResult;
    if (!LoadShaderProgram(testProgram, 28, 512, L"test")) return lastResult;
    if (!LoadShaderProgram(plainProgram, 28, 512, L"plain")) return lastResult;
    WriteLog(L" done!\n", 1, false);
    return 0;
}

bool LoadShaderProgram(ShaderProgram& program, std::uint32_t stride, std::uint32_t capacity, const std::wstring& name)
{
    ID3D11Device* device = GraphicsContext.device;
    const std::wstring path = L"./Shaders/" + name + L".hlsl";

    ID3DBlob* blob = nullptr;
    lastResult = D3DCompileFromFile(path.c_str(), nullptr, nullptr, "VShader", "vs_4_0", 0, 0, &blob, nullptr);
    if (FAILED(lastResult)) {
        LogUnopenedFile(path, false);
        ReportFailure(L"Unable to compile shader from file.\nError code: %s (0x%X)", lastResult);
        return false;
    }
    lastResult =
        device->CreateVertexShader(blob->GetBufferPointer(), blob->GetBufferSize(), nullptr, &program.vertexShader);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create shader.\nError code: %s (0x%X)", lastResult);
        blob->Release();
        return false;
    }
    // The layout is checked against the input signature in the compiled vertex shader, so the blob
    // must live until this call is over.
    lastResult = device->CreateInputLayout(vertexLayout, 2, blob->GetBufferPointer(), blob->GetBufferSize(),
                                           &program.inputLayout);
    blob->Release();
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create input layout from shader.\nError code: %s (0x%X)", lastResult);
        return false;
    }

    lastResult = D3DCompileFromFile(path.c_str(), nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &blob, nullptr);
    if (FAILED(lastResult)) {
        LogUnopenedFile(path, false);
        ReportFailure(L"Unable to compile shader from file.\nError code: %s (0x%X)", lastResult);
        return false;
    }
    lastResult =
        device->CreatePixelShader(blob->GetBufferPointer(), blob->GetBufferSize(), nullptr, &program.pixelShader);
    blob->Release();
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create shader.\nError code: %s (0x%X)", lastResult);
        return false;
    }

    D3D11_BUFFER_DESC bufferDesc{};
    // Room for a fixed number of vertices: 28 * 512 is 14336 bytes. Dynamic usage with CPU write
    // access lets the contents be replaced between draws.
    bufferDesc.ByteWidth = stride * capacity;
    bufferDesc.Usage = D3D11_USAGE_DYNAMIC;
    bufferDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bufferDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    lastResult = device->CreateBuffer(&bufferDesc, nullptr, &program.vertexBuffer);
    if (FAILED(lastResult)) {
        ReportFailure(L"Unable to create shader's vertex buffer.\nError code: %s (0x%X)", lastResult);
        return false;
    }

    program.stride = stride;
    program.capacity = capacity;
    // Set last, after every object has been created, so UseProgram refuses a program whose loading
    // stopped half way.
    program.loaded = true;
    return true;
}

bool UseProgram(ShaderProgram& program)
{
    if (!program.loaded) return false;
    // Relies on nobody else having changed the bindings since the last switch.
    if (currentProgram == &program) return true;
    currentProgram = &program;
    ID3D11DeviceContext* context = GraphicsContext.context;
    context->IASetVertexBuffers(0, 1, &program.vertexBuffer, &program.stride, &program.offset);
    context->VSSetShader(program.vertexShader, nullptr, 0);
    context->PSSetShader(program.pixelShader, nullptr, 0);
    context->IASetInputLayout(program.inputLayout);
    // Stages for which the program has no shader are set to null, so nothing from an earlier
    // binding remains active in them.
    context->GSSetShader(program.geometryShader, nullptr, 0);
    context->HSSetShader(program.hullShader, nullptr, 0);
    context->CSSetShader(program.computeShader, nullptr, 0);
    context->DSSetShader(program.domainShader, nullptr, 0);
    return true;
}
