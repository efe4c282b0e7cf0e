// A pad for the end-to-end tests, which have no hardware: with KORVEL_TEST_PAD=FILE set, SDL's virtual
// joystick is plugged in as a game controller when the controllers start, and each event pump applies
// the lines appended to FILE since the last: "NAME VALUE" with SDL's names for the controller's buttons
// (a, b, leftstick, ...: VALUE 1 pressed, 0 released) and axes (leftx, lefty, triggerleft, ...:
// -32768 to 32767, y down). The pad then reaches the game as a real one does, through its events.
#pragma once

// Called once the game controller subsystem is up, before the controllers are enumerated.
void AttachTestPad();
// Called before each event pump.
void DriveTestPad();
