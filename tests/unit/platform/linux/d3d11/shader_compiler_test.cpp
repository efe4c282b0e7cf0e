// The Linux stand-in's HLSL compiler (shaderc and SPIRV-Cross) and its graphics faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "graphics/shaders.h"
#include "platform/linux/d3d11/d3d11_internal.h"
#include "platform/test_hooks.h"
#include "test_support.h"

namespace {

// The compiler runs without a display: the shipped files compile and reflect their semantics.
TEST(ShaderCompiler, ShippedProgramsCompileWithTheVertexSemantics)
{
    // Both stages come from one file, picked by entry point and profile. The ASSERT checks end the
    // test at the first bad program, so the blob pointers below are never null when used.
    for (const char* name : {"main", "test", "plain"}) {
        const std::wstring path = (SourceDir() / "Shaders" / (std::string(name) + ".hlsl")).wstring();
        ID3DBlob* vs = nullptr;
        ID3DBlob* ps = nullptr;
        ASSERT_EQ(D3DCompileFromFile(path.c_str(), nullptr, nullptr, "VShader", "vs_4_0", 0, 0, &vs, nullptr), S_OK)
            << name;
        ASSERT_EQ(D3DCompileFromFile(path.c_str(), nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &ps, nullptr), S_OK)
            << name;
        ShaderTranslation translation;
        ASSERT_EQ(TranslateShader(vs->GetBufferPointer(), vs->GetBufferSize(), kVertexStage, false, &translation),
                  S_OK);
        // The reflected names carry an index even where the source gives none, so a plain COLOR is
        // expected as COLOR0. The vector comparison also fixes their order.
        std::vector<std::string> semantics;
        for (const auto& input : translation.inputs) semantics.push_back(input.semantic);
        EXPECT_EQ(semantics, (std::vector<std::string>{"POSITION0", "COLOR0"})) << name;
        // One uniform block at binding 0 is expected. The size is asserted first because the next
        // line indexes the vector.
        ASSERT_EQ(translation.blocks.size(), 1u);
        EXPECT_EQ(translation.blocks[0].binding, 0u);
        // The matrices read the transposed bytes as Direct3D does.
        EXPECT_NE(translation.glsl.find("row_major"), std::string::npos) << translation.glsl;
        // A pixel-shader blob is not a vertex shader.
        ShaderTranslation wrong;
        // The same stage constant is passed with the pixel blob, so the stage recorded with the
        // blob must be compared with the one asked for.
        EXPECT_EQ(TranslateShader(ps->GetBufferPointer(), ps->GetBufferSize(), kVertexStage, false, &wrong),
                  E_INVALIDARG);
        // Released only after both translations, which read straight from the blobs' own memory.
        vs->Release();
        ps->Release();
    }
}

// Each row pairs a file and an entry point with the result code, and says whether error text comes
// with it. Failures to get the source leave the error blob null; failures of the compiler itself,
// a syntax error or an unknown entry point, fill it.
TEST(ShaderCompiler, FailuresGiveTheCompilersCodes)
{
    ScopedWorkDir dir;
    WriteFile("broken.hlsl", "float4 PShader( : SV_TARGET { return 1; }\n");
    WriteFile("good.hlsl", "float4 PShader() : SV_TARGET { return float4(1, 0, 0, 1); }\n");
    // What is no regular file is no source: a folder, an endless device, a FIFO (whose open would
    // wait for a writer for ever). A file past 1 MiB is refused before it is read.
    std::filesystem::create_directory("folder.hlsl");
    // A link is followed to its target, so the check has to judge the device behind it and not the
    // link.
    std::filesystem::create_symlink("/dev/zero", "zero.hlsl");
    ASSERT_EQ(mkfifo("fifo.hlsl", 0644), 0);
    // One byte over the limit: 1,048,577 bytes.
    WriteFile("huge.hlsl", std::string((1 << 20) + 1, ' '));
    // Just under the limit: 1,048,448 blanks and the 60-byte shader line make 1,048,508 bytes. It
    // must compile, which shows that the size check does not refuse big files too early.
    WriteFile("large.hlsl",
              std::string((1 << 20) - 128, ' ') + "float4 PShader() : SV_TARGET { return float4(1, 0, 0, 1); }\n");
    struct Case {
        const wchar_t* file;
        const char* entry;
        // The literals with the top bit set are unsigned and do not fit the signed HRESULT, so the
        // rows need the cast; braces allow no narrowing.
        HRESULT code;
        bool errorText;
    } cases[] = {
        {L"missing.hlsl", "PShader", static_cast<HRESULT>(0x80070002), false},
        {L"broken.hlsl", "PShader", E_FAIL, true},
        {L"good.hlsl", "NoSuchEntry", E_FAIL, true},
        {L"good.hlsl", "PShader", S_OK, false},
        {L"folder.hlsl", "PShader", static_cast<HRESULT>(0x80070002), false},
        {L"zero.hlsl", "PShader", static_cast<HRESULT>(0x80070002), false},
        {L"fifo.hlsl", "PShader", static_cast<HRESULT>(0x80070002), false},
        {L"huge.hlsl", "PShader", static_cast<HRESULT>(0x800700DF), false},
        {L"large.hlsl", "PShader", S_OK, false},
    };
    for (const Case& c : cases) {
        ID3DBlob* code = nullptr;
        ID3DBlob* errors = nullptr;
        EXPECT_EQ(D3DCompileFromFile(c.file, nullptr, nullptr, c.entry, "ps_4_0", 0, 0, &code, &errors), c.code)
            << c.entry;
        // Exactly one side holds: a code blob on success, a null pointer on failure. The pointers
        // start as null, so a call that leaves them alone passes as a failure.
        EXPECT_EQ(code != nullptr, SUCCEEDED(c.code));
        EXPECT_EQ(errors != nullptr, c.errorText);
        if (code) code->Release();
        if (errors) errors->Release();
    }
}

// The fault is set to let one call through and then fail one. The first call compiles a real file,
// the second gets the injected code, and the third is back to the ordinary missing-file result.
TEST(GraphicsFaults, TheNamedCallFailsOnceAfterTheSkippedOnes)
{
    GraphicsCall call;
    ASSERT_TRUE(GraphicsCallFromName("D3DCompileFromFile", &call));
    EXPECT_STREQ(GraphicsCallName(call), "D3DCompileFromFile");
    EXPECT_FALSE(GraphicsCallFromName("NoSuchCall", &call));
    FailGraphicsCall(GraphicsCall::D3DCompileFromFile, E_OUTOFMEMORY, 1);
    ID3DBlob* code[3] = {};
    const std::wstring path = (SourceDir() / "Shaders" / "plain.hlsl").wstring();
    // Elements of a braced list are evaluated from left to right, so the calls run in the order
    // written and the skip count of 1 falls on the first.
    const HRESULT results[] = {
        D3DCompileFromFile(path.c_str(), nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code[0], nullptr),
        D3DCompileFromFile(L"no file", nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code[1], nullptr),
        D3DCompileFromFile(L"no file", nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code[2], nullptr),
    };
    EXPECT_EQ(results[0], S_OK);
    // The file does not exist here either, so the injected code must win over the lookup's own.
    EXPECT_EQ(results[1], E_OUTOFMEMORY);
    EXPECT_EQ(results[2], static_cast<HRESULT>(0x80070002));
    for (ID3DBlob* blob : code)
        if (blob) blob->Release();
    // Fault settings outlive the call that made them. Clearing them keeps a leftover fault out of
    // the tests that follow in this process.
    ClearGraphicsFaults();
}

// A name without a number gets index 0 and letters become upper case, so COLOR and color0 compare
// equal while TexCoord1 keeps its 1.
TEST(GraphicsFaults, SemanticsAreComparedUpperCaseWithTheirIndex)
{
    EXPECT_EQ(NormalizeSemantic("COLOR"), "COLOR0");
    EXPECT_EQ(NormalizeSemantic("color0"), "COLOR0");
    EXPECT_EQ(NormalizeSemantic("TexCoord1"), "TEXCOORD1");
}

} // namespace
