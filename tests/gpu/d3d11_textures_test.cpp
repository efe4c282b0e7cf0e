// The Direct3D 11 layer's textures, views, samplers, scissor rectangles and state getters on the
// real GL device: refused arguments, uploads read back through draws, clipping, and what the Get*
// calls hand out.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "platform/d3d11.h"
#include "platform/test_hooks.h"

namespace {

// Side of the square back buffer in pixels. SetUp creates the swap chain with it and At uses it as
// the row length, while the scissor test probes fixed corners such as (63, 63), so a smaller value
// would put those probes outside the picture.
constexpr UINT kSize = 64;

// Draws the bound texture t1 through sampler s2 over the viewport (registers other than 0, so
// that a texture reaching the wrong unit shows).
const char kTextureShader[] = R"(
Texture2D picture : register(t1);
SamplerState picked : register(s2);
struct VertexIn { float2 position : POSITION; float2 uv : TEXCOORD0; };
struct PixelIn { float4 position : SV_Position; float2 uv : TEXCOORD0; };
PixelIn VShader(VertexIn input)
{
    PixelIn output;
    output.position = float4(input.position, 0.0, 1.0);
    output.uv = input.uv;
    return output;
}
float4 PShader(PixelIn input) : SV_Target
{
    return picture.Sample(picked, input.uv);
}
)";

// Takes the pointer by reference so that it can be nulled after the release; a null pointer is
// accepted, which the fault test relies on when a failed call has produced no object.
template <class T> void Release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// References held on an object, read without changing them.
ULONG References(IUnknown* object)
{
    // AddRef raises the count by one and Release returns the count after lowering it again, so the
    // returned number is what was held on entry. The caller must hold a reference itself, or the
    // pair would run on a dead object.
    object->AddRef();
    return object->Release();
}

// One RGBA8 pixel as read back, channels from 0 to 255. The defaulted comparison lets EXPECT_EQ
// compare whole pixels exactly, with no tolerance.
struct Pixel {
    std::uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};
