// SPDX-License-Identifier: GPL-3.0-or-later
// gameport.cpp -- the game port at 201h with one two-axis stick.
//
// A write fires the four one-shots; an axis bit then stays set for a number
// of port reads that grows with the stick position, 20 reads at one end,
// 210 in the middle and 400 at the other, which the default calibration
// expects.  Counting reads instead of time keeps the result the same on
// both clocks.  Axes of a stick that is not there never drop.  Buttons read
// 0 when pressed.
#include <cmath>

#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

struct GamePort {
  bool connected = true;
  double axis[2] = {0, 0};
  bool button[2] = {false, false};
  bool fired = false;
  uint32_t reads = 0;  // reads since the one-shots fired
};
GamePort gp;

uint32_t reads_for(double pos) {
  if (pos < -1) pos = -1;
  if (pos > 1) pos = 1;
  return uint32_t(std::lround(210 + 190 * pos));
}

uint8_t read_port(uint16_t) {
  uint8_t v = 0xF0;
  if (gp.button[0]) v &= uint8_t(~0x10);
  if (gp.button[1]) v &= uint8_t(~0x20);
  if (gp.fired) {
    v |= 0x0C;  // the second stick is not there
    for (int k = 0; k < 2; k++) {
      if (!gp.connected || gp.reads < reads_for(gp.axis[k])) v |= uint8_t(1 << k);
    }
    if (gp.reads < 0xFFFFFFFF) gp.reads++;
  }
  return v;
}

void write_port(uint16_t, uint8_t) {
  gp.fired = true;
  gp.reads = 0;
}

}  // namespace

void gameport_reset() {
  gp = GamePort{};
  port_register(0x201, 1, read_port, write_port);
}

void gameport_host_axis(int axis, double pos) { gp.axis[axis & 1] = pos; }
void gameport_host_button(int button, bool down) { gp.button[(button - 1) & 1] = down; }
void gameport_host_connect(bool connected) { gp.connected = connected; }
