// HLSL to SPIR-V through shaderc.
#include <cstring>

#include <shaderc/shaderc.h>

#include "platform/linux/d3dcompiler/hlsl_to_spirv.h"

namespace {

shaderc_compiler_t Compiler()
{
    // One compiler for the process: initialising glslang is the expensive part.
    static shaderc_compiler_t compiler = shaderc_compiler_initialize();
    return compiler;
}

} // namespace

bool CompileHlslToSpirv(const char* source, std::size_t size, const char* name, const char* entryPoint, bool vertex,
                        std::vector<std::uint32_t>* words, std::string* message)
{
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    shaderc_compile_options_set_source_language(options, shaderc_source_language_hlsl);
    // Keeps the semantic strings, which link the stages and check the input layout.
    shaderc_compile_options_set_hlsl_functionality1(options, true);
    shaderc_compile_options_set_hlsl_io_mapping(options, true);
    shaderc_compile_options_set_auto_map_locations(options, true);
    // Level zero keeps the names.
    shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_zero);
    shaderc_compilation_result_t result = shaderc_compile_into_spv(
        Compiler(), source, size, vertex ? shaderc_vertex_shader : shaderc_fragment_shader, name, entryPoint, options);
    shaderc_compile_options_release(options);
    const bool compiled = shaderc_result_get_compilation_status(result) == shaderc_compilation_status_success;
    if (compiled) {
        words->resize(shaderc_result_get_length(result) / 4);
        std::memcpy(words->data(), shaderc_result_get_bytes(result), words->size() * 4);
    } else {
        *message = shaderc_result_get_error_message(result);
    }
    shaderc_result_release(result);
    return compiled;
}
