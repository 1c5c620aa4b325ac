// SPDX-License-Identifier: GPL-3.0-or-later
// joystick.cpp -- joystick A on the game port, its calibration and the
// calibration file.
//
// The file "joystick.fp" is a few lines of text, one item a line, read at
// start-up and written at every exit.  It is read the forgiving way: any
// line it does not know is skipped, numbers are taken as far as they go
// and wrap as 16-bit words, and joy_validate puts whatever came out in an
// order the scaling can divide by.
#include "input/joystick.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics/vgazip.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "text/popup.h"

JoyCalib joy_cal = {20, 400, 20, 400, 210, 210, 100, 100};
uint16_t joy_portno = 0x201;
int16_t joy_enabled;
int16_t joy_calibrated;
int16_t joy_rawx, joy_rawy;
uint8_t joy_portbyte;
int16_t joy_x, joy_y;

namespace {

const char* const CAL_FILE = "joystick.fp";
constexpr uint16_t DEFAULT_PORT = 0x201;
// Game ports decode 200h..20Fh.  Another address from the file or the
// environment would have the one-shot write land on some other device.
constexpr uint16_t PORT_LOW = 0x200, PORT_HIGH = 0x20F;
constexpr uint16_t LOOP_LIMIT = 5000;
constexpr int16_t AXES = 2;
constexpr int16_t MIN_SPAN = 10;  // counts between an end and the centre
constexpr uint8_t BUTTON_BITS = 0x30;
constexpr uint16_t FILE_SPIN = 12;  // idle turns around the file's disk work
constexpr uint16_t MESSAGE_TICKS = 20;

// A calibration save that failed, with errno still its reason: it is made
// at exit, when there is no screen left to say it on.  Without a player
// folder the machine said so at start, once.
void not_saved() {
  if (errno != DOS_ENOPLAYER) fprintf(dos_stderr(), "Not saved: %s: %s\n", CAL_FILE, dos_strerror(errno));
}
constexpr size_t PIECE = 98;  // a longer line is read in pieces of this many

constexpr JoyCalib DEFAULT_CAL = {20, 400, 20, 400, 210, 210, 100, 100};

struct JoyState {
  int16_t initialised;
  uint16_t loop_limit;
  int16_t axes;
};

JoyState js = {};

// A decimal number as far as it goes, after blanks, with an optional sign;
// 0 when there is none.  Wraps as a 16-bit word, however many digits come.
int16_t read_decimal(const char* s, const char** end = nullptr) {
  while (*s == ' ' || *s == '\t') s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint16_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) v = uint16_t(v * 10 + uint16_t(*s - '0'));
  if (end) *end = s;
  return int16_t(negative ? uint16_t(0 - v) : v);
}

// A hexadecimal number up to the first character that is not a hex digit.
uint16_t read_hex(const char* s, bool* found) {
  while (*s == ' ' || *s == '\t') s++;
  uint16_t v = 0;
  *found = false;
  for (;; s++) {
    int d;
    if (*s >= '0' && *s <= '9') d = *s - '0';
    else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else break;
    v = uint16_t(v * 16 + d);
    *found = true;
  }
  return v;
}

void set_port(uint16_t port) {
  if (port >= PORT_LOW && port <= PORT_HIGH) joy_portno = port;
}

