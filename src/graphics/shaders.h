// The three shader programs and the one that is bound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d11.h"

struct ShaderProgram {
    bool loaded = false;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11InputLayout* inputLayout = nullptr;
    ID3D11GeometryShader* geometryShader = nullptr;
    ID3D11HullShader* hullShader = nullptr;
    ID3D11ComputeShader* computeShader = nullptr;
    ID3D11DomainShader* domainShader = nullptr;
    ID3D11Buffer* vertexBuffer = nullptr;
    std::uint32_t stride = 0;
    std::uint32_t capacity = 0;
    std::uint32_t offset = 0;

    ShaderProgram() = default;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // Releases the vertex shader, pixel shader and input layout (not the vertex buffer).
    ~ShaderProgram();
};

// "POSITION" float3 at 0, "COLOR" float4 appended: the layout of Vertex.
extern const D3D11_INPUT_ELEMENT_DESC vertexLayout[2];

extern ShaderProgram mainProgram;  // "main", stride 32: never drawn with
extern ShaderProgram testProgram;  // "test": the 3D passes
extern ShaderProgram plainProgram; // "plain": the 2D passes and overlays
extern ShaderProgram* currentProgram;

// Start-up stage: "main", "test", "plain" from ./Shaders/. 0 or lastResult of the failing call.
HRESULT LoadShaders();
// Compiles ./Shaders/<name>.hlsl (entry points "VShader", "PShader") and creates the program's
// objects and its vertex buffer of stride x capacity bytes. False after a reported failure.
bool LoadShaderProgram(ShaderProgram& program, std::uint32_t stride, std::uint32_t capacity, const std::wstring& name);
// Binds the program unless it is already current. False (nothing bound) when it never loaded.
bool UseProgram(ShaderProgram& program);
