// D3DCompile and D3DCompileFromFile (HLSL to SPIR-V: hlsl_to_spirv.h), and SPIR-V to the GL
// profile's GLSL (330, or 300 es) on SPIRV-Cross.
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <spirv_cross_c.h>

#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/linux/d3d11/gl_context.h"
#include "platform/linux/d3dcompiler/hlsl_to_spirv.h"

namespace {

// A byte buffer that deletes itself when the last reference goes. It starts with one reference,
// which belongs to whoever receives the new blob; the pointer from GetBufferPointer lasts only as
// long as the blob.
class Blob final : public ID3DBlob {
  public:
    explicit Blob(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    void* GetBufferPointer() override { return bytes_.data(); }
    SIZE_T GetBufferSize() override { return bytes_.size(); }

  private:
    std::vector<std::uint8_t> bytes_;
    ULONG refs_ = 1;
};

// The closing zero lets callers print the buffer as a C string. It counts towards the size: "abc"
// gives a blob of 4 bytes.
ID3DBlob* MakeTextBlob(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return new Blob(std::move(bytes));
}

// Far above any real shader source; what is larger is refused before it is read.
constexpr off_t kMaxSourceSize = 1 << 20;

// Reads a shader source file. Only a regular file is read: a folder, a FIFO (whose open would wait
// for a writer) or a device such as /dev/zero (endless) counts as no file. Never blocks.
HRESULT ReadSourceFile(const std::string& path, std::string* source)
{
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    HRESULT hr = S_OK;
    struct stat st {};
    // The type is checked on the open descriptor, not the path, so it describes the very file that
    // is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        hr = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    } else if (st.st_size > kMaxSourceSize) {
        hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    } else {
        // Bounded even if the file grows while it is read.
        source->resize(static_cast<std::size_t>(kMaxSourceSize) + 1);
        std::size_t used = 0;
        // The buffer holds one byte more than the limit, which tells a full-sized file from a
        // larger one: 1048576 bytes pass, while reaching 1048577 means too large. A read may
        // return less than asked, so the loop runs on until end of file or a full buffer.
        while (used < source->size()) {
            const ssize_t n = ::read(fd, source->data() + used, source->size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                hr = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
                break;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        if (SUCCEEDED(hr) && used > static_cast<std::size_t>(kMaxSourceSize))
            hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
        // Trims the buffer to what was read, and leaves it empty on failure so that no partial
        // source gets out.
        source->resize(SUCCEEDED(hr) ? used : 0);
        source->shrink_to_fit();
    }
    ::close(fd);
    return hr;
}

// Only the prefix counts: "vs_5_0" and "ps_4_0" are accepted, "cs_5_0" is not, and the version
// after it is not looked at.
bool KnownTarget(const char* target)
{
    return std::strncmp(target, "vs_", 3) == 0 || std::strncmp(target, "ps_", 3) == 0;
}

HRESULT UnknownTarget(const char* target, ID3DBlob** errors)
{
    if (errors) *errors = MakeTextBlob(std::string("unsupported target ") + target);
    return E_FAIL;
}

// Compiles HLSL source for the target's stage into a blob of this layer's kind.
HRESULT Compile(const char* source, std::size_t size, const char* name, const char* entryPoint, const char* target,
                ID3DBlob** code, ID3DBlob** errors)
{
    if (!KnownTarget(target)) return UnknownTarget(target, errors);
    const bool vertex = std::strncmp(target, "vs_", 3) == 0;
    const ShaderStage stage = vertex ? kVertexStage : kPixelStage;
    std::vector<std::uint32_t> words;
    std::string message;
    if (!CompileHlslToSpirv(source, size, name, entryPoint, vertex, &words, &message)) {
        if (errors) *errors = MakeTextBlob(message);
        return E_FAIL;
    }
    // The blob is a ShaderBlobHeader followed directly by the SPIR-V words. TranslateShader relies
    // on this layout and checks the magic and the stage, so both must change together.
    std::vector<std::uint8_t> bytes(sizeof(ShaderBlobHeader) + words.size() * 4);
    const ShaderBlobHeader header{kShaderBlobMagic, stage};
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, words.data(), words.size() * 4);
    *code = new Blob(std::move(bytes));
    return S_OK;
}

} // namespace

// Gives equal semantics one spelling, since HLSL ignores their case and treats a missing index as
// 0. "TexCoord" becomes "TEXCOORD0", "Color1" becomes "COLOR1", and an empty string becomes "0".
// Names from both shader stages pass through here, which is what makes them match.
std::string NormalizeSemantic(const std::string& semantic)
{
    std::string upper;
    for (char c : semantic) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.empty() || !std::isdigit(static_cast<unsigned char>(upper.back()))) upper += '0';
    return upper;
}