// GoogleTest prints a Pixel through this when a comparison fails. The casts to int matter because
// a stream writes std::uint8_t as a character, not as a number.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Gives each test its own device, context and swap chain on the shared main window, with a grey
// back buffer and a ready textured quad. A test normally creates a texture and a view, calls
// DrawTexture, then compares pixels through At. The first At after a draw fetches the whole
// picture and keeps it in pixels, so a test that draws or clears again must empty pixels before it
// probes again.
class D3D11Textures : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        Settings = SettingsRecord{};
        Settings.WindowWidth = Settings.ResolutionX = 640;
        Settings.WindowHeight = Settings.ResolutionY = 360;
        // The window outlives the suite and is made only if none exists yet, so the settings above
        // must be filled in before this point. They shape the window only; the back buffer keeps
        // its own 64 x 64 size.
        if (!mainWindow) {
            CreateMainWindow(nullptr);
            ShowWindow(mainWindow, SW_SHOW);
        }
    }

    // A failed ASSERT returns from here at once and GoogleTest skips the test body but still runs
    // TearDown, which therefore has to cope with members that are still null.
    void SetUp() override
    {
        ASSERT_NE(mainWindow, nullptr) << "needs a display";
        DXGI_SWAP_CHAIN_DESC desc = {};
        // Size and format are spelled out because At depends on both: 64 pixels to a row and four
        // bytes to a pixel in the order r, g, b, a.
        desc.BufferDesc = {kSize, kSize, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 0};
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 1;
        desc.OutputWindow = mainWindow;
        desc.Windowed = TRUE;
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        ASSERT_EQ(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                                D3D11_SDK_VERSION, &desc, &chain, &device, nullptr, &context),
                  S_OK);
        ID3D11Texture2D* back = nullptr;
        ASSERT_EQ(chain->GetBuffer(0, IID_PPV_ARGS(&back)), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(back, nullptr, &target), S_OK);
        // Only the local reference from GetBuffer is given up here; the render target view is what
        // the fixture keeps and draws through.
        back->Release();
        context->OMSetRenderTargets(1, &target, nullptr);
        // Needs target to exist already. Pixels that a test leaves undrawn then compare equal to
        // kGrey.
        Clear();

        ID3DBlob* vertexCode = nullptr;
        ID3DBlob* pixelCode = nullptr;
        // The length leaves out the literal's terminating zero, since D3DCompile takes a source
        // size and not a C string. Both entry points come from the same source text.
        ASSERT_EQ(D3DCompile(kTextureShader, sizeof kTextureShader - 1, "test", nullptr, nullptr, "VShader", "vs_4_0",
                             0, 0, &vertexCode, nullptr),
                  S_OK);
        ASSERT_EQ(D3DCompile(kTextureShader, sizeof kTextureShader - 1, "test", nullptr, nullptr, "PShader", "ps_4_0",
                             0, 0, &pixelCode, nullptr),
                  S_OK);
        ASSERT_EQ(device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                             &vertexShader),
                  S_OK);
        ASSERT_EQ(
            device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr, &pixelShader),
            S_OK);
        // Matches the quad's 16-byte vertices: two floats of position at byte 0, then two floats
        // of uv at byte 8. The semantic names must agree with VertexIn in the shader.
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        // The layout is created against the vertex shader's input signature, which is why
        // vertexCode has to stay alive until this call has returned.
        ASSERT_EQ(device->CreateInputLayout(elements, 2, vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(),
                                            &layout),
                  S_OK);
        vertexCode->Release();
        pixelCode->Release();
        // A strip over the whole viewport, uv (0, 0) at its top-left corner.
        const float quad[] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
        // Four vertices of four floats make 64 bytes. An immutable buffer cannot be filled later,
        // so the data goes in at creation. The first three corners run clockwise on screen, the
        // front face by Direct3D's default, so the quad is not culled when no rasterizer state is
        // set.
        const D3D11_BUFFER_DESC bufferDesc = {sizeof quad, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA data = {quad, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&bufferDesc, &data, &quadBuffer), S_OK);
        // Depth testing and depth writes are both off, and the members left out are zero, which
        // also disables the stencil test. OMSetRenderTargets was given no depth view, so draws
        // depend on colour output alone.
        const D3D11_DEPTH_STENCIL_DESC depthDesc = {FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_ALWAYS};
        ASSERT_EQ(device->CreateDepthStencilState(&depthDesc, &noDepth), S_OK);
    }

    void TearDown() override
    {
        // Faults are dropped first, so that one left armed by a test that stopped early cannot
        // fail a call in the next test's SetUp.
        ClearGraphicsFaults();
        // Releases the objects made from the device before the context, device and swap chain. The
        // members are not nulled afterwards, because GoogleTest builds a new fixture object for
        // each test.
        for (IUnknown* object : std::initializer_list<IUnknown*>{quadBuffer, layout, vertexShader, pixelShader, noDepth,
                                                                 target, context, device, chain})
            if (object) object->Release();
    }

    // Fills the back buffer with the colour that reads back as kGrey. It leaves the pixels cache
    // alone, so a picture fetched earlier stays in At until the test empties it.
    void Clear()
    {
        const FLOAT grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        context->ClearRenderTargetView(target, grey);
    }

    // Draws the view through the sampler (null: the default one) over a viewport of w x h pixels
    // at the top-left corner.
    void DrawTexture(ID3D11ShaderResourceView* view, ID3D11SamplerState* sampler, float w, float h)
    {
        // The quad's uv runs from 0 to 1 over this viewport, so pixel x samples u = (x + 0.5) / w.
        // With w and h equal to the texture's size each pixel hits the centre of one texel.
        const D3D11_VIEWPORT viewport = {0, 0, w, h, 0, 1};
        context->RSSetViewports(1, &viewport);
        // The stride is the size of one quad vertex, four floats. The vertex buffer and layout are
        // bound anew on each call, so a test may have changed them before.
        const UINT stride = 16, offset = 0;
        context->IASetVertexBuffers(0, 1, &quadBuffer, &stride, &offset);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->VSSetShader(vertexShader, nullptr, 0);
        context->PSSetShader(pixelShader, nullptr, 0);
        // The rasterizer state and scissor rectangles are not touched anywhere in this function,
        // so whatever the test bound before the call governs the draw.
        context->OMSetDepthStencilState(noDepth, 0);
        // Slots 1 and 2 must match register t1 and register s2 in the shader. Both stay bound
        // after the draw, so the context may still refer to the view and sampler when the test
        // releases its own references.
        context->PSSetShaderResources(1, 1, &view);
        context->PSSetSamplers(2, 1, &sampler);
        context->Draw(4, 0);
    }

    // Returns a sampler that the caller must release. A failure is recorded without stopping the
    // test and gives back null, which DrawTexture then treats as the default sampler.
    ID3D11SamplerState* MakeSampler(D3D11_FILTER filter)
    {
        D3D11_SAMPLER_DESC desc = {};
        desc.Filter = filter;
        // Clamping keeps samples beyond the outer texel centres at the edge texel's value instead
        // of wrapping to the opposite side. The linear ramp test needs this at both ends of its
        // row. W is set too, although the textures are two-dimensional, because the description
        // must hold valid modes on all three axes.
        desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
        desc.MaxLOD = D3D11_FLOAT32_MAX;
        ID3D11SamplerState* sampler = nullptr;
        EXPECT_EQ(device->CreateSamplerState(&desc, &sampler), S_OK);
        return sampler;
    }

    // Pixel at x, y from the top-left corner of the back buffer.
    Pixel At(int x, int y)
    {
        // An empty vector means that nothing has been fetched since the last reset. One fetch then
        // serves all later probes, so checking 32 pixels costs a single read of the back buffer.
        if (pixels.empty()) {
            UINT w = 0, h = 0;
            EXPECT_TRUE(ReadBackBuffer(chain, &pixels, &w, &h));
            EXPECT_EQ(w, kSize);
        }
        // Rows are tightly packed from the top: pixel (10, 20) starts at byte (20 * 64 + 10) * 4 =
        // 5160. Callers must keep x and y from 0 to 63.
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kSize + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // The fixture owns one reference on each of these objects. They start as null so that TearDown
    // can tell which ones SetUp reached.
    IDXGISwapChain* chain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    ID3D11RenderTargetView* target = nullptr;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* quadBuffer = nullptr;
    ID3D11DepthStencilState* noDepth = nullptr;
    // The last picture fetched by At, four bytes per pixel. Empty means that the next probe reads
    // the back buffer again; draws and clears do not empty it.
    std::vector<std::uint8_t> pixels;
};

// What Clear leaves behind: 0.5 * 255 = 127.5, which is stored as 128 in an 8-bit channel, with
// full alpha.
const Pixel kGrey{128, 128, 128, 255};

// The plainest texture a shader can read, used as a base that tests alter one member at a time.
// Usage is default, so UpdateSubresource may write to it after creation.
D3D11_TEXTURE2D_DESC TextureDesc(UINT w, UINT h, DXGI_FORMAT format)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = w;
    desc.Height = h;
    // Has to be set explicitly, since a mip count of 0 asks Direct3D for a full chain and not for
    // a single level.
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    return desc;
}

