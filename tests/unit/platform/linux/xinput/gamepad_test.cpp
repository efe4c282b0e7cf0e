// Gamepads through SDL's virtual joystick: no hardware and no display needed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "input/bindings.h"
#include "input/devices.h"
#include "unit/input/input_test_support.h"
#include "platform/linux/rawinput/input_events.h"
#include "platform/linux/win32/sdl_window.h"
#include "platform/linux/xinput/virtual_pad.h"
#include "platform/xinput.h"

namespace {

// One virtual pad that SDL maps as a game controller, buttons and axes in SDL's own order.
class VirtualPad {
  public:
    // A constructor cannot use ASSERT, so a failed attach is only recorded and the code runs on.
    // The instance id is read while the joystick is open, because Unplug needs it after closing
    // the handle.
    VirtualPad()
    {
        joystick_ = AttachVirtualPad("Korvel test pad");
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        instance_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void SetButton(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    // Values are SDL's raw ones: positive y is down, and a trigger runs from SDL_JOYSTICK_AXIS_MIN
    // at rest to SDL_JOYSTICK_AXIS_MAX fully pulled.
    void SetAxis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
    void Unplug()
    {
        // A null handle marks a pad already unplugged, so a test may call this early and the
        // destructor may call it again.
        if (joystick_ == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Detaching takes a device index, and indexes shift as pads come and go. The index is
        // therefore looked up now from the instance id, which stays with the pad, and the loop
        // ends at the match because the detach changes the list.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
};

// The event pump as the window module runs it: every event goes through the input translation,
// which opens and closes the controllers.
void Pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        QueueInputEvent(event);
    }
}

// The gamepad records are globals shared by the tests, so each test starts and ends by draining
// SDL's queue and then resetting the devices. Pads are locals of the test body and are gone before
// TearDown runs.
class Gamepads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartGameControllers()) << SDL_GetError(); }
    void SetUp() override
    {
        Pump();
        ResetInputDevices();
    }
    void TearDown() override
    {
        // Handles the removal events of the pads the test body has just destroyed, so that they do
        // not reach the next test. The reset comes after, or these events would change the fresh
        // records.
        Pump();
        ResetInputDevices();
    }
    static void Poll()
    {
        // Events first: a pad attached since the last call has to be opened before its state can
        // be read. Only index 0 is polled; tests with several pads poll the records themselves.
        Pump();
        PollGamepad(gamepads[0]);
    }
};

TEST_F(Gamepads, ConnectAndDisconnect)
{
    Poll();
    EXPECT_FALSE(gamepads[0].connected);
    {
        VirtualPad pad;
        Poll();
        ASSERT_TRUE(gamepads[0].connected);
        // Connecting alone turns the buttons to Up, with no press needed first.
        for (InputButton* button : gamepads[0].buttons) {
            EXPECT_EQ(button->state, Up) << button->name;
        }
        pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
        // Full deflection passes the dead zone as (1 - 0.25) / 0.75, so the delta comes out close
        // to 1.
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
        Poll();
        EXPECT_EQ(gamepads[0].buttonA.state, Pressed);
        EXPECT_GT(gamepads[0].leftX.delta, 0.99f);
    }
    // The pad left with A down and the stick over. A goes straight to Disabled, without passing
    // through Released.
    Poll();
    EXPECT_FALSE(gamepads[0].connected);
    for (InputButton* button : gamepads[0].buttons) {
        EXPECT_EQ(button->state, Disabled) << button->name;
    }
    // Unplugged while deflected: the last delta stays.
    EXPECT_GT(gamepads[0].leftX.delta, 0.99f);

    // Plugged in again: Up, and presses count again.
    VirtualPad again;
    Poll();
    EXPECT_TRUE(gamepads[0].connected);
    EXPECT_EQ(gamepads[0].buttonA.state, Up);
}

