// The console display without a device: what it queues on the Consolas font (the texts, and the
// glyph quads with their positions and colours), the slide and blink animations, and lines that
// carry odd colour codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings.h"
#include "console/console_buffer.h"
#include "console/console_display.h"
#include "graphics/text.h"
#include "platform/test_hooks.h"
#include "test_support.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kLightGreen = 0xFF88FF88;
constexpr std::uint32_t kRed = 0xFF3333BB;
constexpr std::uint32_t kPaleRed = 0xFF7777AA;
constexpr std::uint32_t kLightBlue = 0xFFFFCECE;
constexpr std::uint32_t kGrey = 0xFF9A9A9A;
constexpr std::uint32_t kPromptColor = 0xBBFFFFFF;

// One text as the display should queue it.
struct Queued {
    std::wstring text;
    float x, y, size;
    std::uint32_t color;
    std::uint32_t flags = 0;
};

// What one frame of the font received: the texts in order and the glyph quads they produced.
struct FrameText {
    std::vector<std::wstring> texts;
    std::vector<TextVertex> vertices;
};

class ConsoleDisplay : public ::testing::Test {
  protected:
    void SetUp() override
    {
        SetClockOverride(1000);
        ResetFonts();
        ASSERT_EQ(CreateFonts(), S_OK);
        Settings = SettingsRecord{};
        Settings.ResolutionX = 1280;
        Settings.ResolutionY = 720;
        Settings.screenLeft = -640.0f;
        Settings.screenRight = 640.0f;
        Settings.screenTop = -360.0f;
        Settings.screenBottom = 360.0f;
        DevConsole = DevConsoleRecord{};
    }
    void TearDown() override
    {
        ResetFonts();
        SetClockOverride(-1);
        DevConsole = DevConsoleRecord{};
    }
    static void ResetFonts()
    {
        arialFont = TextFont{};
        consolasFont = TextFont{};
        fontFactory.reset();
    }

    template <typename Draw> static FrameText Frame(Draw draw)
    {
        PrimeFont(consolasFont);
        draw();
        FrameText frame;
        for (std::uint32_t i = 0; i < consolasFont.usedCount; ++i) frame.texts.push_back(consolasFont.entries[i].text);
        frame.vertices = consolasFont.textGeometry->Vertices();
        FlushText(consolasFont);
        return frame;
    }
    // The frame the display should have produced, queued directly.
    static FrameText Expected(const std::vector<Queued>& texts)
    {
        return Frame([&] {
            for (const Queued& q : texts) QueueText(consolasFont, q.text, q.x, q.y, q.size, q.color, q.flags);
        });
    }
    static float Width(const std::wstring& text)
    {
        const FW1_RECTF box = {0, 0, 1280, 720};
        const FW1_RECTF r = consolasFont.wrapper->MeasureString(text.c_str(), L"Consolas", 12, &box, 0x800);
        return r.Right - r.Left;
    }

    ScopedWorkDir dir;
};

void ExpectSameFrame(const FrameText& actual, const FrameText& expected)
{
    EXPECT_EQ(actual.texts, expected.texts);
    ASSERT_EQ(actual.vertices.size(), expected.vertices.size());
    for (std::size_t i = 0; i < actual.vertices.size(); ++i) {
        const TextVertex& a = actual.vertices[i];
        const TextVertex& e = expected.vertices[i];
        ASSERT_FLOAT_EQ(a.x, e.x) << "vertex " << i;
        ASSERT_FLOAT_EQ(a.y, e.y) << "vertex " << i;
        ASSERT_FLOAT_EQ(a.u, e.u) << "vertex " << i;
        ASSERT_FLOAT_EQ(a.v, e.v) << "vertex " << i;
        ASSERT_EQ(a.color, e.color) << std::hex << "vertex " << i;
    }
}

