// Draws text with the font wrapper through the real Direct3D 11 and DirectWrite, reads the frame
// back and checks that each text left ink where it should and nowhere else. Windows only (run
// under Wine here): the first frame, new glyphs in a later one, and an atlas that has to grow.
// Exit code 0 when every check passed; the first frame is written as a PPM file when a path is
// given on the command line, and the window stays open for the seconds given after it.
#include <windows.h>

#include <d3d11.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/font_wrapper.h"

namespace {

constexpr UINT kWidth = 640, kHeight = 240;

// The colour holds red in its lowest byte: 0xFF3030FF is red 255, green 48, blue 48, opaque. With
// FW1_CENTER, x and y give the middle of the text instead of its top-left corner.
struct Text {
    const wchar_t* family;
    const wchar_t* text;
    float x, y, size;
    UINT color;
    UINT flags;
};

const Text kTexts[] = {
    {L"Arial", L"GAME PAUSED", 320.0f, 40.0f, 40.0f, 0xFFFFFFFFu, FW1_CENTER},
    {L"Consolas", L"> spawn cube 3", 20.0f, 90.0f, 20.0f, 0xFF88FF88u, 0},
    {L"Consolas", L"Frame rate: 59.9", 20.0f, 130.0f, 16.0f, 0xFF3030FFu, 0},
    {L"Arial", L"Kerning AVAWAY fi fl", 20.0f, 170.0f, 28.0f, 0xFFFFC040u, 0},
};

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Takes the pointer by reference and clears it, so a second call on the same variable does
// nothing.
template <class T> void Release(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

int failures = 0;
// A failed check is counted and the run goes on, so one run reports several failures; the count
// decides the exit code.
void Check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++failures;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* ppmPath = argc > 1 ? argv[1] : nullptr;
    // Without the argument, or with text that is not a number, this is 0 and the window is not
    // held open at the end.
    const int holdSeconds = argc > 2 ? _wtoi(argv[2]) : 0;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"FontWrapperCheck";
    RegisterClassW(&windowClass);
    RECT rect = {0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    // Grows the rectangle by the frame and title bar so that the client area matches the back
    // buffer. Left and top become negative, which is why the size below is a difference.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window =
        CreateWindowW(L"FontWrapperCheck", L"Font wrapper check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, windowClass.hInstance, nullptr);

    DXGI_SWAP_CHAIN_DESC swapDesc = {};
    swapDesc.BufferDesc.Width = kWidth;
    swapDesc.BufferDesc.Height = kHeight;
    // Bytes lie in memory as R, G, B, A; the read-back loop and the colour comparison depend on
    // this order.
    swapDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // One sample per pixel: the staging copy must match the back buffer, and a staging texture
    // cannot be multisampled.
    swapDesc.SampleDesc.Count = 1;
    swapDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    swapDesc.BufferCount = 1;
    swapDesc.OutputWindow = window;
    swapDesc.Windowed = TRUE;
    IDXGISwapChain* swapChain = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    HRESULT result =
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                      &swapDesc, &swapChain, &device, nullptr, &context);
    if (FAILED(result)) {
        std::printf("FAILED: D3D11CreateDeviceAndSwapChain 0x%08lX\n", static_cast<unsigned long>(result));
        // Exit code 2 tells a missing device apart from a failed check, which gives 1.
        return 2;
    }
    ID3D11Texture2D* backBuffer = nullptr;
    ID3D11RenderTargetView* target = nullptr;
    swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&backBuffer));
    device->CreateRenderTargetView(backBuffer, nullptr, &target);
    context->OMSetRenderTargets(1, &target, nullptr);
    D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);

    std::shared_ptr<FontFactory> factory;
    Check(FW1CreateFactory(FW1_VERSION, &factory) == S_OK, "FW1CreateFactory");
    std::shared_ptr<FontWrapper> arial, consolas;
    // The test of factory comes first, so a failed factory counts as a failed check here instead
    // of a call through null.
    Check(factory && factory->CreateFontWrapper(device, L"Arial", &arial) == S_OK, "font wrapper for Arial");
    Check(factory && factory->CreateFontWrapper(device, L"Consolas", &consolas) == S_OK, "font wrapper for Consolas");
    // Everything below uses both wrappers without testing them again. Having them also proves that
    // factory is set.
    if (!arial || !consolas) return 1;
    for (const auto& wrapper : {arial, consolas})
        std::printf("font \"%ls\": %s (%s)\n", wrapper->FontFile().requestedFamily.c_str(),
                    wrapper->FontFile().family.c_str(), wrapper->FontFile().file.c_str());
    std::shared_ptr<FontWrapper> missing;
    Check(factory->CreateFontWrapper(device, L"No Such Family Qz", &missing) == DWRITE_E_NOFONT,
          "an unknown family is DWRITE_E_NOFONT");

    FW1_RECTF box = {0, 0, 1000, 1000};
    FW1_RECTF narrow = consolas->MeasureString(L"iiii", L"Consolas", 20.0f, &box, FW1_NOWORDWRAP);
    FW1_RECTF wide = consolas->MeasureString(L"MMMM", L"Consolas", 20.0f, &box, FW1_NOWORDWRAP);
    std::printf("Consolas 20: iiii %.3f, MMMM %.3f, line %.3f\n", narrow.Right - narrow.Left, wide.Right - wide.Left,
                wide.Bottom - wide.Top);
    // The widths are compared exactly, as equal advances must add up to equal sums. The second
    // condition rejects two empty measurements, which would be equal as well.
    Check(narrow.Right - narrow.Left == wide.Right - wide.Left && narrow.Right > narrow.Left,
          "the Consolas stand-in is monospaced");
    FW1_RECTF arialM = arial->MeasureString(L"M", L"Arial", 100.0f, &box, FW1_NOWORDWRAP);
    std::printf("Arial 100: M %.3f wide, line %.3f\n", arialM.Right - arialM.Left, arialM.Bottom - arialM.Top);

    // One frame as the system draws it: a layout per text with the format's family, then one draw a
    // font; then the frame read back as RGB.
    std::shared_ptr<WriteFactory> writeFactory;
    arial->GetDWriteFactory(&writeFactory);
    D3D11_TEXTURE2D_DESC stagingDesc = {};
    // Starts from the back buffer's own description because CopyResource needs the same size and
    // format; the four fields set below make it a texture the CPU can read, and a staging texture
    // may have no bind flags.
    backBuffer->GetDesc(&stagingDesc);
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    stagingDesc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    device->CreateTexture2D(&stagingDesc, nullptr, &staging);
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    // Draws the given texts as one frame and replaces the contents of rgb with it. A caller that
    // still needs the previous frame has to copy it first.
    auto drawFrame = [&](const std::vector<Text>& texts) {
        // New geometry for each frame, so quads from an earlier frame are not drawn again. There
        // is one per font, since a wrapper draws with its own atlas.
        std::unique_ptr<TextGeometry> arialGeometry, consolasGeometry;
        factory->CreateTextGeometry(&arialGeometry);
        factory->CreateTextGeometry(&consolasGeometry);
        std::vector<std::unique_ptr<TextLayout>> layouts;
        for (const Text& t : texts) {
            std::unique_ptr<TextFormat> format;
            writeFactory->CreateTextFormat(t.family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, 16.0f, L"", &format);
            std::unique_ptr<TextLayout> layout;
            UINT length = static_cast<UINT>(std::wcslen(t.text));
            // The layout box is 0 by 0. With wrapping turned off below, the text stays on one line
            // and runs out of the box; centred, it spreads equally to both sides of x and y.
            writeFactory->CreateTextLayout(t.text, length, format.get(), 0.0f, 0.0f, &layout);
            layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
            if (t.flags & FW1_CENTER) {
                layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
                layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
            }
            // Replaces the format's size of 16 for the whole text; the range is a start and a
            // length in UTF-16 units.
            layout->SetFontSize(t.size, {0, length});
            layout->SetFontFamilyName(t.family, {0, length});
            bool isArial = std::wcscmp(t.family, L"Arial") == 0;
            (isArial ? arial : consolas)
                ->AnalyzeTextLayout(context, layout.get(), t.x, t.y, t.color, t.flags | FW1_NOFLUSH,
                                    (isArial ? arialGeometry : consolasGeometry).get());
            layouts.push_back(std::move(layout));
        }
        const float clear[4] = {0.1f, 0.1f, 0.3f, 1.0f};
        context->ClearRenderTargetView(target, clear);
        // The texts were analysed with FW1_NOFLUSH, so their new glyphs are not yet in the
        // texture. The flush has to come before the draw that samples them.
        consolas->Flush(context);
        consolas->DrawGeometry(context, consolasGeometry.get(), nullptr, nullptr, FW1_RESTORESTATE);
        arial->Flush(context);
        arial->DrawGeometry(context, arialGeometry.get(), nullptr, nullptr, FW1_RESTORESTATE);
        // A glyph is a quad of four vertices, hence the division by 4.
        std::printf("frame: %zu Arial quads, %zu Consolas quads; atlas heights %d and %d\n",
                    arialGeometry->Vertices().size() / 4, consolasGeometry->Vertices().size() / 4,
                    arial->Atlas().Height(), consolas->Atlas().Height());
        // The CPU cannot map the back buffer, so it is copied to the staging texture, and Map then
        // waits until the GPU has finished. This happens before any Present, after which the
        // buffer's contents need not survive.
        context->CopyResource(staging, backBuffer);
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            // Source rows are RowPitch bytes apart, which may be more than 640 * 4 = 2560, while
            // rgb is packed without gaps. Alpha is dropped.
            for (UINT y = 0; y < kHeight; ++y)
                for (UINT x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 3; ++c)
                        rgb[(y * kWidth + x) * 3 + c] =
                            static_cast<const unsigned char*>(mapped.pData)[y * mapped.RowPitch + x * 4 + c];
            context->Unmap(staging, 0);
        }
    };
    // Ink: pixels that differ from the clear colour; tinted: those in the text's own colour.
    auto inkIn = [&](UINT top, UINT bottom, UINT color, int* tinted) {
        // Reading the background from the frame avoids guessing how the clear colour was rounded:
        // 0.1 * 255 is 25.5, which could be stored as 25 or 26.
        const unsigned char* background = &rgb[0]; // the top-left corner holds no text
        int count = 0;
        *tinted = 0;
        // Rows run from top up to but not including bottom, and stop at the frame's last row.
        for (UINT y = top; y < bottom && y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x) {
                const unsigned char* p = &rgb[(y * kWidth + x) * 3];
                if (p[0] == background[0] && p[1] == background[1] && p[2] == background[2]) continue;
                ++count;
                const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
                // The tolerance of 2 allows for rounding in blending. Smoothed glyph edges mix
                // with the background, so they count as ink but mostly not as tinted.
                if (std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2) ++*tinted;
            }
        return count;
    };
    auto checkBand = [&](const Text& text, UINT top, UINT bottom) {
        int tinted = 0;
        int ink = inkIn(top, bottom, text.color, &tinted);
        std::printf("\"%ls\": %d ink pixels, %d fully in its colour\n", text.text, ink, tinted);
        char what[128];
        std::snprintf(what, sizeof what, "\"%ls\" drawn in its colour", text.text);
        // Asks for both counts: ink alone could come from a text in the wrong colour, and the
        // tinted pixels show that the requested one arrived.
        Check(ink > 100 && tinted > 20, what);
    };

    // The first frame: the atlases are made and uploaded whole. A draw with FW1_RESTORESTATE leaves
    // the caller's states bound.
    D3D11_BLEND_DESC blendDesc = {};
    // The description is zeroed, and a write mask of 0 would keep the draws from writing any
    // colour while this state is bound.
    blendDesc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ID3D11BlendState* callersBlend = nullptr;
    device->CreateBlendState(&blendDesc, &callersBlend);
    context->OMSetBlendState(callersBlend, nullptr, 0xFFFFFFFFu);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    std::vector<Text> texts(std::begin(kTexts), std::end(kTexts));
    drawFrame(texts);
    ID3D11BlendState* blendAfter = nullptr;
    FLOAT factor[4] = {};
    UINT mask = 0;
    // Hands out a new reference to the state, so blendAfter is released as well as callersBlend.
    context->OMGetBlendState(&blendAfter, factor, &mask);
    D3D11_PRIMITIVE_TOPOLOGY topologyAfter = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    context->IAGetPrimitiveTopology(&topologyAfter);
    Check(blendAfter == callersBlend && topologyAfter == D3D11_PRIMITIVE_TOPOLOGY_LINELIST,
          "the caller's blend state and topology are bound again after the draws");
    Release(blendAfter);
    Release(callersBlend);
    // Row ranges in the order of kTexts: "GAME PAUSED", centred on row 40 at size 40, has to lie
    // within rows 15 to 65.
    const UINT bands[][2] = {{15, 66}, {88, 118}, {128, 152}, {166, 208}};
    for (int i = 0; i < 4; ++i) checkBand(kTexts[i], bands[i][0], bands[i][1]);
    int stray = 0, unused = 0;
    // Rows above, between and below the texts. Colour 0 is passed because just the ink count
    // matters here.
    for (const auto& band : {std::pair<UINT, UINT>{0, 12}, {68, 86}, {210, kHeight}})
        stray += inkIn(band.first, band.second, 0, &unused);
    std::printf("ink outside the texts' bands: %d\n", stray);
    Check(stray == 0, "no ink outside the texts");
    // A copy, because the next drawFrame overwrites rgb; it serves the comparison below and the
    // PPM file.
    std::vector<unsigned char> firstFrame = rgb;

    // New glyphs in a later frame: only the atlas rows they changed are sent.
    const Text digits = {L"Consolas", L"0123456789 xyz QJ", 20.0f, 214.0f, 16.0f, 0xFF40FFFFu, 0};
    texts.push_back(digits);
    std::uint64_t uploaded = fontCounters.atlasBytesUploaded;
    drawFrame(texts);
    // The counter keeps adding up, so the difference is what this one frame sent. It must be above
    // 0 and below 1024 * 128 = 131072 bytes.
    std::uint64_t sent = fontCounters.atlasBytesUploaded - uploaded;
    std::printf("atlas bytes sent for the new glyphs: %llu\n", static_cast<unsigned long long>(sent));
    Check(sent > 0 && sent < 1024u * 128u, "new glyphs send only their rows");
    checkBand(digits, 210, kHeight);
    bool same = true;
    // Covers rows 0 to 207, 640 * 208 * 3 = 399360 bytes, and accepts no difference at all.
    for (std::size_t i = 0; i < kWidth * 208u * 3u; ++i) same = same && rgb[i] == firstFrame[i];
    Check(same, "the texts of the first frame are drawn the same in the second");

    // Glyphs too tall for the atlas: it grows and is made again, the earlier glyphs kept.
    const int heightBefore = arial->Atlas().Height();
    const Text big = {L"Arial", L"WQ@", 320.0f, 120.0f, 150.0f, 0xFFFF80FFu, FW1_CENTER};
    texts = {kTexts[2], big};
    drawFrame(texts);
    Check(arial->Atlas().Height() > heightBefore, "the atlas grew");
    checkBand(big, 40, 200);
    // The big text crosses these rows too and adds to their ink. The tinted count still tells the
    // two apart: this text is 255, 48, 48 and the big one 255, 128, 255.
    checkBand(kTexts[2], 128, 152);

    if (ppmPath) {
        FILE* file = _wfopen(ppmPath, L"wb");
        if (file) {
            // Binary PPM wants a short text header and then packed RGB rows from the top, which is
            // how the frame is stored, so it is written unchanged.
            std::fprintf(file, "P6\n%u %u\n255\n", kWidth, kHeight);
            std::fwrite(firstFrame.data(), 1, firstFrame.size(), file);
            std::fclose(file);
        }
    }
    // Shows the last frame drawn, the one with the big glyphs, not the one saved to the file.
    swapChain->Present(0, 0);
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(holdSeconds) * 1000;
    MSG message = {};
    while (GetTickCount64() < until) {
        // Handling the window's messages while waiting keeps it movable and responsive. With 0
        // seconds the outer loop does not run.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        swapChain->Present(1, 0);
        Sleep(50);
    }
    Release(staging);
    Release(target);
    Release(backBuffer);
    Release(context);
    Release(swapChain);
    Release(device);
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