// VTX_JOYSTICK=pxxx names the port in hexadecimal.  It wins over the
// file's P line: it is what the calibration screen tells the player to set.
void port_from_environment() {
  const char* v = dos_getenv("VTX_JOYSTICK");
  if (!v) return;
  if (*v == 'p' || *v == 'P') v++;
  if (v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v += 2;
  bool found;
  uint16_t port = read_hex(v, &found);
  if (found) set_port(port);
}

// One line (or piece of a line) of the calibration file.  True when it
// was a Z line with both numbers.
bool read_line(const char* line) {
  const char* arg = line + 1;
  switch (*line) {
    case 'C': case 'c': joy_calibrated = read_decimal(arg); break;
    case 'J': case 'j': joy_enabled = read_decimal(arg); break;
    case 'P': case 'p': {
      bool found;
      uint16_t port = read_hex(arg, &found);
      if (found) set_port(port);
      break;
    }
    case 'L': case 'l': joy_cal.L = read_decimal(arg); break;
    case 'R': case 'r': joy_cal.R = read_decimal(arg); break;
    case 'T': case 't': joy_cal.T = read_decimal(arg); break;
    case 'B': case 'b': joy_cal.B = read_decimal(arg); break;
    case 'X': case 'x': joy_cal.X = read_decimal(arg); break;
    case 'Y': case 'y': joy_cal.Y = read_decimal(arg); break;
    case 'Z': case 'z': {
      const char* end;
      joy_cal.Zx = read_decimal(arg, &end);
      while (*end == ' ' || *end == '\t') end++;
      if (*end != ',') return false;
      joy_cal.Zy = read_decimal(end + 1);
      return true;
    }
    default: break;  // comments (";"), empty lines, anything else
  }
  return false;
}

// Position 0..range - 1 from a raw count, each half of the stick scaled
// on its own so that the centre count gives range / 2.
int16_t scale(int16_t raw, int16_t low, int16_t centre, int16_t high, int16_t range) {
  int32_t v;
  if (raw < centre) {
    int32_t span = int32_t(centre) - low;
    v = span ? int32_t(range) * (int32_t(raw) - low) / span : 0;
  } else {
    int32_t span = int32_t(high) - centre;
    v = (span ? int32_t(range) * (int32_t(raw) - centre) / span : 0) + range;
  }
  v >>= 1;
  if (v < 0) v = 0;
  if (v >= range) v = int32_t(range) - 1;
  return int16_t(v);
}

void order(int16_t& a, int16_t& b) {
  if (a > b) {
    int16_t t = a;
    a = b;
    b = t;
  }
}

void order3(int16_t& low, int16_t& mid, int16_t& high) {
  order(low, mid);
  order(mid, high);
  order(low, mid);
}

// The screen of a calibration step: the counts move until a key or a
// button says the stick is in place.  True when the key was Esc.
bool wait_for_corner(const char* prompt) {
  cputs(prompt);
  do {
    joy_port();
    cprintf("\r%5u, %5u", unsigned(uint16_t(joy_rawx)), unsigned(uint16_t(joy_rawy)));
    tick_wait();
  } while (!key_waiting() && !joy_button());
  return key_waiting() && key_get() == KEY_ESC;
}

void wait_for_release() {
  do {
    tick_wait();
    joy_port();
  } while (joy_button());
}

void set_mode(uint8_t mode) {
  Regs r;
  r.x.ax = mode;
  int86(0x10, r);
}

}  // namespace

void joy_reset() {
  js = {};
  joy_cal = DEFAULT_CAL;
  joy_portno = DEFAULT_PORT;
  joy_enabled = 0;
  joy_calibrated = 0;
  joy_rawx = joy_rawy = 0;
  joy_portbyte = 0;
  joy_x = joy_y = 0;
}

void joy_init() {
  if (!js.initialised) {
    joy_reset();
    js.initialised = 1;
    js.loop_limit = LOOP_LIMIT;
    js.axes = AXES;
    joy_loadcal();
    port_from_environment();
    dos_atexit(joy_savecal);
  }
  joy_read();
  joy_read();
}

void joy_port() {
  if (!js.initialised) joy_init();
  joy_portbyte = inportb(joy_portno);
  int16_t raw[AXES] = {-1, -1};
  // The timer and keyboard interrupts would stretch the counts.
  disable();
  outportb(joy_portno, 0xFF);
  for (uint16_t i = 0; i < js.loop_limit; i++) {
    uint8_t b = inportb(joy_portno);
    int16_t pending = 0;
    for (int16_t k = 0; k < js.axes; k++) {
      if (raw[k] != -1) continue;
      if (b & (1 << k)) pending++;
      else raw[k] = int16_t(i);
    }
    if (pending == 0) break;
  }
  enable();
  joy_rawx = raw[0];
  joy_rawy = raw[1];
}

void joy_read() {
  joy_port();
  joy_x = scale(joy_rawx, joy_cal.L, joy_cal.Zx, joy_cal.R, joy_cal.X);
  joy_y = scale(joy_rawy, joy_cal.T, joy_cal.Zy, joy_cal.B, joy_cal.Y);
}

int16_t joy_button() { return (joy_portbyte & BUTTON_BITS) != BUTTON_BITS; }

void joy_validate() {
  JoyCalib& c = joy_cal;
  order3(c.L, c.Zx, c.R);
  order3(c.T, c.Zy, c.B);
  // Sums as the 16-bit machine makes them: the divisors never come out 0.
  if (c.Zx < c.L + MIN_SPAN) c.Zx = int16_t(c.L + MIN_SPAN);
  if (c.R < c.Zx + MIN_SPAN) c.R = int16_t(c.Zx + MIN_SPAN);
  if (c.Zy < c.T + MIN_SPAN) c.Zy = int16_t(c.T + MIN_SPAN);
  if (c.B < c.Zy + MIN_SPAN) c.B = int16_t(c.Zy + MIN_SPAN);
  if (c.X == 0) {
    c.X = 100;
    c.Y = 100;
  }
}

