// HLSL of one stage to SPIR-V, with the semantic strings kept (they link the stages and check the
// input layout) and the names kept (no optimisation). shaderc on Linux (hlsl_shaderc.cpp), glslang's
// own API in the browser (web/d3dcompiler/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// False and the compiler's message when the source does not compile for the stage.
bool CompileHlslToSpirv(const char* source, std::size_t size, const char* name, const char* entryPoint, bool vertex,
                        std::vector<std::uint32_t>* words, std::string* message);