// Works from descriptions that are shown to be accepted and changes them case by case, so a
// refusal can be put down to the change. The accepted calls between the loops are part of the
// proof: without them, a layer that refused everything would pass.
TEST_F(D3D11Textures, BadArgumentsAreRefusedAndLeaveTheOutputAlone)
{
    const std::uint8_t texels[64] = {};
    // A pitch of 4 bytes fits the base texture exactly, as it has four one-byte texels to a row.
    // The case with a width of 8 needs 8 bytes per row and so falls short with the same data.
    const D3D11_SUBRESOURCE_DATA data = {texels, 4, 0};
    struct TextureCase {
        const char* what;
        D3D11_TEXTURE2D_DESC desc;
        const D3D11_SUBRESOURCE_DATA* data;
    };
    // Takes the description by value and returns the altered copy, so the base stays valid for the
    // next case.
    auto with = [](auto d, auto change) {
        change(d);
        return d;
    };
    const D3D11_TEXTURE2D_DESC good = TextureDesc(4, 4, DXGI_FORMAT_R8_UNORM);
    const TextureCase textures[] = {
        {"format not offered", with(good, [](auto& d) { d.Format = DXGI_FORMAT_R32_FLOAT; }), nullptr},
        {"no width", with(good, [](auto& d) { d.Width = 0; }), nullptr},
        {"two mip levels", with(good, [](auto& d) { d.MipLevels = 2; }), nullptr},
        {"an array", with(good, [](auto& d) { d.ArraySize = 2; }), nullptr},
        {"immutable without data", with(good, [](auto& d) { d.Usage = D3D11_USAGE_IMMUTABLE; }), nullptr},
        {"dynamic texture", with(good, [](auto& d) { d.Usage = D3D11_USAGE_DYNAMIC; }), nullptr},
        {"pitch shorter than a row", with(good, [](auto& d) { d.Width = 8; }), &data},
        {"depth with data",
         with(good, [](auto& d) { d.Format = DXGI_FORMAT_D32_FLOAT, d.BindFlags = D3D11_BIND_DEPTH_STENCIL; }), &data},
        {"colour bound as depth", with(good, [](auto& d) { d.BindFlags = D3D11_BIND_DEPTH_STENCIL; }), nullptr},
    };
    for (const TextureCase& c : textures) {
        // A recognisable non-null value that is never dereferenced. Starting from null would not
        // tell an untouched output from one that the failing call had set to null.
        auto* sentinel = reinterpret_cast<ID3D11Texture2D*>(0x1);
        ID3D11Texture2D* texture = sentinel;
        EXPECT_EQ(device->CreateTexture2D(&c.desc, c.data, &texture), E_INVALIDARG) << c.what;
        EXPECT_EQ(texture, sentinel) << c.what;
    }
    // Here the description is fine and only the place for the result is missing, which must be
    // refused as well.
    EXPECT_EQ(device->CreateTexture2D(&good, nullptr, nullptr), E_INVALIDARG);

    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&good, &data, &texture), S_OK);
    ID3D11Texture2D* unbound = nullptr;
    // A texture without bind flags can be created, so the refusal has to come later, when a shader
    // view of it is requested.
    const D3D11_TEXTURE2D_DESC unboundDesc = with(good, [](auto& d) { d.BindFlags = 0; });
    ASSERT_EQ(device->CreateTexture2D(&unboundDesc, nullptr, &unbound), S_OK);
    ID3D11Texture2D* rendered = nullptr;
    // Binding for both reading and rendering is accepted at creation, yet the view table below
    // expects no shader view of such a texture.
    const D3D11_TEXTURE2D_DESC renderedDesc = with(good, [](auto& d) {
        d.Format = DXGI_FORMAT_R8G8B8A8_UNORM, d.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    });
    ASSERT_EQ(device->CreateTexture2D(&renderedDesc, nullptr, &rendered), S_OK);
    struct ViewCase {
        const char* what;
        ID3D11Resource* resource;
        D3D11_SHADER_RESOURCE_VIEW_DESC desc;
        bool useDesc;
    };
    // Describes the texture as it really is: same format, two-dimensional, starting at mip 0 with
    // one level. The cases that pass a description each spoil one of these members.
    D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {DXGI_FORMAT_R8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, {}};
    viewDesc.Texture2D = {0, 1};
    // When useDesc is false the call gets a null description, which asks for a view of the whole
    // resource. Those cases fail on the resource itself, the others on the description.
    const ViewCase views[] = {
        {"no resource", nullptr, {}, false},
        {"texture not bound for reading", unbound, {}, false},
        {"texture rendered into", rendered, {}, false},
        {"another format", texture, with(viewDesc, [](auto& d) { d.Format = DXGI_FORMAT_R8G8B8A8_UNORM; }), true},
        {"unknown dimension", texture, with(viewDesc, [](auto& d) { d.ViewDimension = D3D11_SRV_DIMENSION_UNKNOWN; }),
         true},
        {"a mip past the only one", texture, with(viewDesc, [](auto& d) { d.Texture2D.MostDetailedMip = 1; }), true},
    };
    for (const ViewCase& c : views) {
        ID3D11ShaderResourceView* view = nullptr;
        EXPECT_EQ(device->CreateShaderResourceView(c.resource, c.useDesc ? &c.desc : nullptr, &view), E_INVALIDARG)
            << c.what;
        EXPECT_EQ(view, nullptr) << c.what;
    }

    // Zero is not a valid address mode or comparison function in Direct3D, where both enumerations
    // begin at 1, so these members need values before the description can serve as a valid base.
    D3D11_SAMPLER_DESC goodSampler = {};
    goodSampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    goodSampler.AddressU = goodSampler.AddressV = goodSampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    goodSampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    goodSampler.MaxLOD = D3D11_FLOAT32_MAX;
    struct SamplerCase {
        const char* what;
        D3D11_SAMPLER_DESC desc;
    };
    // The casts make enumeration values directly from numbers. The last case sets both limits, as
    // 2.0 is only wrong in relation to a maximum of 1.0.
    const SamplerCase samplers[] = {
        {"anisotropic filter", with(goodSampler, [](auto& d) { d.Filter = static_cast<D3D11_FILTER>(0x55); })},
        {"comparison filter", with(goodSampler, [](auto& d) { d.Filter = static_cast<D3D11_FILTER>(0x80); })},
        {"address mode 0", with(goodSampler, [](auto& d) { d.AddressV = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(0); })},
        {"mirror once", with(goodSampler, [](auto& d) { d.AddressU = D3D11_TEXTURE_ADDRESS_MIRROR_ONCE; })},
        {"comparison 0", with(goodSampler, [](auto& d) { d.ComparisonFunc = static_cast<D3D11_COMPARISON_FUNC>(0); })},
        {"min LOD above max", with(goodSampler, [](auto& d) { d.MinLOD = 2.0f, d.MaxLOD = 1.0f; })},
    };
    for (const SamplerCase& c : samplers) {
        ID3D11SamplerState* sampler = nullptr;
        EXPECT_EQ(device->CreateSamplerState(&c.desc, &sampler), E_INVALIDARG) << c.what;
        EXPECT_EQ(sampler, nullptr) << c.what;
    }
    ID3D11SamplerState* sampler = nullptr;
    EXPECT_EQ(device->CreateSamplerState(nullptr, &sampler), E_INVALIDARG);
    ASSERT_EQ(device->CreateSamplerState(&goodSampler, &sampler), S_OK);
    D3D11_SAMPLER_DESC read = {};
    sampler->GetDesc(&read);
    // A bytewise comparison is sound because the structure consists of four-byte members without
    // padding. It also demands that the layer hand the description back exactly as given, unused
    // members included.
    EXPECT_EQ(std::memcmp(&read, &goodSampler, sizeof read), 0);
    sampler->Release();
    rendered->Release();
    unbound->Release();
    texture->Release();
}