void joy_loadcal() {
  idle_spin(FILE_SPIN);
  dos_fclean_beside(CAL_FILE);  // what a save killed half-way left
  FILE* f = dos_fopen(CAL_FILE, "rt");
  if (!f) return;
  bool centre_read = false;
  char piece[PIECE + 1];
  while (std::fgets(piece, sizeof piece, f)) {
    if (read_line(piece)) centre_read = true;
  }
  if (!centre_read) {
    joy_cal.Zx = int16_t((joy_cal.L + joy_cal.R) >> 1);
    joy_cal.Zy = int16_t((joy_cal.T + joy_cal.B) >> 1);
  }
  idle_spin(FILE_SPIN);
  std::fclose(f);
  joy_validate();
}

void joy_savecal() {
  idle_spin(FILE_SPIN);
  // Written beside the old file and put in its place, so a full disk or a
  // crash at exit never leaves half a calibration.
  char tmp[512];
  FILE* f = dos_fcreate_beside(CAL_FILE, tmp, sizeof tmp);
  if (!f) {
    not_saved();
    return;
  }
  auto u = [](int16_t v) { return unsigned(uint16_t(v)); };
  const JoyCalib& c = joy_cal;
  std::fprintf(f, "; joystick calib data\r\n\r\n");
  std::fprintf(f, "C%u\r\n", u(joy_calibrated));
  std::fprintf(f, "J%u ; on/off\r\n", u(joy_enabled));
  std::fprintf(f, "P%04XH ; portno\r\n", unsigned(joy_portno));
  std::fprintf(f, "L%u\r\nT%u\r\nR%u\r\nB%u\r\n", u(c.L), u(c.T), u(c.R), u(c.B));
  std::fprintf(f, "X%u\r\nY%u\r\n", u(c.X), u(c.Y));
  std::fprintf(f, "Z%u,%u\r\n", u(c.Zx), u(c.Zy));
  idle_spin(FILE_SPIN);
  if (dos_freplace(f, tmp, CAL_FILE) != 0) not_saved();
}

void joy_switch() {
  if (!js.initialised) joy_init();
  joy_enabled = joy_enabled ? 0 : 1;
  if (joy_enabled && !joy_calibrated) joy_quickcal_screen();
  popup_message(1, nullptr, joy_enabled ? "Joystick On" : "Joystick Off", nullptr, MESSAGE_TICKS);
}

void joy_quickcal_screen() {
  void* saved = vgazip(0, 0, 320, 200);
  set_mode(0x03);
  joy_quickcal();
  set_mode(0x13);
  vgaunzip(saved);
}

void joy_quickcal() {
  const int16_t handler_was_in = keyb_installed();
  nosound();
  keyb_remove();

  cputs("Joystick Quick Calibration.\n\n\n");
  cputs("NOTE! If the numbers are not changing then you must set the environment\n");
  cputs("variable VTX_JOYSTICK=pxxx, where xxx is the port address of your\n");
  cputs("joystick (in hexadecimal; most commonly 0x201 or 0x200).\n\n");
  cprintf("Calibration information is in the '%s' file.\n\n", CAL_FILE);

  bool esc = wait_for_corner("Move joystick to UPPER LEFT corner, press any key or button...\n");
  int16_t left = joy_rawx, top = joy_rawy;
  if (!esc) {
    wait_for_release();
    cputs("\n\n");
    esc = wait_for_corner("Move joystick to LOWER RIGHT corner, Press any key or button...\n");
  }
  int16_t right = joy_rawx, bottom = joy_rawy;
  if (!esc) {
    wait_for_release();
    cputs("\n\n");
    esc = wait_for_corner("Move joystick to CENTER, Press any key or button...\n");
  }

  if (esc) {
    cputs("\n\nCalibration terminated by ESC, press any key.\n");
    key_get();
  } else {
    joy_cal.L = left;
    joy_cal.T = top;
    joy_cal.R = right;
    joy_cal.B = bottom;
    joy_cal.Zx = joy_rawx;
    joy_cal.Zy = joy_rawy;
    joy_validate();
    joy_calibrated = 1;
    cputs("\nCalibration complete... Press <Enter>...");
    while (key_get() != KEY_ENTER) {
    }
  }
  if (handler_was_in) keyb_install();
}
