/*
 * Draws the current state of the keyboard, the mouse and the first gamepad as coloured shapes.
 * Each view calls BeginView to upload the shared mesh, then passes a layout table to DrawRects,
 * which colours every rectangle from its button record through ButtonStateColour. Layout positions
 * are small numbers with lower rows at lower y; BaseTransform enlarges them and moves them to the
 * caller's origin. The gamepad view adds a silhouette and stick discs, the discs being placed in
 * already enlarged units. The device records are only read.
 */
#include "input/visualisers.h"

#include <numbers>
#include <vector>

#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"

namespace {

constexpr Float4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Float4 kGrey{0.4f, 0.4f, 0.4f, 1.0f};
// A key 0.01 wide is drawn 22 units wide, and the 0.015 step between keys becomes 33.
constexpr float kLayoutScale = 2200.0f;

// A rectangle of the layout: width, height, centre of its bottom edge, and the record that
// colours it (none: fixed grey).
template <class Device> struct LayoutRect {
    float w, h, cx, b;
    // A pointer to member names a field without naming an object, so a layout can be built with no
    // device at hand; DrawRects applies it to the device it is given.
    InputButton Device::*button;
};

using KeyRect = LayoutRect<KeyboardDevice>;
using MouseRect = LayoutRect<MouseDevice>;
using PadRect = LayoutRect<GamepadDevice>;

// The keyboard, row by row and left to right.
std::vector<KeyRect> BuildKeyboardLayout()
{
    std::vector<KeyRect> keys;
    auto key = [&](float w, float h, float cx, float b, InputButton KeyboardDevice::*button = nullptr) {
        keys.push_back({w, h, cx, b, button});
    };
    auto run = [&](float w, float h, float first, int count, float b) {
        // Keys in a run get no button and would stay grey; those that show an action have it
        // attached afterwards. Centres lie 0.015 apart, so a run starting at 0.1325 has its second
        // key at 0.1475.
        for (int i = 0; i < count; ++i) key(w, h, first + 0.015f * static_cast<float>(i), b);
    };
    // Row 1: escape and the function keys, then the block on the right in two rows.
    key(0.01f, 0.009f, 0.107775f, -0.09f);
    for (float cx : {0.124775f, 0.137775f, 0.150775f, 0.163775f, 0.179775f, 0.192775f, 0.205775f, 0.217775f, 0.234775f,
                     0.247775f, 0.260775f, 0.273775f})
        key(0.009f, 0.009f, cx, -0.09f);
    for (float b : {-0.078f, -0.09f})
        for (float cx : {0.28875f, 0.30275f, 0.31675f}) key(0.009f, 0.008f, cx, b);
    // Row 2: digits and backspace.
    run(0.01f, 0.01f, 0.107775f, 13, -0.105f);
    key(0.026f, 0.01f, 0.3105f, -0.105f);
    // Row 3: tab, then Q W E...
    key(0.0195f, 0.01f, 0.11275f, -0.12f);
    run(0.01f, 0.01f, 0.1325f, 13, -0.12f);
    // size() - 13 is the first key of the run just added, so + 1 is the W position and + 2 the E
    // position. These lines must directly follow the run, since another key added in between would
    // shift the index. The place is fixed: it shows kForward's state whatever key that action is
    // bound to.
    keys[keys.size() - 13 + 1].button = &KeyboardDevice::kForward;
    keys[keys.size() - 13 + 2].button = &KeyboardDevice::kAction;
    // Row 4: caps lock, A S D..., the tall enter key.
    key(0.022f, 0.01f, 0.114f, -0.135f);
    run(0.01f, 0.01f, 0.135f, 12, -0.135f);
    // The same counting from a run of 12: offsets 0, 1 and 2 are the A, S and D positions.
    keys[keys.size() - 12 + 0].button = &KeyboardDevice::kLeft;
    keys[keys.size() - 12 + 1].button = &KeyboardDevice::kBackward;
    keys[keys.size() - 12 + 2].button = &KeyboardDevice::kRight;
    // The bottom edge at -0.135 plus the height of 0.025 reaches -0.11, level with the top of row
    // 3 (-0.12 + 0.01), so this key spans both rows.
    key(0.014f, 0.025f, 0.317f, -0.135f);
    // Row 5: left shift, the letters, right shift.
    key(0.014f, 0.01f, 0.11f, -0.15f, &KeyboardDevice::kSprint);
    run(0.01f, 0.01f, 0.1275f, 11, -0.15f);
    key(0.036f, 0.01f, 0.3055f, -0.15f);
    // Row 6: modifiers, space bar, modifiers.
    run(0.01f, 0.01f, 0.10775f, 4, -0.165f);
    key(0.07f, 0.01f, 0.19775f, -0.165f, &KeyboardDevice::kJump);
    run(0.01f, 0.01f, 0.24275f, 3, -0.165f);
    // Row 7: the arrow keys.
    key(0.01f, 0.008f, 0.30275f, -0.163f);
    for (float cx : {0.28875f, 0.30275f, 0.31675f}) key(0.01f, 0.008f, cx, -0.175f);
    return keys;
}

// Holds only numbers and member pointers, so it can be built before or after the keyboard object.
const std::vector<KeyRect> kKeyboardLayout = BuildKeyboardLayout();

const MouseRect kMouseLayout[4] = {
    {0.0075f, 0.01f, 0.1f, -0.05f, &MouseDevice::left},
    {0.0035f, 0.01f, 0.11f, -0.05f, &MouseDevice::middle},
    {0.0075f, 0.01f, 0.12f, -0.05f, &MouseDevice::right},
    {0.028f, 0.0235f, 0.11f, -0.0775f, nullptr},
};

// The sticks are missing here because they are drawn as discs. The count of 14 is repeated in the
// DrawRects call of DrawGamepadVisualiser and must change with it.
const PadRect kGamepadLayout[14] = {
    {0.0045f, 0.004f, 0.225f, -0.045f, &GamepadDevice::back},
    {0.0045f, 0.004f, 0.235f, -0.045f, &GamepadDevice::start},
    {0.005f, 0.005f, 0.2075f, -0.045f, &GamepadDevice::dpadLeft},
    {0.005f, 0.005f, 0.2175f, -0.045f, &GamepadDevice::dpadRight},
    {0.005f, 0.005f, 0.2125f, -0.05f, &GamepadDevice::dpadDown},
    {0.005f, 0.005f, 0.2125f, -0.04f, &GamepadDevice::dpadUp},
    {0.005f, 0.005f, 0.2425f, -0.045f, &GamepadDevice::buttonX},
    {0.005f, 0.005f, 0.2525f, -0.045f, &GamepadDevice::buttonB},
    {0.005f, 0.005f, 0.2475f, -0.05f, &GamepadDevice::buttonA},
    {0.005f, 0.005f, 0.2475f, -0.04f, &GamepadDevice::buttonY},
    {0.0075f, 0.0075f, 0.2125f, -0.0325f, &GamepadDevice::leftTriggerButton},
    {0.0075f, 0.0075f, 0.2475f, -0.0325f, &GamepadDevice::rightTriggerButton},
    {0.01f, 0.0025f, 0.2125f, -0.0325f, &GamepadDevice::leftBumper},
    {0.01f, 0.0025f, 0.2475f, -0.0325f, &GamepadDevice::rightBumper},
};

// Uploads the shared mesh; false when there is nothing to draw with.
bool BeginView()
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    if (!context || !currentProgram || !currentProgram->vertexBuffer) return false;
    // DrawElement addresses the mesh by fixed index ranges, so the mesh has to be in the buffers
    // before a view draws its first element.
    UpdateBuffer(context, currentProgram->vertexBuffer, overlayMeshVertices, sizeof overlayMeshVertices);
    UpdateBuffer(context, indexBuffer, overlayMeshIndices, sizeof overlayMeshIndices);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    return true;
}