TEST_F(Gamepads, EveryButtonHasItsXInputBit)
{
    VirtualPad pad;
    Poll();
    GamepadDevice& device = gamepads[0];
    // The rows hold pointers into the device record, so the check below can tell the one button
    // that should react from the others by address.
    const struct {
        SDL_GameControllerButton button;
        WORD bit;
        InputButton* record;
    } rows[] = {
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A, &device.buttonA},
        {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B, &device.buttonB},
        {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X, &device.buttonX},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y, &device.buttonY},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK, &device.back},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START, &device.start},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB, &device.leftStick},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB, &device.rightStick},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER, &device.leftBumper},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER, &device.rightBumper},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP, &device.dpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN, &device.dpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT, &device.dpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT, &device.dpadRight},
    };
    for (const auto& row : rows) {
        pad.SetButton(row.button, true);
        Poll();
        // Compares the whole word and not one bit, so a stray bit, or one left from the row
        // before, fails too.
        EXPECT_EQ(device.rawState.Gamepad.wButtons, row.bit) << row.record->name;
        for (InputButton* button : device.buttons) {
            EXPECT_EQ(button->state, button == row.record ? Pressed : Up) << row.record->name << ": " << button->name;
        }
        pad.SetButton(row.button, false);
        Poll();
        EXPECT_EQ(row.record->state, Released);
        // Ends the frame to turn Released into Up. Without it the next row would find this button
        // still Released where it expects Up.
        EndGamepadFrame(device);
    }
}

// Walks one button through its whole cycle. Polling alone moves it to Pressed or Released, and
// both states hold through further polls until EndGamepadFrame, so a frame that polls several
// times sees the same edge throughout.
TEST_F(Gamepads, PadReleaseRules)
{
    VirtualPad pad;
    Poll();
    InputButton& a = gamepads[0].buttonA;
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    Poll();
    EXPECT_EQ(a.state, Pressed);
    Poll(); // still down, same frame
    EXPECT_EQ(a.state, Pressed);
    EndGamepadFrame(gamepads[0]);
    // The frame has ended with the button still down, so this poll makes it Held.
    Poll();
    EXPECT_EQ(a.state, Held);
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, false);
    Poll();
    EXPECT_EQ(a.state, Released);
    Poll();
    EXPECT_EQ(a.state, Released);
    EndGamepadFrame(gamepads[0]);
    // Here the end of the frame itself changes the state, with no poll in between, and clears the
    // press time to -1.
    EXPECT_EQ(a.state, Up);
    EXPECT_EQ(a.pressTime, -1);
    Poll(); // an idle button is not released again and again
    EXPECT_EQ(a.state, Up);
}

TEST_F(Gamepads, TriggersHaveNoThreshold)
{
    VirtualPad pad;
    Poll();
    GamepadDevice& device = gamepads[0];
    // A trigger that was never moved must read 0. The middle of SDL's axis range would already be
    // half a pull.
    EXPECT_EQ(device.leftTrigger, 0);
    EXPECT_EQ(device.leftTriggerButton.state, Up);

    // -32400 is 368 steps above the minimum of -32768. Of 65535 steps that is about 1.4 on the 0
    // to 255 scale, which reads as 1 and is enough to press the button.
    pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32400); // a slight pull reads 1
    pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MAX);
    Poll();
    EXPECT_EQ(device.leftTrigger, 1);
    EXPECT_EQ(device.rightTrigger, 255);
    EXPECT_EQ(device.leftTriggerButton.state, Pressed);
    EXPECT_EQ(device.rightTriggerButton.state, Pressed);

    pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    Poll();
    EXPECT_EQ(device.leftTrigger, 0);
    EXPECT_EQ(device.leftTriggerButton.state, Released);
    // The right trigger is still down and no frame has ended since its press, so it stays Pressed
    // and does not become Held.
    EXPECT_EQ(device.rightTriggerButton.state, Pressed);
}