// Arms one fault per call type, then makes the same valid call twice: the first must return the
// injected code and the second must succeed, which shows that a fault is used up by one call.
TEST_F(D3D11Textures, InjectedFaultsFailTheNewCallsOnce)
{
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM);
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    // The filter stays zero, which is point filtering, and both LOD limits stay 0, which is
    // accepted because the minimum does not exceed the maximum.
    D3D11_SAMPLER_DESC samplerDesc = {};
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    // Differs from the E_INVALIDARG and E_FAIL that the other tests get for bad input, so seeing
    // it come back shows that the injected fault answered. The cast is needed because the literal
    // is unsigned and HRESULT is signed.
    const HRESULT code = static_cast<HRESULT>(0x8007000E);
    for (GraphicsCall call :
         {GraphicsCall::CreateShaderResourceView, GraphicsCall::CreateSamplerState, GraphicsCall::D3DCompile}) {
        GraphicsCall named;
        // Turning the call into its name and back must give the same value, so that a fault can
        // also be chosen by name.
        ASSERT_TRUE(GraphicsCallFromName(GraphicsCallName(call), &named));
        EXPECT_EQ(named, call);
        // Makes the call selected by the loop once with valid arguments, releases what it produced
        // and returns only the result. On the faulted run the local pointer is still null, which
        // Release accepts.
        auto attempt = [&] {
            if (call == GraphicsCall::CreateShaderResourceView) {
                ID3D11ShaderResourceView* view = nullptr;
                const HRESULT result = device->CreateShaderResourceView(texture, nullptr, &view);
                Release(view);
                return result;
            }
            if (call == GraphicsCall::CreateSamplerState) {
                ID3D11SamplerState* sampler = nullptr;
                const HRESULT result = device->CreateSamplerState(&samplerDesc, &sampler);
                Release(sampler);
                return result;
            }
            // This local blob hides the outer HRESULT of the same name inside the lambda only; the
            // comparisons after it use the injected code again.
            ID3DBlob* code = nullptr;
            const HRESULT result = D3DCompile(kTextureShader, sizeof kTextureShader - 1, nullptr, nullptr, nullptr,
                                              "PShader", "ps_4_0", 0, 0, &code, nullptr);
            Release(code);
            return result;
        };
        // Must come directly before the attempt, as the fault waits for the next call of this
        // kind. The texture was created before the loop and is not affected.
        FailGraphicsCall(call, code);
        EXPECT_EQ(attempt(), code) << GraphicsCallName(call);
        EXPECT_EQ(attempt(), S_OK) << GraphicsCallName(call);
    }
    texture->Release();
}