Matrix BaseTransform(float ox, float oy)
{
    // Scaling comes first, so the origin itself is not enlarged: a centre at 0.1 with ox = 50
    // lands at 0.1 * 2200 + 50 = 270. oy is negated because the layout's y grows upward while a
    // larger oy moves the view down.
    return MultiplyMatrices(ScalingMatrix(kLayoutScale, kLayoutScale, 1.0f), TranslationMatrix(ox, -oy, 0.0f));
}

void DrawElement(const Matrix& world, Float4 colour, UINT indexCount, UINT startIndex)
{
    ID3D11DeviceContext* context = GraphicsContext.context;
    SetTransforms(world, overlayView, overlayProjection, context, constantBuffer, colour);
    context->DrawIndexed(indexCount, startIndex, 0);
}

template <class Device>
void DrawRects(const LayoutRect<Device>* rects, std::size_t count, const Device& device, const Matrix& base)
{
    for (std::size_t i = 0; i < count; ++i) {
        const LayoutRect<Device>& r = rects[i];
        // The null test must come first, as a null member pointer may not be applied to an object.
        const Float4 colour = r.button ? ButtonStateColour(device.*(r.button)) : kGrey;
        // The mesh rectangle is 1 wide around x = 0 and rises from y = 0 to 1, so scaling and then
        // moving puts its bottom edge at b. The left mouse button spans x from 0.09625 to 0.10375
        // and y from -0.05 to -0.04.
        const Matrix local = MultiplyMatrices(ScalingMatrix(r.w, r.h, 1.0f), TranslationMatrix(r.cx, r.b, 0.0f));
        DrawElement(MultiplyMatrices(local, base), colour, 6, 0);
    }
}

void DrawDisc(double x, double y, float radius, Float4 colour)
{
    DrawEllipse(GraphicsContext.context, currentProgram, indexBuffer, constantBuffer, static_cast<float>(x),
                static_cast<float>(y), radius, radius, colour, kWhite);
}

} // namespace