TEST_F(Gamepads, SticksPointUpAndHaveARadialDeadZone)
{
    VirtualPad pad;
    Poll();
    GamepadDevice& device = gamepads[0];
    // The dead zone works on the length of the stick vector: 8192 / 32768 = 0.25 is its edge.
    // Beyond it the components are scaled by (length - 0.25) / 0.75, with the length capped at 1,
    // so the corner keeps 32767 / 32768 = 0.99997 on both axes.
    const struct {
        Sint16 x;
        Sint16 y; // SDL's y: negative is up
        float deltaX;
        float deltaY;
    } rows[] = {
        {8192, 0, 0.0f, 0.0f},          // magnitude exactly 0.25: nothing
        {16384, 0, 1.0f / 6.0f, 0.0f},  // half way: (0.5 - 0.25) / 0.75 * 0.5
        {0, -16384, 0.0f, 1.0f / 6.0f}, // pushed up reads positive
        {0, 16384, 0.0f, -1.0f / 6.0f},
        {32767, SDL_JOYSTICK_AXIS_MIN, 0.99997f, 0.99997f}, // a corner: full normalised components
    };
    for (const auto& row : rows) {
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, row.x);
        pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, row.y);
        pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, row.x);
        pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, row.y);
        // The second poll finds the stick unmoved and must give the same delta: it tells how far
        // the stick is over, not how far it moved since the last poll.
        for (int poll = 0; poll < 2; ++poll) {
            Poll();
            EXPECT_NEAR(device.leftX.delta, row.deltaX, 1e-4f) << row.x << "," << row.y;
            EXPECT_NEAR(device.leftY.delta, row.deltaY, 1e-4f) << row.x << "," << row.y;
            EXPECT_NEAR(device.rightX.delta, row.deltaX, 1e-4f) << row.x << "," << row.y;
            EXPECT_NEAR(device.rightY.delta, row.deltaY, 1e-4f) << row.x << "," << row.y;
        }
    }
    // The last row's y is -32768. Turned over it would be 32768, one more than a signed 16-bit
    // value holds, so it stops at 32767.
    EXPECT_EQ(device.rawState.Gamepad.sThumbLY, 32767);
}

TEST_F(Gamepads, StickDeltaStaysExactOnALargeRunningSum)
{
    VirtualPad pad;
    Poll();
    // Floats near 4,000,000 are 0.25 apart. A delta worked out as the new sum minus the old one
    // would come out as 0.25 and not 1/6.
    gamepads[0].leftX.value = 4.0e6f; // a stick held over for a long time
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 16384);
    Poll();
    EXPECT_FLOAT_EQ(gamepads[0].leftX.delta, 1.0f / 6.0f);
}

TEST_F(Gamepads, PadsTakeTheLowestFreeIndex)
{
    // Held by pointer so that it can be unplugged while the second pad, made after it, stays in.
    auto first = std::make_unique<VirtualPad>();
    VirtualPad second;
    Pump();
    for (GamepadDevice& device : gamepads) {
        PollGamepad(device);
    }
    EXPECT_TRUE(gamepads[0].connected);
    EXPECT_TRUE(gamepads[1].connected);
    EXPECT_FALSE(gamepads[2].connected);

    first.reset();
    Pump();
    for (GamepadDevice& device : gamepads) {
        PollGamepad(device);
    }
    EXPECT_FALSE(gamepads[0].connected);
    EXPECT_TRUE(gamepads[1].connected) << "the second pad keeps its index";

    VirtualPad third;
    Pump();
    PollGamepad(gamepads[0]);
    EXPECT_TRUE(gamepads[0].connected) << "a new pad fills the free index";
}

// Needs no pad and no fixture. Valid user indexes are 0 to 3, so 4 is the first one refused, and a
// null state is refused as an argument even for index 0.
TEST(XInput, RejectsBadArguments)
{
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(4, &state), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(XInputGetState(0, nullptr), ERROR_BAD_ARGUMENTS);
}

} // namespace