// Covers three outcomes of D3DCompile: refused arguments, source that does not compile, and source
// whose end is given by its length alone.
TEST_F(D3D11Textures, CompilingFromMemoryReportsWhatIsWrong)
{
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    // A null source is refused even with a length, and below a real source is refused with a
    // length of 0. Neither may leave a code blob behind.
    EXPECT_EQ(D3DCompile(nullptr, 10, "x", nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code, &errors), E_INVALIDARG);
    EXPECT_EQ(D3DCompile(kTextureShader, 0, "x", nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code, &errors),
              E_INVALIDARG);
    EXPECT_EQ(code, nullptr);
    // The closing parenthesis of float4 is missing, so the arguments are valid and the failure
    // comes from compiling. That is why E_FAIL is expected here and not E_INVALIDARG.
    const char broken[] = "float4 PShader() : SV_Target { return float4(1, 0, 0 }";
    EXPECT_EQ(D3DCompile(broken, sizeof broken - 1, "broken.hlsl", nullptr, nullptr, "PShader", "ps_4_0", 0, 0, &code,
                         &errors),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
    ASSERT_NE(errors, nullptr);
    // The message must contain the source name passed to the call, so a reader can tell which
    // shader failed. Building the string from a bare pointer relies on the message ending in a
    // zero byte.
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("broken.hlsl"), std::string::npos);
    errors->Release();
    // The size bounds the source: what follows it is not read.
    const std::string padded = std::string(kTextureShader) + "this is not HLSL";
    // The size stops just before the added text, where no zero byte follows. A compile that looked
    // for a terminator instead of using the size would run into that text and fail.
    ASSERT_EQ(D3DCompile(padded.data(), sizeof kTextureShader - 1, nullptr, nullptr, nullptr, "PShader", "ps_4_0", 0, 0,
                         &code, nullptr),
              S_OK);
    code->Release();
}

// Uploads a padded image, overwrites a box inside it, tries four updates that must be ignored,
// then draws the texture one texel to a pixel to compare all 32 texels.
TEST_F(D3D11Textures, UpdatedRegionReadsBackWithTheRestKept)
{
    // 8 x 4 texels, rows 12 texels apart: texel (x, y) is (10x, 50y, 7, 255).
    constexpr UINT kW = 8, kH = 4, kPitch = 12 * 4;
    // Rows hold 32 bytes of texels and 16 bytes of 0xEE padding. An upload that ignored the pitch
    // would pull the padding into the second row and show it. Texel (3, 2) starts at byte 2 * 48 +
    // 3 * 4 = 108 and holds (30, 100, 7, 255).
    std::vector<std::uint8_t> initial(kPitch * kH, 0xEE);
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            std::uint8_t* t = &initial[y * kPitch + x * 4];
            t[0] = static_cast<std::uint8_t>(10 * x), t[1] = static_cast<std::uint8_t>(50 * y), t[2] = 7, t[3] = 255;
        }
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(kW, kH, DXGI_FORMAT_R8G8B8A8_UNORM);
    const D3D11_SUBRESOURCE_DATA data = {initial.data(), kPitch, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);

    // A 3 x 2 box at (2, 1), its source rows 5 texels apart (an odd pitch in texels).
    const D3D11_BOX box = {2, 1, 0, 5, 3, 1};
    // Two rows of five texels, of which only the first three are filled. The other two stay zero,
    // so using the box width as the pitch would bring zero texels into the second row.
    std::vector<std::uint8_t> patch(5 * 4 * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* t = &patch[y * 20 + x * 4];
            t[0] = 200, t[1] = static_cast<std::uint8_t>(100 + 10 * x), t[2] = static_cast<std::uint8_t>(60 * y),
            t[3] = 255;
        }
    // The source pointer is the box's own top-left texel, not that of a full image: patch texel
    // (2, 1) lands on texture texel (4, 2) as (200, 120, 60, 255).
    context->UpdateSubresource(texture, 0, &box, patch.data(), 20, 0);
    // Boxes past the texture, empty or with too short a pitch change nothing.
    const std::uint8_t white[64 * 4] = {255};
    // The first box ends at column 9 of a texture 8 wide, the second has equal left and right
    // edges, and the third is valid, so that the calls using it fail for another reason.
    const D3D11_BOX outside = {6, 0, 0, 9, 1, 1}, empty = {3, 3, 0, 3, 4, 1}, whole = {0, 0, 0, kW, kH, 1};
    context->UpdateSubresource(texture, 0, &outside, white, 64, 0);
    context->UpdateSubresource(texture, 0, &empty, white, 64, 0);
    // A row of the whole box needs 8 * 4 = 32 bytes, far more than the pitch of 4.
    context->UpdateSubresource(texture, 0, &whole, white, 4, 0);
    // Box and pitch are both good here, but a texture with one mip level and one slice has no
    // subresource other than 0.
    context->UpdateSubresource(texture, 1, &whole, white, 64, 0);

    ID3D11SamplerState* point = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    // The viewport equals the texture's size and the sampler picks the nearest texel, so each
    // pixel shows one texel unblended.
    DrawTexture(view, point, kW, kH);
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            // The same half-open ranges as the box: columns 2 to 4 and rows 1 to 2. Subtracting 2
            // and 1 below turns texture coordinates back into patch coordinates.
            const bool patched = x >= 2 && x < 5 && y >= 1 && y < 3;
            const Pixel want =
                patched ? Pixel{200, static_cast<std::uint8_t>(100 + 10 * (x - 2)),
                                static_cast<std::uint8_t>(60 * (y - 1)), 255}
                        : Pixel{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(50 * y), 7, 255};
            EXPECT_EQ(At(static_cast<int>(x), static_cast<int>(y)), want) << x << ", " << y;
        }
    EXPECT_EQ(At(kW, 0), kGrey); // outside the viewport
    point->Release();
    view->Release();
    texture->Release();
}