// Vertices 0 to 3 are the unit rectangle, 4 to 11 the outline of the gamepad silhouette.
const Vertex overlayMeshVertices[12] = {
    {{-0.5f, 0.0f, 0.0f}, kWhite}, {{0.5f, 0.0f, 0.0f}, kWhite},    {{0.5f, 1.0f, 0.0f}, kWhite},
    {{-0.5f, 1.0f, 0.0f}, kWhite}, {{-1.44f, -1.0f, 0.0f}, kWhite}, {{-1.75f, 1.0f, 0.0f}, kWhite},
    {{-0.8f, 1.0f, 0.0f}, kWhite}, {{-0.56f, 0.25f, 0.0f}, kWhite}, {{0.56f, 0.25f, 0.0f}, kWhite},
    {{0.8f, 1.0f, 0.0f}, kWhite},  {{1.75f, 1.0f, 0.0f}, kWhite},   {{1.44f, -1.0f, 0.0f}, kWhite},
};

// The first 6 indices form the rectangle and the other 18 the silhouette's six triangles. The draw
// calls depend on this split: 6 from index 0, and 18 from index 6.
const std::uint32_t overlayMeshIndices[24] = {0, 2, 1, 0, 3, 2,  4,  5, 6, 4,  6, 7,
                                              4, 7, 8, 4, 8, 11, 11, 8, 9, 11, 9, 10};

Float4 ButtonStateColour(const InputButton& button)
{
    switch (button.state) {
    case Up:
        return {1.0f, 1.0f, 1.0f, 1.0f};
    case Pressed:
        return {0.0f, 1.0f, 0.0f, 1.0f};
    case Held:
        return {0.0f, 0.0f, 1.0f, 1.0f};
    case Released:
        return {1.0f, 0.0f, 0.0f, 1.0f};
    // Catches Disabled, so the buttons of an absent pad are darker than the fixed grey parts.
    default:
        return {0.3f, 0.3f, 0.3f, 1.0f};
    }
}

void DrawKeyboardVisualiser(float ox, float oy)
{
    if (!BeginView()) return;
    DrawRects(kKeyboardLayout.data(), kKeyboardLayout.size(), keyboard, BaseTransform(ox, oy));
}

void DrawMouseVisualiser(float ox, float oy)
{
    if (!BeginView()) return;
    DrawRects(kMouseLayout, 4, mouse, BaseTransform(ox, oy));
}

void DrawGamepadVisualiser(float ox, float oy)
{
    if (!BeginView()) return;
    const GamepadDevice& pad = gamepads[0];
    const Matrix base = BaseTransform(ox, oy);

    // The silhouette turned half a turn so that its grips point down.
    float s = 0.0f, c = 0.0f;
    // For half a turn c is -1 and s almost 0, so x and y both change sign. The corner (-1.75, 1)
    // goes to about (1.75, -1), and after scaling and moving it lies near (0.2606, -0.0675) in
    // layout units.
    SinCos(std::numbers::pi_v<float>, &s, &c);
    Matrix turn = IdentityMatrix();
    turn.m[0][0] = c;
    turn.m[0][1] = s;
    turn.m[1][0] = -s;
    turn.m[1][1] = c;
    const Matrix body = MultiplyMatrices(MultiplyMatrices(turn, ScalingMatrix(0.0175f, 0.0175f, 1.0f)),
                                         TranslationMatrix(0.23f, -0.05f, 0.0f));
    DrawElement(MultiplyMatrices(body, base), kGrey, 18, 6);
    DrawRects(kGamepadLayout, 14, pad, base);

    // Stick wells, then the caps moved by the sticks' deflection.
    DrawDisc(static_cast<double>(ox) + 487.3, static_cast<double>(oy) + 116.6, 15.4f, kGrey);
    // Disc positions bypass BaseTransform and are already multiplied by kLayoutScale: 524.7 is
    // 0.2385 * 2200 and 116.6 is 0.053 * 2200. A change of scale has to be carried over to these
    // numbers by hand.
    DrawDisc(static_cast<double>(ox) + 524.7, static_cast<double>(oy) + 116.6, 15.4f, kGrey);
    // A pad's delta is its deflection at the latest poll, between -1 and 1, so the cap moves at
    // most 4.4 units along each axis from the centre of its well.
    DrawDisc(static_cast<double>(ox) + 487.3 + 4.4 * static_cast<double>(pad.leftX.delta),
             static_cast<double>(oy) + 116.6 + 4.4 * static_cast<double>(pad.leftY.delta), 9.9f,
             ButtonStateColour(pad.leftStick));
    DrawDisc(static_cast<double>(ox) + 524.7 + 4.4 * static_cast<double>(pad.rightX.delta),
             static_cast<double>(oy) + 116.6 + 4.4 * static_cast<double>(pad.rightY.delta), 9.9f,
             ButtonStateColour(pad.rightStick));
}
