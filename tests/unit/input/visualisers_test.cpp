// The input views through a recording context: colours per button state, and where the keys,
// mouse buttons, pad body, buttons and stick caps land for the origins the debug overlay uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "input/devices.h"
#include "input/visualisers.h"
#include "unit/graphics/draw_recorder.h"

namespace {

// Compares channel by channel, so a failure names the channel that differs.
void ExpectColour(Float4 actual, Float4 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

constexpr Float4 kGrey{0.4f, 0.4f, 0.4f, 1.0f};
constexpr Float4 kDark{0.3f, 0.3f, 0.3f, 1.0f};

TEST(ButtonStateColour, OneColourPerState)
{
    struct Case {
        int state;
        Float4 colour;
    };
    // The raw values 5 and 255 are cast straight into the enum to show that a state without a
    // colour of its own gives the same dark grey as Disabled.
    const Case cases[] = {{Disabled, kDark},    {Up, {1, 1, 1, 1}},       {Pressed, {0, 1, 0, 1}},
                          {Held, {0, 0, 1, 1}}, {Released, {1, 0, 0, 1}}, {5, kDark},
                          {255, kDark}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        InputButton button;
        button.state = static_cast<ButtonState>(c.state);
        ExpectColour(ButtonStateColour(button), c.colour);
    }
}

class Visualisers : public ::testing::Test {
  protected:
    // keyboard, mouse and gamepads outlive a test, so their buttons get a known state here: Up
    // draws white, and the pad starts out Disabled with its sticks centred.
    void SetUp() override
    {
        UseProgram(plainProgram);
        for (InputButton* b : keyboard.buttons) b->state = Up;
        for (InputButton* b : mouse.buttons) b->state = Up;
        for (InputButton* b : gamepads[0].buttons) b->state = Disabled;
        for (InputAxis* a : {&gamepads[0].leftX, &gamepads[0].leftY, &gamepads[0].rightX, &gamepads[0].rightY})
            *a = InputAxis{};
    }
    void TearDown() override
    {
        for (InputButton* b : keyboard.buttons) b->state = Up;
        for (InputButton* b : mouse.buttons) b->state = Up;
    }
    // Joins the extents of the half-open range [from, to). The default Bounds has to lose the
    // first min and max comparisons, or the result would cover more than the draws.
    static Bounds All(const std::vector<RecordedDraw>& draws, std::size_t from, std::size_t to)
    {
        Bounds all;
        for (std::size_t i = from; i < to; ++i) {
            const Bounds b = draws[i].Extent();
            all.left = std::min(all.left, b.left);
            all.right = std::max(all.right, b.right);
            all.low = std::min(all.low, b.low);
            all.high = std::max(all.high, b.high);
        }
        return all;
    }
    // The one draw whose rectangle is centred on the overlay point (x, y upwards).
    static const RecordedDraw* At(const std::vector<RecordedDraw>& draws, float x, float y)
    {
        // Null is the result for no match and also for two, so a key drawn twice in one place
        // fails the caller's null check just as a missing one does.
        const RecordedDraw* found = nullptr;
        for (const RecordedDraw& d : draws) {
            const Bounds b = d.Extent();
            // The tolerance cannot reach a neighbouring action key: those in a row sit 0.015
            // layout units apart, which is 2200 * 0.015 = 33 pixels.
            if (std::abs(b.CentreX() - x) < 0.05f && std::abs(b.CentreY() - y) < 0.05f) {
                if (found) return nullptr;
                found = &d;
            }
        }
        return found;
    }
    RecordingDevice device;
    // Bound to the recorder's own vector, so it shows the new draws after a clear() and a redraw.
    // device must stay declared before it.
    const std::vector<RecordedDraw>& draws = device.recorder.draws;
};

TEST_F(Visualisers, EveryViewUploadsTheSharedMesh)
{
    DrawMouseVisualiser(90, -330);
    const auto* v = reinterpret_cast<const Vertex*>(device.vertices.bytes.data());
    EXPECT_FLOAT_EQ(v[4].position.x, -1.44f);
    EXPECT_FLOAT_EQ(v[10].position.x, 1.75f);
    EXPECT_FLOAT_EQ(v[10].position.y, 1.0f);
    // The first six indices make a quad from vertices 0 to 3; the other 18 make six triangles from
    // vertices 4 to 11, which the gamepad view draws from index 6.
    const auto* i = reinterpret_cast<const std::uint32_t*>(device.indices.bytes.data());
    const std::vector<std::uint32_t> indices(i, i + 24);
    EXPECT_EQ(indices,
              (std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 4, 7, 8, 4, 8, 11, 11, 8, 9, 11, 9, 10}));
    for (const RecordedDraw& d : draws) {
        EXPECT_EQ(d.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        EXPECT_EQ(d.count, 6u);
        EXPECT_EQ(d.start, 0u);
    }
}

TEST_F(Visualisers, KeyboardSpansItsLayoutAndLightsTheActionKeys)
{
    // With this origin a layout point (u, v) lands at (2200 * u, 300 + 2200 * v), y upwards.
    DrawKeyboardVisualiser(0, -300);
    ASSERT_EQ(draws.size(), 86u);
    const Bounds all = All(draws, 0, draws.size());
    EXPECT_NEAR(all.left, 226.05, 0.01); // row 6 starts at 0.10275
    EXPECT_NEAR(all.right, 712.8, 0.01);
    EXPECT_NEAR(all.low, -85, 0.01);
    EXPECT_NEAR(all.high, 146, 0.01);
    // With every action Up, seven white keys among grey ones.
    int white = 0;
    // Two channels are enough to recognise white: green has x = 0, red has y = 0, blue has both at
    // 0, and the greys stay below 1.
    for (const RecordedDraw& d : draws) white += d.constants.color.x == 1.0f && d.constants.color.y == 1.0f;
    EXPECT_EQ(white, 7);

    // Each action key in its place, coloured by its action's state (layout u, v of its centre).
    struct Key {
        InputButton KeyboardDevice::*button;
        float u, v;
        ButtonState state;
        Float4 colour;
    };
    const Key keys[] = {
        {&KeyboardDevice::kForward, 0.1475f, -0.115f, Pressed, {0, 1, 0, 1}},
        {&KeyboardDevice::kAction, 0.1625f, -0.115f, Held, {0, 0, 1, 1}},
        {&KeyboardDevice::kLeft, 0.135f, -0.13f, Released, {1, 0, 0, 1}},
        {&KeyboardDevice::kBackward, 0.15f, -0.13f, Disabled, kDark},
        {&KeyboardDevice::kRight, 0.165f, -0.13f, Pressed, {0, 1, 0, 1}},
        {&KeyboardDevice::kSprint, 0.11f, -0.145f, Held, {0, 0, 1, 1}},
        {&KeyboardDevice::kJump, 0.19775f, -0.16f, Up, {1, 1, 1, 1}},
    };
    for (const Key& k : keys) (keyboard.*(k.button)).state = k.state;
    // Without this the first 86 draws would remain, and At would find two rectangles per key and
    // return null.
    device.recorder.draws.clear();
    DrawKeyboardVisualiser(0, -300);
    int grey = 0;
    // kDark is 0.3 rather than 0.4, so the Disabled backward key is not counted as grey.
    for (const RecordedDraw& d : draws) grey += d.constants.color.x == kGrey.x && d.constants.color.y == kGrey.y;
    EXPECT_EQ(grey, 86 - 7);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.u);
        // For kForward this is x = 2200 * 0.1475 = 324.5 and y = 300 - 2200 * 0.115 = 47.
        const RecordedDraw* d = At(draws, 2200 * k.u, 300 + 2200 * k.v);
        ASSERT_NE(d, nullptr);
        ExpectColour(d->constants.color, k.colour);
    }
    // The space bar: 0.07 wide, 0.01 high.
    const Bounds space = At(draws, 2200 * 0.19775f, 300 + 2200 * -0.16f)->Extent();
    EXPECT_NEAR(space.right - space.left, 154, 0.01);
    EXPECT_NEAR(space.high - space.low, 22, 0.01);
}