// Stretches a two-texel row so that the choice of filter becomes visible: a hard step with point
// sampling, a ramp with linear sampling.
TEST_F(D3D11Textures, OneChannelTexturesReadAsRedAndTheSamplerChoosesTheFilter)
{
    // Two texels, black and white, stretched over 16 pixels of a row.
    const std::uint8_t texels[2] = {0, 255};
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(2, 1, DXGI_FORMAT_R8_UNORM);
    // The pitch can be 0 because there is no second row whose start it would have to give.
    const D3D11_SUBRESOURCE_DATA data = {texels, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);

    ID3D11SamplerState* point = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    // Pixel 7 samples u = 7.5 / 16 = 0.469 and takes the black texel, pixel 8 samples 0.531 and
    // takes the white one, so the step falls between them. Green and blue read as 0 and alpha as
    // full, since the format stores red alone.
    DrawTexture(view, point, 16, 1);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(At(x, 0), (Pixel{static_cast<std::uint8_t>(x < 8 ? 0 : 255), 0, 0, 255})) << x;

    // Linear: a ramp between the texel centres (pixels 4 and 12); null: the default sampler, linear
    // too.
    ID3D11SamplerState* linear = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    for (ID3D11SamplerState* sampler : {linear, static_cast<ID3D11SamplerState*>(nullptr)}) {
        // The point-sampled picture is still cached, so without this the linear checks would look
        // at the earlier draw. The second round likewise must not see the first.
        pixels.clear();
        Clear();
        DrawTexture(view, sampler, 16, 1);
        // Pixel 2 has its centre at 2.5, left of the black texel's centre at 4, and pixel 14 lies
        // right of the white one's at 12. Clamping makes both flat.
        EXPECT_EQ(At(2, 0).r, 0);
        EXPECT_EQ(At(14, 0).r, 255);
        // Pixel 8's centre lies 0.5625 of the way from the black texel's centre to the white one's.
        EXPECT_NEAR(At(8, 0).r, 0.5625 * 255, 2);
        // Each pixel from 4 to 11 must be brighter than the one before; the expected step is 255 /
        // 8, about 32, so a strict comparison leaves ample room for rounding.
        for (int x = 5; x < 12; ++x) EXPECT_LT(At(x - 1, 0).r, At(x, 0).r) << x;
    }
    linear->Release();
    point->Release();
    view->Release();
    texture->Release();
}

// Draws a red quad over the whole target under different scissor settings, so a pixel is red where
// the draw got through and grey where it was clipped.
TEST_F(D3D11Textures, ScissorClipsDrawsWhileEnabledButNeverClears)
{
    const std::uint8_t texel[4] = {255, 0, 0, 255};
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
    const D3D11_SUBRESOURCE_DATA data = {texel, 4, 0};
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    // The members not listed are zero, so scissoring starts disabled. The two states made from
    // this description differ in ScissorEnable alone, which ties any difference in the pictures to
    // that member.
    D3D11_RASTERIZER_DESC rasterizerDesc = {D3D11_FILL_SOLID, D3D11_CULL_NONE};
    rasterizerDesc.DepthClipEnable = TRUE;
    ID3D11RasterizerState* plain = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, &plain), S_OK);
    rasterizerDesc.ScissorEnable = TRUE;
    ID3D11RasterizerState* scissored = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, &scissored), S_OK);
    const Pixel red{255, 0, 0, 255};

    // Only the first rectangle clips, from the top-left corner.
    const D3D11_RECT rects[2] = {{10, 20, 30, 25}, {0, 0, 64, 64}};
    context->RSSetScissorRects(2, rects);
    context->RSSetState(scissored);
    DrawTexture(view, nullptr, kSize, kSize);
    struct Probe {
        int x, y;
        bool inside;
    };
    // The probes sit on both sides of each edge: (29, 24) is inside while column 30 and row 25 are
    // outside, as right and bottom are excluded. They also fix the origin: counted from the
    // bottom, the rectangle would cover rows 39 to 43 and miss row 22.
    for (const Probe& p : {Probe{10, 20, true}, Probe{29, 24, true}, Probe{20, 22, true}, Probe{9, 22, false},
                           Probe{30, 22, false}, Probe{20, 19, false}, Probe{20, 25, false}, Probe{5, 60, false}})
        EXPECT_EQ(At(p.x, p.y), p.inside ? red : kGrey) << p.x << ", " << p.y;

    // A clear fills everything whatever the scissor.
    Clear();
    // The clear ran with the scissored state still bound. The cached picture is from before it, so
    // it has to be dropped for the next probes to see the result.
    pixels.clear();
    EXPECT_EQ(At(0, 0), kGrey);
    EXPECT_EQ(At(63, 63), kGrey);

    // Without ScissorEnable the rectangles do not clip; with it and none bound nothing is drawn.
    context->RSSetState(plain);
    // The small rectangle is still set at this point, so red in both far corners shows that the
    // state, not the rectangles, switches clipping on.
    DrawTexture(view, nullptr, kSize, kSize);
    pixels.clear();
    EXPECT_EQ(At(0, 0), red);
    EXPECT_EQ(At(63, 63), red);
    Clear();
    // A count of 0 removes both rectangles. Clipping stays enabled in the next draw with no area
    // to let through, so the target keeps its grey.
    context->RSSetScissorRects(0, nullptr);
    context->RSSetState(scissored);
    DrawTexture(view, nullptr, kSize, kSize);
    pixels.clear();
    EXPECT_EQ(At(20, 22), kGrey);
    EXPECT_EQ(At(0, 0), kGrey);

    // Unbinds the state before the test gives up its own references to both.
    context->RSSetState(nullptr);
    plain->Release();
    scissored->Release();
    view->Release();
    texture->Release();
}