HRESULT D3DCompileFromFile(const wchar_t* fileName, const D3D_SHADER_MACRO* defines, void* include,
                           const char* entryPoint, const char* target, UINT /*flags1*/, UINT /*flags2*/,
                           ID3DBlob** code, ID3DBlob** errors)
{
    if (errors) *errors = nullptr;
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::D3DCompileFromFile, &fault)) return fault;
    if (!fileName || !entryPoint || !target || !code) return E_INVALIDARG;
    // A macro list ends at an entry with a null name, so a list holding only that entry counts as
    // no macros. Real macros and include handlers are turned down rather than ignored.
    if ((defines && defines->Name) || include) return E_NOTIMPL;
    *code = nullptr;
    // Tested before the file is opened, so a bad target is reported even when the file does not
    // exist.
    if (!KnownTarget(target)) return UnknownTarget(target, errors);

    const std::string path = NarrowText(fileName);
    std::string source;
    // A file that cannot be read gives only the error code; errors stays null, as there is no
    // compiler message.
    if (const HRESULT read = ReadSourceFile(path, &source); FAILED(read)) return read;
    return Compile(source.data(), source.size(), path.c_str(), entryPoint, target, code, errors);
}

HRESULT D3DCompile(const void* source, SIZE_T size, const char* sourceName, const D3D_SHADER_MACRO* defines,
                   void* include, const char* entryPoint, const char* target, UINT /*flags1*/, UINT /*flags2*/,
                   ID3DBlob** code, ID3DBlob** errors)
{
    if (errors) *errors = nullptr;
    HRESULT fault;
    if (TakeGraphicsFault(GraphicsCall::D3DCompile, &fault)) return fault;
    if (!source || size == 0 || !entryPoint || !target || !code) return E_INVALIDARG;
    if ((defines && defines->Name) || include) return E_NOTIMPL;
    *code = nullptr;
    return Compile(static_cast<const char*>(source), size, sourceName ? sourceName : "source", entryPoint, target, code,
                   errors);
}

