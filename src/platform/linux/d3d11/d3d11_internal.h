// Shared between the files of the graphics layer; nothing outside src/platform includes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d11.h"
#include "platform/test_hooks.h"

// True (with the code) when a fault was set for this call; the call must then fail at once.
// kind: the bind flags for CreateBuffer, else 0.
bool TakeGraphicsFault(GraphicsCall call, HRESULT* code, UINT kind = 0);

std::string NarrowText(const wchar_t* text);

// MemAvailable of a /proc/meminfo text, in bytes; none when the line is missing or unreadable.
std::optional<std::uint64_t> AvailableMemory(std::string_view meminfo);
// The bytes a new texture or back buffer may take: the machine's available memory and, under an
// address-space limit, what is left below it (all ones when neither is known). In a page: what the
// wasm heap can still grow into.
std::uint64_t MemoryRoom();

// A compiled shader blob: this header, then the SPIR-V words.
struct ShaderBlobHeader {
    std::uint32_t magic; // kShaderBlobMagic
    std::uint32_t stage; // ShaderStage
};
constexpr std::uint32_t kShaderBlobMagic = 0x4853564Bu; // "KVSH"
enum ShaderStage : std::uint32_t { kVertexStage = 0, kPixelStage = 1 };

struct ShaderInput {
    std::string semantic; // upper case with its index: "POSITION0", "COLOR0"
    std::uint32_t location;
};
struct ShaderBlock {
    std::string name; // the uniform block's name in the GLSL
    std::uint32_t binding;
};
// A texture sampled through a sampler: one GLSL sampler2D, read from texture unit `texture`.
struct ShaderSampler {
    std::string name;
    std::uint32_t texture; // register tN
    std::uint32_t sampler; // register sM
};
struct ShaderTranslation {
    std::string glsl;
    std::vector<ShaderInput> inputs; // vertex stage only
    std::vector<ShaderBlock> blocks;
    std::vector<ShaderSampler> samplers;
};

// Checks the blob is a compiled shader of that stage and turns it into GLSL 330. depthFixup maps
// Direct3D's 0..1 clip depth to GL's -1..1 where the driver cannot be told. E_INVALIDARG for a
// blob of another stage or no blob at all; E_FAIL when SPIRV-Cross refuses it.
HRESULT TranslateShader(const void* bytecode, std::size_t length, ShaderStage stage, bool depthFixup,
                        ShaderTranslation* out);

// "COLOR" -> "COLOR0", "texcoord1" -> "TEXCOORD1".
std::string NormalizeSemantic(const std::string& semantic);