TEST_F(Visualisers, MouseButtonsAboveTheBody)
{
    mouse.left.state = Pressed;
    mouse.right.state = Released;
    DrawMouseVisualiser(90, -330);
    ASSERT_EQ(draws.size(), 4u);
    const Bounds all = All(draws, 0, 4);
    EXPECT_NEAR(all.left, 301.2, 0.01);
    EXPECT_NEAR(all.right, 362.8, 0.01);
    EXPECT_NEAR(all.low, 159.5, 0.01);
    EXPECT_NEAR(all.high, 242, 0.01);
    const Bounds left = draws[0].Extent();
    EXPECT_NEAR(left.CentreX(), 90 + 220, 0.01);
    EXPECT_NEAR(left.low, 330 - 110, 0.01);
    ExpectColour(draws[0].constants.color, {0, 1, 0, 1});
    // The test sets no state for this button, so it keeps the white of the Up state from SetUp.
    ExpectColour(draws[1].constants.color, {1, 1, 1, 1});
    ExpectColour(draws[2].constants.color, {1, 0, 0, 1});
    ExpectColour(draws[3].constants.color, kGrey);
}

TEST_F(Visualisers, GamepadBodyButtonsAndStickCaps)
{
    GamepadDevice& pad = gamepads[0];
    pad.buttonA.state = Pressed;
    pad.leftStick.state = Held;
    pad.leftX.delta = 1.0f;
    pad.leftY.delta = 1.0f; // stick up: the cap moves down the screen
    pad.rightX.delta = -0.5f;
    DrawGamepadVisualiser(0, -300);
    // The body is draw 0, the buttons are 1 to 14, the wells 15 and 16 and the caps 17 and 18; the
    // indexing below relies on this order.
    ASSERT_EQ(draws.size(), 1u + 14 + 4);

    // The silhouette, turned so that its grips point down.
    EXPECT_TRUE(draws[0].indexed);
    EXPECT_EQ(draws[0].start, 6u);
    EXPECT_EQ(draws[0].count, 18u);
    // The centre is 2200 * 0.23 = 506 and the half width 2200 * 1.75 * 0.0175 = 67.375, hence
    // 438.625 to 573.375.
    const Bounds body = draws[0].Extent();
    EXPECT_NEAR(body.left, 438.625, 0.01);
    EXPECT_NEAR(body.right, 573.375, 0.01);
    EXPECT_NEAR(body.low, 151.5, 0.01);
    EXPECT_NEAR(body.high, 228.5, 0.01);
    const Float3 grip = draws[0].Points()[1]; // vertex 5 (-1.75, 1) turned to (1.75, -1)
    EXPECT_NEAR(grip.x, 2200 * (0.23f + 0.030625f), 0.01);
    EXPECT_NEAR(grip.y, 300 + 2200 * (-0.05f - 0.0175f), 0.01);
    ExpectColour(draws[0].constants.color, kGrey);

    // The range stops before draw 15 to keep the stick discs out of the extent.
    const Bounds all = All(draws, 0, 15);
    EXPECT_NEAR(all.high, 245, 0.01);
    const RecordedDraw* a = At(draws, 2200 * 0.2475f, 300 + 2200 * (-0.05f + 0.0025f));
    ASSERT_NE(a, nullptr);
    ExpectColour(a->constants.color, {0, 1, 0, 1});
    ExpectColour(draws[1].constants.color, kDark); // Back on a pad that is not connected

    // Wells, then caps: 40-triangle discs centred at (ox + X, oy + Y), y downwards.
    struct Disc {
        float x, y, radius;
        Float4 colour;
    };
    // A delta of 1 shifts a cap by 4.4 pixels, so -0.5 shifts the right one by -2.2, while the
    // wells stay in place.
    const Disc discs[] = {{487.3f, -183.4f, 15.4f, kGrey},
                          {524.7f, -183.4f, 15.4f, kGrey},
                          {487.3f + 4.4f, -183.4f + 4.4f, 9.9f, {0, 0, 1, 1}},
                          {524.7f - 2.2f, -183.4f, 9.9f, kDark}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RecordedDraw& d = draws[15 + i];
        EXPECT_EQ(d.count, 120u);
        const Bounds b = d.Extent();
        EXPECT_NEAR(b.CentreX(), discs[i].x, 0.01);
        EXPECT_NEAR(-b.CentreY(), discs[i].y, 0.01);
        EXPECT_NEAR(b.right - b.left, 2 * discs[i].radius, 0.01);
        // Discs carry their colour in the vertices and leave the constant colour white; the
        // rectangles above are coloured through the constant.
        ExpectColour(d.vertices[0].color, discs[i].colour);
        ExpectColour(d.constants.color, {1, 1, 1, 1});
    }
    // TearDown does not touch the pad, so the two button states changed here are put back by hand.
    pad.buttonA.state = Disabled;
    pad.leftStick.state = Disabled;
}

} // namespace