// Binds one object of each kind, reads it back through the matching getter, and compares reference
// counts before binding, after the getters and after unbinding. Nothing is drawn, so the values
// need only be recorded, not make sense together.
TEST_F(D3D11Textures, GettersHandOutWhatWasSetWithAReferenceEach)
{
    const D3D11_TEXTURE2D_DESC desc = TextureDesc(2, 2, DXGI_FORMAT_R8_UNORM);
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    ID3D11ShaderResourceView* view = nullptr;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    ID3D11SamplerState* sampler = MakeSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    D3D11_BLEND_DESC blendDesc = {};
    blendDesc.RenderTarget[0] = {TRUE,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_BLEND_ONE,
                                 D3D11_BLEND_ZERO,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_COLOR_WRITE_ENABLE_ALL};
    ID3D11BlendState* blend = nullptr;
    ASSERT_EQ(device->CreateBlendState(&blendDesc, &blend), S_OK);
    const D3D11_RASTERIZER_DESC rasterizerDesc = {D3D11_FILL_SOLID, D3D11_CULL_NONE};
    ID3D11RasterizerState* rasterizer = nullptr;
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, &rasterizer), S_OK);
    // Sixteen bytes is the smallest constant buffer, as Direct3D requires sizes in multiples of
    // 16.
    const D3D11_BUFFER_DESC constantDesc = {
        16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* constants = nullptr;
    ASSERT_EQ(device->CreateBuffer(&constantDesc, nullptr, &constants), S_OK);
    const std::uint32_t indexData[4] = {0, 1, 2, 3};
    const D3D11_BUFFER_DESC indexDesc = {sizeof indexData, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA indexInit = {indexData, 0, 0};
    ID3D11Buffer* indices = nullptr;
    ASSERT_EQ(device->CreateBuffer(&indexDesc, &indexInit, &indices), S_OK);

    // Every object's references before anything is bound.
    IUnknown* const objects[] = {view,    sampler,    blend,  noDepth,      rasterizer, constants,
                                 indices, quadBuffer, layout, vertexShader, pixelShader};
    std::vector<ULONG> before;
    // DrawTexture has not run in this test, so the fixture's own quad buffer, layout, shaders and
    // depth state are unbound too and their counts hold no reference from the context.
    for (IUnknown* object : objects) before.push_back(References(object));

    // Slots other than 0 are used for the view, sampler and constant buffer, so a layer that
    // ignored the start slot would be found out.
    context->PSSetShaderResources(3, 1, &view);
    context->PSSetSamplers(5, 1, &sampler);
    const FLOAT factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    context->OMSetBlendState(blend, factor, 0x00FF00FFu);
    context->OMSetDepthStencilState(noDepth, 7);
    context->RSSetState(rasterizer);
    const D3D11_RECT rects[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    context->RSSetScissorRects(2, rects);
    const D3D11_VIEWPORT viewport = {4, 8, 32, 16, 0.25f, 0.75f};
    context->RSSetViewports(1, &viewport);
    const UINT stride = 16, offset = 32;
    context->IASetVertexBuffers(0, 1, &quadBuffer, &stride, &offset);
    // The format and the offset of 6 differ from how the buffer was filled, which does no harm
    // because the index buffer is only queried.
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 6);
    context->IASetInputLayout(layout);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    context->VSSetConstantBuffers(2, 1, &constants);

    ID3D11ShaderResourceView* gotViews[2] = {};
    // Asks for slots 3 and 4, of which only 3 was set; the sampler query below starts one slot
    // early instead, so its object must arrive second.
    context->PSGetShaderResources(3, 2, gotViews);
    EXPECT_EQ(gotViews[0], view);
    EXPECT_EQ(gotViews[1], nullptr);
    ID3D11SamplerState* gotSamplers[2] = {};
    context->PSGetSamplers(4, 2, gotSamplers);
    EXPECT_EQ(gotSamplers[0], nullptr);
    EXPECT_EQ(gotSamplers[1], sampler);
    ID3D11BlendState* gotBlend = nullptr;
    FLOAT gotFactor[4] = {};
    UINT gotMask = 0;
    context->OMGetBlendState(&gotBlend, gotFactor, &gotMask);
    EXPECT_EQ(gotBlend, blend);
    EXPECT_EQ(std::memcmp(gotFactor, factor, sizeof factor), 0);
    EXPECT_EQ(gotMask, 0x00FF00FFu);
    ID3D11DepthStencilState* gotDepth = nullptr;
    UINT gotRef = 0;
    context->OMGetDepthStencilState(&gotDepth, &gotRef);
    EXPECT_EQ(gotDepth, noDepth);
    EXPECT_EQ(gotRef, 7u);
    ID3D11RasterizerState* gotRasterizer = nullptr;
    context->RSGetState(&gotRasterizer);
    EXPECT_EQ(gotRasterizer, rasterizer);
    UINT count = 0;
    // With no array to fill, the call reports how many rectangles are set.
    context->RSGetScissorRects(&count, nullptr);
    EXPECT_EQ(count, 2u);
    D3D11_RECT gotRects[3];
    // Fills the array with a non-zero pattern, so the third rectangle can only read as zero if the
    // getter clears the entries beyond the two that were set. The count passed in is the capacity
    // of the array.
    std::memset(gotRects, 0x5A, sizeof gotRects);
    count = 3;
    context->RSGetScissorRects(&count, gotRects);
    EXPECT_EQ(std::memcmp(gotRects, rects, sizeof rects), 0);
    EXPECT_EQ(gotRects[2].left | gotRects[2].top | gotRects[2].right | gotRects[2].bottom, 0);
    context->RSGetViewports(&count, nullptr);
    EXPECT_EQ(count, 1u);
    D3D11_VIEWPORT gotViewport = {};
    count = 1;
    context->RSGetViewports(&count, &gotViewport);
    EXPECT_EQ(std::memcmp(&gotViewport, &viewport, sizeof viewport), 0);
    ID3D11Buffer* gotVertices[2] = {};
    // The nines play the same part: slot 1 has no buffer, and its stride and offset must be
    // overwritten with 0 and not left as they were.
    UINT gotStrides[2] = {9, 9}, gotOffsets[2] = {9, 9};
    context->IAGetVertexBuffers(0, 2, gotVertices, gotStrides, gotOffsets);
    EXPECT_EQ(gotVertices[0], quadBuffer);
    EXPECT_EQ(gotVertices[1], nullptr);
    EXPECT_EQ(gotStrides[0], stride);
    EXPECT_EQ(gotOffsets[0], offset);
    EXPECT_EQ(gotStrides[1] | gotOffsets[1], 0u);
    ID3D11Buffer* gotIndices = nullptr;
    DXGI_FORMAT gotFormat = DXGI_FORMAT_UNKNOWN;
    UINT gotIndexOffset = 0;
    context->IAGetIndexBuffer(&gotIndices, &gotFormat, &gotIndexOffset);
    EXPECT_EQ(gotIndices, indices);
    EXPECT_EQ(gotFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(gotIndexOffset, 6u);
    ID3D11InputLayout* gotLayout = nullptr;
    context->IAGetInputLayout(&gotLayout);
    EXPECT_EQ(gotLayout, layout);
    D3D11_PRIMITIVE_TOPOLOGY gotTopology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    context->IAGetPrimitiveTopology(&gotTopology);
    EXPECT_EQ(gotTopology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    ID3D11VertexShader* gotVertexShader = nullptr;
    // Starts at 5 so that the 0 has to come from the getter; the shader was set without class
    // instances.
    UINT instances = 5;
    context->VSGetShader(&gotVertexShader, nullptr, &instances);
    EXPECT_EQ(gotVertexShader, vertexShader);
    EXPECT_EQ(instances, 0u);
    ID3D11PixelShader* gotPixelShader = nullptr;
    context->PSGetShader(&gotPixelShader, nullptr, nullptr);
    EXPECT_EQ(gotPixelShader, pixelShader);
    ID3D11Buffer* gotConstants[2] = {};
    context->PSGetConstantBuffers(1, 2, gotConstants); // one set of slots serves both stages
    EXPECT_EQ(gotConstants[0], nullptr);
    EXPECT_EQ(gotConstants[1], constants);

    // Binding took one reference and each getter handed out another.
    for (std::size_t i = 0; i < std::size(objects); ++i)
        EXPECT_EQ(References(objects[i]), before[i] + 2) << "object " << i;
    // Gives back the references that the getters handed out. Only the entries known to be set are
    // listed, as the empty slots returned null.
    for (IUnknown* got : std::initializer_list<IUnknown*>{gotViews[0], gotSamplers[1], gotBlend, gotDepth,
                                                          gotRasterizer, gotVertices[0], gotIndices, gotLayout,
                                                          gotVertexShader, gotPixelShader, gotConstants[1]})
        got->Release();
    // Unbinding gives the context's references back.
    ID3D11ShaderResourceView* noView = nullptr;
    ID3D11SamplerState* noSampler = nullptr;
    ID3D11Buffer* noBuffer = nullptr;
    const UINT zero = 0;
    // Each object is removed from the exact slot it was bound to. Viewports, scissor rectangles
    // and topology are plain values and hold no references, so they can stay.
    context->PSSetShaderResources(3, 1, &noView);
    context->PSSetSamplers(5, 1, &noSampler);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    context->OMSetDepthStencilState(nullptr, 0);
    context->RSSetState(nullptr);
    context->IASetVertexBuffers(0, 1, &noBuffer, &zero, &zero);
    context->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
    context->IASetInputLayout(nullptr);
    context->VSSetShader(nullptr, nullptr, 0);
    context->PSSetShader(nullptr, nullptr, 0);
    context->VSSetConstantBuffers(2, 1, &noBuffer);
    // The counts must be back at their starting values, which catches both a leaked reference and
    // one released too often.
    for (std::size_t i = 0; i < std::size(objects); ++i) EXPECT_EQ(References(objects[i]), before[i]) << "object " << i;
    // Unbinding passed a null factor, which stands for all ones. gotFactor[0] still held 0.25 from
    // the earlier query, so 1.0 proves a fresh write. The null outputs show that unwanted results
    // can be skipped.
    context->OMGetBlendState(nullptr, gotFactor, nullptr);
    EXPECT_EQ(gotFactor[0], 1.0f);

    // The device's immediate context is the one made with it, handed out with a reference.
    const ULONG contextReferences = References(context);
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    EXPECT_EQ(immediate, context);
    EXPECT_EQ(References(context), contextReferences + 1);
    immediate->Release();

    // Only objects created in this test are released here; the quad buffer, layout, shaders and
    // depth state belong to the fixture, and TearDown releases them.
    indices->Release();
    constants->Release();
    rasterizer->Release();
    blend->Release();
    sampler->Release();
    view->Release();
    texture->Release();
}

} // namespace