// Turns a blob made by Compile into GLSL and lists what the caller needs to bind: combined
// samplers, vertex inputs and uniform blocks. The lists are appended to, so out should start
// empty, and they may be partly filled when the call fails. Only S_OK means that the GLSL is
// there.
HRESULT TranslateShader(const void* bytecode, std::size_t length, ShaderStage stage, bool depthFixup,
                        ShaderTranslation* out)
{
    ShaderBlobHeader header{};
    // 20 bytes are the five words of a SPIR-V module header, the least a module can have. The rest
    // must be whole words, since the division by 4 below would drop a remainder.
    if (!bytecode || length < sizeof header + 20 || (length - sizeof header) % 4 != 0) return E_INVALIDARG;
    std::memcpy(&header, bytecode, sizeof header);
    if (header.magic != kShaderBlobMagic || header.stage != stage) return E_INVALIDARG;
    // Copied into a word vector because the caller's bytes need not be aligned for 32-bit access.
    std::vector<SpvId> words((length - sizeof header) / 4);
    std::memcpy(words.data(), static_cast<const std::uint8_t*>(bytecode) + sizeof header, words.size() * 4);

    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) return E_OUTOFMEMORY;
    HRESULT hr = E_FAIL;
    // Runs once; each break leaves for the shared cleanup below. hr begins as E_FAIL, so a break
    // reports failure unless it sets another code first.
    do {
        spvc_parsed_ir ir = nullptr;
        spvc_compiler compiler = nullptr;
        if (spvc_context_parse_spirv(context, words.data(), words.size(), &ir) != SPVC_SUCCESS) break;
        if (spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS)
            break;
        const SpvExecutionModel model = spvc_compiler_get_execution_model(compiler);
        // The stage in the header must agree with the execution model in the module itself.
        if ((stage == kVertexStage) != (model == SpvExecutionModelVertex)) {
            hr = E_INVALIDARG;
            break;
        }
        spvc_compiler_options options = nullptr;
        spvc_compiler_create_compiler_options(compiler, &options);
        spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, GlslVersion());
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, GlslEs() ? SPVC_TRUE : SPVC_FALSE);
        // With the fixup, the vertex shader's depth is remapped from D3D's 0..w to GL's -w..w as
        // 2z - w: at w = 1, a z of 0 becomes -1 and 1 stays 1.
        spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_FIXUP_DEPTH_CONVENTION,
                                       depthFixup ? SPVC_TRUE : SPVC_FALSE);
        spvc_compiler_install_compiler_options(compiler, options);

        // GLSL samples through combined samplers: one per texture and sampler used together.
        if (spvc_compiler_build_combined_image_samplers(compiler) != SPVC_SUCCESS) break;
        const spvc_combined_image_sampler* combined = nullptr;
        std::size_t combinedCount = 0;
        spvc_compiler_get_combined_image_samplers(compiler, &combined, &combinedCount);
        // Texture register 2 used with sampler register 0 becomes korvel_t2_s0. The registers are
        // read from the separate objects and returned in out->samplers, because the combined
        // uniform carries no binding once the decorations are removed.
        for (std::size_t i = 0; i < combinedCount; ++i) {
            const unsigned texture = spvc_compiler_get_decoration(compiler, combined[i].image_id, SpvDecorationBinding);
            const unsigned sampler =
                spvc_compiler_get_decoration(compiler, combined[i].sampler_id, SpvDecorationBinding);
            const std::string name = "korvel_t" + std::to_string(texture) + "_s" + std::to_string(sampler);
            spvc_compiler_set_name(compiler, combined[i].combined_id, name.c_str());
            spvc_compiler_unset_decoration(compiler, combined[i].combined_id, SpvDecorationBinding);
            spvc_compiler_unset_decoration(compiler, combined[i].combined_id, SpvDecorationDescriptorSet);
            out->samplers.push_back({name, texture, sampler});
        }

        spvc_resources resources = nullptr;
        if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) break;
        const spvc_reflected_resource* list = nullptr;
        std::size_t count = 0;

        // A variable without a semantic string yields "0" instead of passing null to std::string.
        auto semanticOf = [&](SpvId id) {
            const char* text = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationHlslSemanticGOOGLE);
            return NormalizeSemantic(text ? text : "");
        };
        // Inputs of the vertex stage keep their locations: the input layout maps semantics to them.
        // Between the stages, variables are named by their semantic so that GL links them by name.
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string semantic = semanticOf(list[i].id);
            if (stage == kVertexStage) {
                out->inputs.push_back(
                    {semantic, spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation)});
            } else {
                // A pixel input with semantic TEXCOORD0 becomes korvel_TEXCOORD0, the same name
                // the vertex output gets below. The location is removed so that it cannot take
                // part in the matching.
                spvc_compiler_set_name(compiler, list[i].id, ("korvel_" + semantic).c_str());
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
            }
        }
        if (stage == kVertexStage) {
            spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
            for (std::size_t i = 0; i < count; ++i) {
                spvc_compiler_set_name(compiler, list[i].id, ("korvel_" + semanticOf(list[i].id)).c_str());
                spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
            }
        }
        // Uniform blocks are bound by their register after linking (GLSL 330 has no binding
        // qualifier, nor has 300 es); the block is renamed after it so that a cbuffer name cannot clash.
        spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
        // The block name in GLSL comes from the type, so base_type_id is renamed rather than the
        // variable. Register b1 becomes korvel_b1, and out->blocks keeps the pair for binding
        // after the link.
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned binding = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
            const std::string name = "korvel_b" + std::to_string(binding);
            spvc_compiler_set_name(compiler, list[i].base_type_id, name.c_str());
            spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationBinding);
            spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationDescriptorSet);
            out->blocks.push_back({name, binding});
        }

        const char* glsl = nullptr;
        if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl) break;
        // Copied into out here because the text belongs to the context, which is destroyed below.
        out->glsl = glsl;
        hr = S_OK;
    } while (false);
    // Bad arguments are returned quietly; other failures print the library's message, which must
    // be fetched before the context goes.
    if (FAILED(hr) && hr != E_INVALIDARG) {
        const char* error = spvc_context_get_last_error_string(context);
        if (error && *error) std::fprintf(stderr, "shader translation: %s\n", error);
    }
    // Frees the parsed module, the compiler, its options and its strings together, so none of them
    // is released separately.
    spvc_context_destroy(context);
    return hr;
}
