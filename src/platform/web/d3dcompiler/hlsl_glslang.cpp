// HLSL to SPIR-V through glslang's own API, with the options the Linux build gives shaderc: HLSL
// for Vulkan 1.0 (SPIR-V 1.0), hlsl_functionality1, HLSL I/O mapping, automatic locations, and no
// optimisation.
// glslang was built with its HLSL front end; its headers show that part only when told so.
#define ENABLE_HLSL 1
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "platform/linux/d3dcompiler/hlsl_to_spirv.h"

bool CompileHlslToSpirv(const char* source, std::size_t size, const char* name, const char* entryPoint, bool vertex,
                        std::vector<std::uint32_t>* words, std::string* message)
{
    // Once for the program: it builds glslang's tables of built-ins.
    static const bool initialised = glslang::InitializeProcess();
    if (!initialised) {
        *message = "the HLSL compiler could not start";
        return false;
    }
    const EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    const char* strings[] = {source};
    const int lengths[] = {static_cast<int>(size)};
    const char* names[] = {name};
    shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        *message = std::string(shader.getInfoLog()) + shader.getInfoDebugLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages) || !program.mapIO()) {
        *message = std::string(program.getInfoLog()) + program.getInfoDebugLog();
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    options.generateDebugInfo = false;
    words->clear();
    glslang::GlslangToSpv(*program.getIntermediate(stage), *words, &options);
    if (words->empty()) {
        *message = "no SPIR-V came out";
        return false;
    }
    return true;
}
