// SPDX-License-Identifier: GPL-3.0-or-later
// joystick.h -- joystick A on the game port, its calibration and the
// calibration file "joystick.fp".
//
// The port is read by timing its one-shots: the counts depend on the
// processor, so the calibration keeps raw counts (left, centre and right
// per axis) and joy_read turns the raw counts into a position 0..range - 1.
// The game uses the stick only while joy_enabled is set: the bucket pass
// (joy_read each frame, joy_x times 3 is the bucket position, a button
// starts the wave) and the title screen (a button starts a game).
#pragma once

#include <cstdint>

// Raw counts at the ends and the centre, and the ranges of the position.
struct JoyCalib {
  int16_t L, R;    // raw x at the left and right ends
  int16_t T, B;    // raw y at the top and bottom ends
  int16_t Zx, Zy;  // raw x and y at the centre
  int16_t X, Y;    // ranges of the scaled position
};

extern JoyCalib joy_cal;
extern uint16_t joy_portno;     // game port address, 201h unless the file or VTX_JOYSTICK says
extern int16_t joy_enabled;     // 0: the game ignores the stick
extern int16_t joy_calibrated;  // 1 after a quick calibration
extern int16_t joy_rawx, joy_rawy;  // port reads until the axis dropped; -1: it never did
extern uint8_t joy_portbyte;    // the port at the start of the last read: bit 4, 5 = buttons, 0 = pressed
extern int16_t joy_x, joy_y;    // the scaled position

// On the first call: defaults, VTX_JOYSTICK, the calibration file and the
// exit hook that writes it.  Every call reads the stick twice.
void joy_init();
// Times the axes with interrupts off and notes the buttons.
void joy_port();
// joy_port, then the scaled position from the calibration.
void joy_read();
// Either button down at the last read.
int16_t joy_button();
// Puts the calibration in order: ascending ends, 10 counts at least
// between an end and the centre, a range.
void joy_validate();
void joy_loadcal();
void joy_savecal();
// Joystick on or off, with a message; switching on uncalibrated
// calibrates first.
void joy_switch();
// The quick calibration on the text screen, from and back to the picture.
void joy_quickcal_screen();
// The quick calibration itself, in text mode.
void joy_quickcal();

// Back to the state at program start (not initialised, file unread).
void joy_reset();