TEST_F(ConsoleDisplay, CodesColourTheTextBehindThem)
{
    constexpr float y = 100.0f;
    struct Case {
        const wchar_t* line;
        // Segments: text and colour; each starts where the one before ends.
        std::vector<std::pair<std::wstring, std::uint32_t>> segments;
    } cases[] = {
        {L"Loading shaders... done!", {{L"Loading shaders... done!", kWhite}}},
        {L"&#00Loading shaders...&#01 done!", {{L"Loading shaders...", kWhite}, {L" done!", kLightGreen}}},
        {L"&#02a&#03bb&#04c c&#05d", {{L"a", kRed}, {L"bb", kPaleRed}, {L"c c", kLightBlue}, {L"d", kGrey}}},
        {L"&#07seven&#09nine&#99", {{L"seven", kWhite}, {L"nine", kWhite}, {L"", kWhite}}},
        // Text in front of the first code is not drawn.
        {L"lost&#01kept", {{L"kept", kLightGreen}}},
        // An empty line and a line of just a code queue one empty text.
        {L"", {{L"", kWhite}}},
        {L"&#01", {{L"", kLightGreen}}},
        // Typed by the user and echoed: a "&#" without a number is plain text.
        {L"&#05>> &#ab", {{L">> &#ab", kGrey}}},
        {L"&#05>> &#", {{L">> &#", kGrey}}},
        {L"&#05>> a&#b&#", {{L">> a&#b&#", kGrey}}},
        {L"&#03Unrecognized command: '&#'", {{L"Unrecognized command: '&#'", kPaleRed}}},
        {L"&#05&#&#01x", {{L"&#", kGrey}, {L"x", kLightGreen}}},
        {L"&#+x&#04y", {{L"y", kLightBlue}}},
        // The two characters are read as a number the way stoi reads them, and both are removed.
        {L"&#05>> &#1xy", {{L">> ", kGrey}, {L"y", kLightGreen}}},
        {L"&#05>> &#-1z", {{L">> ", kGrey}, {L"z", kWhite}}},
        {L"&#05>> &# 2z", {{L">> ", kGrey}, {L"z", kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << testing::PrintToString(std::wstring(c.line)));
        const FrameText actual = Frame([&] { DrawConsoleLine(c.line, y); });
        std::vector<Queued> expected;
        float x = 20.0f;
        for (const auto& [text, color] : c.segments) {
            expected.push_back({text, x, y, 12.0f, color});
            x += Width(text);
        }
        ExpectSameFrame(actual, Expected(expected));
    }
}

TEST_F(ConsoleDisplay, SegmentsJoinWithoutAGap)
{
    // Drawn in two colours, the line's glyphs stand exactly where the whole line's would.
    const FrameText split = Frame([] { DrawConsoleLine(L"&#00Loading shaders...&#01 done!", 50.0f); });
    const FrameText whole = Expected({{L"Loading shaders... done!", 20.0f, 50.0f, 12.0f, kWhite}});
    ASSERT_EQ(split.vertices.size(), whole.vertices.size());
    ASSERT_FALSE(split.vertices.empty());
    const std::size_t whiteQuads = std::wstring(L"Loadingshaders...").size(); // blanks have no quad
    const std::size_t allQuads = std::wstring(L"Loadingshaders...done!").size();
    ASSERT_EQ(split.vertices.size() % allQuads, 0u);
    const std::size_t perQuad = split.vertices.size() / allQuads;
    for (std::size_t i = 0; i < split.vertices.size(); ++i) {
        EXPECT_NEAR(split.vertices[i].x, whole.vertices[i].x, 0.01f) << i;
        EXPECT_NEAR(split.vertices[i].y, whole.vertices[i].y, 0.01f) << i;
        EXPECT_EQ(split.vertices[i].color, i < whiteQuads * perQuad ? kWhite : kLightGreen) << i;
    }
    // The green part starts to the right of the white part's last glyph.
    float whiteRight = 0, greenLeft = 1e9f;
    for (const TextVertex& v : split.vertices) {
        if (v.color == kWhite)
            whiteRight = std::max(whiteRight, v.x);
        else
            greenLeft = std::min(greenLeft, v.x);
    }
    EXPECT_GT(greenLeft, whiteRight);
    EXPECT_GT(Width(L"Loading shaders..."), 100.0f);
}

TEST_F(ConsoleDisplay, PromptTypedTextCursorAndNewestLines)
{
    for (int i = 0; i < 30; ++i)
        DevConsole.lines.push_back(L"&#0" + std::to_wstring(i % 6) + L"line " + std::to_wstring(i));
    DevConsole.scroll = 10.0f;
    DevConsole.open = true;
    DevConsole.slide = 1.0f;
    DevConsole.input = L"spawn";
    DevConsole.cursor = 2;
    DevConsole.blinkTimer = 0.9; // this frame passes 1: the cursor turns on
    const FrameText actual = Frame([] { DrawConsole(0.1); });
    EXPECT_TRUE(DevConsole.blinkOn);
    EXPECT_EQ(DevConsole.blinkTimer, 0.0);

    const float promptY = 400.0f;
    std::vector<Queued> expected = {{L">", 20, promptY, 12, kPromptColor}};
    const float typedX[] = {28, 35, 42, 49, 56};
    for (int i = 0; i < 5; ++i) expected.push_back({std::wstring(1, L"spawn"[i]), typedX[i], promptY, 12, kWhite});
    expected.push_back({L"|", 41, promptY + 1, 10, kPromptColor, 0x20});
    const std::uint32_t colors[] = {kWhite, kLightGreen, kRed, kPaleRed, kLightBlue, kGrey};
    for (int i = 10; i < 30; ++i) {
        const float y = promptY - static_cast<float>(30 - i + 1) * 20 + 15;
        expected.push_back({L"line " + std::to_wstring(i), 20, y, 12, colors[i % 6]});
    }
    EXPECT_EQ(expected.back().y, promptY - 25);
    EXPECT_EQ(expected[7].y, promptY - 25 - 19 * 20); // line 10, the oldest shown
    ExpectSameFrame(actual, Expected(expected));
}

TEST_F(ConsoleDisplay, FewLinesStandAboveThePrompt)
{
    DevConsole.lines = {L"&#00first", L"&#01second", L"&#02third"};
    DevConsole.open = true;
    DevConsole.slide = 1.0f;
    const FrameText actual = Frame([] { DrawConsole(0.01); });
    EXPECT_FALSE(DevConsole.blinkOn);
    ExpectSameFrame(actual, Expected({{L">", 20, 400, 12, kPromptColor},
                                      {L"first", 20, 335, 12, kWhite},
                                      {L"second", 20, 355, 12, kLightGreen},
                                      {L"third", 20, 375, 12, kRed}}));
}

TEST_F(ConsoleDisplay, SlideAndBlinkFollowTheFrameTime)
{
    DevConsole.open = true;
    // frame time, slide after the frame, prompt height, cursor shown after the frame
    struct Step {
        double frameTime;
        float slide;
        bool blinkOn;
    } opening[] = {{0.03, 0.3f, false}, {0.03, 0.6f, false}, {0.03, 0.9f, false}, {0.03, 1.0f, false},
                   {0.5, 1.0f, false},  {0.2, 1.0f, true},   {0.6, 1.0f, true},   {0.1, 1.0f, false}};
    for (const Step& step : opening) {
        const FrameText frame = Frame([&] { DrawConsole(step.frameTime); });
        EXPECT_NEAR(DevConsole.slide, step.slide, 1e-5f);
        EXPECT_EQ(DevConsole.blinkOn, step.blinkOn);
        // The prompt follows the new slide in the same frame.
        ASSERT_FALSE(frame.vertices.empty());
        const FrameText prompt = Expected({{L">", 20, 400.0f * DevConsole.slide, 12, kPromptColor}});
        ASSERT_GE(frame.vertices.size(), prompt.vertices.size());
        EXPECT_FLOAT_EQ(frame.vertices[0].y, prompt.vertices[0].y);
    }

    // Closing: the slide runs back, nothing is queued, and the typed line is dropped every frame.
    DevConsole.input = L"half typed";
    DevConsole.cursor = 4;
    DevConsole.history = {L"a", L"b"};
    DevConsole.historyIndex = 0;
    DevConsole.open = false;
    for (float slide : {0.7f, 0.4f, 0.1f, 0.0f, 0.0f}) {
        const FrameText frame = Frame([] { DrawConsole(0.03); });
        EXPECT_NEAR(DevConsole.slide, slide, 1e-5f);
        EXPECT_TRUE(frame.texts.empty());
        EXPECT_TRUE(DevConsole.input.empty());
        EXPECT_EQ(DevConsole.cursor, 0);
        EXPECT_FALSE(DevConsole.blinkOn);
        EXPECT_EQ(DevConsole.blinkTimer, 0.0);
        EXPECT_EQ(DevConsole.historyIndex, 2);
    }
    // Opened again: an empty input line.
    DevConsole.open = true;
    const FrameText reopened = Frame([] { DrawConsole(0.03); });
    ASSERT_FALSE(reopened.texts.empty());
    EXPECT_EQ(reopened.texts[0], L">");
    EXPECT_TRUE(DevConsole.input.empty());
}

TEST_F(ConsoleDisplay, WithoutFontsNothingIsMeasuredOrDrawn)
{
    ResetFonts();
    DevConsole.lines = {L"&#00Loading shaders...&#01 done!", L"&#05>> &#zz"};
    DevConsole.open = true;
    DevConsole.input = L"abc";
    DrawConsole(0.5);
    EXPECT_EQ(DevConsole.slide, 1.0f);
    DrawConsole(0.5); // now with the panels, which have no device to draw with either
    EXPECT_TRUE(consolasFont.entries.empty());
}

TEST_F(ConsoleDisplay, LongLinesStopAtTheRightEdge)
{
    // Ten thousand characters with codes and broken codes mixed in, and characters above 255: drawn
    // from the left until the next segment would start beyond the right edge.
    std::wstring line = L"&#05>> ";
    for (int i = 0; i < 2500; ++i) line += (i % 3 == 0) ? L"&#01" : (i % 3 == 1) ? L"&#x\u0416" : L"\u00e9&#";
    const FrameText frame = Frame([&] { DrawConsoleLine(line, 10.0f); });
    ASSERT_GT(frame.texts.size(), 20u);
    EXPECT_LT(frame.texts.size(), 100u);
    EXPECT_EQ(frame.texts[0], L">> ");
    EXPECT_EQ(frame.texts[1], L"&#x\u0416\u00e9&#");
    float right = 0;
    for (const TextVertex& v : frame.vertices) right = std::max(right, v.x);
    EXPECT_GT(right, 1200.0f);
    EXPECT_LT(right, 1280.0f + 7.0f + Width(frame.texts[1]));

    // A typed line of ten thousand characters: only those that can be seen are queued.
    DevConsole.open = true;
    DevConsole.slide = 1.0f;
    DevConsole.input = std::wstring(10000, L'x');
    const FrameText typed = Frame([] { DrawConsole(0.01); });
    std::vector<Queued> expected = {{L">", 20, 400, 12, kPromptColor}};
    for (int i = 0; 28.0f + 7.0f * static_cast<float>(i) <= 1287.0f; ++i)
        expected.push_back({L"x", 28.0f + 7.0f * static_cast<float>(i), 400, 12, kWhite});
    EXPECT_EQ(expected.size(), 181u);
    ExpectSameFrame(typed, Expected(expected));
}

} // namespace
