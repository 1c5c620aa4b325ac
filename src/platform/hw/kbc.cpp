// kbc.cpp -- the keyboard and its controller (8042) at ports 60h/64h.
//
// Host key events become XT scan codes of set 1 (E0h before a grey key, bit
// 7 set on release) queued inside the keyboard; the controller takes one
// byte at a time into its output buffer and raises IRQ 1.  While the BIOS
// handler owns IRQ 1 and its key buffer is full, the keyboard holds further
// bytes, so a long typed text is not lost.
#include <deque>
#include <string>

#include "platform/core/core.h"
#include "platform/machine.h"

namespace {

// A held key repeats after 500 ms, 10.9 times a second.
constexpr uint64_t REPEAT_DELAY_MS = 500;
constexpr uint64_t REPEAT_PERIOD = PIT_HZ * 10 / 109;

struct Keyboard {
  std::deque<uint8_t> pending;
  uint8_t data = 0;
  bool full = false;  // output buffer full
  bool typematic = false;
  uint8_t repeat_scan = 0;
  bool repeat_ext = false;
  int repeat_event = 0;
};
Keyboard kbd;

bool held() {
  return ivt_get(9) == bios_int9_address() && bios_key_count() >= 14;
}

void send_make(uint8_t scan, bool ext) {
  if (ext) kbd.pending.push_back(0xE0);
  kbd.pending.push_back(scan);
  machine_attention();
}

void repeat(void*) {
  kbd.repeat_event = 0;
  if (!kbd.repeat_scan) return;
  send_make(kbd.repeat_scan, kbd.repeat_ext);
  kbd.repeat_event = sched_at(clock_now() + REPEAT_PERIOD, repeat, nullptr);
}

void stop_repeat() {
  if (kbd.repeat_event) sched_cancel(kbd.repeat_event);
  kbd.repeat_event = 0;
  kbd.repeat_scan = 0;
}

uint8_t read_data(uint16_t) {
  kbd.full = false;
  machine_attention();
  return kbd.data;
}

uint8_t read_status(uint16_t) {
  return uint8_t(0x14 | (kbd.full ? 1 : 0));  // system flag, not inhibited
}

struct KeyName {
  const char* name;
  uint8_t scan;
  bool ext;
};

const KeyName key_names[] = {
    {"esc", 0x01, false},       {"enter", 0x1C, false},     {"space", 0x39, false},
    {"backspace", 0x0E, false}, {"tab", 0x0F, false},       {"f1", 0x3B, false},
    {"f2", 0x3C, false},        {"f3", 0x3D, false},        {"f4", 0x3E, false},
    {"f5", 0x3F, false},        {"f6", 0x40, false},        {"f7", 0x41, false},
    {"f8", 0x42, false},        {"f9", 0x43, false},        {"f10", 0x44, false},
    {"f11", 0x57, false},       {"f12", 0x58, false},       {"up", 0x48, true},
    {"down", 0x50, true},       {"left", 0x4B, true},       {"right", 0x4D, true},
    {"pgup", 0x49, true},       {"pgdn", 0x51, true},       {"home", 0x47, true},
    {"end", 0x4F, true},        {"ins", 0x52, true},        {"del", 0x53, true},
    {"lctrl", 0x1D, false},     {"rctrl", 0x1D, true},      {"lalt", 0x38, false},
    {"ralt", 0x38, true},       {"lshift", 0x2A, false},    {"rshift", 0x36, false},
    {"scrolllock", 0x46, false}, {"capslock", 0x3A, false}, {"numlock", 0x45, false},
    {"break", 0x46, true},      {"minus", 0x0C, false},     {"equals", 0x0D, false},
    {"period", 0x34, false},    {"comma", 0x33, false},     {"slash", 0x35, false},
    {"semicolon", 0x27, false}, {"quote", 0x28, false},     {"backquote", 0x29, false},
    {"backslash", 0x2B, false}, {"lbracket", 0x1A, false},  {"rbracket", 0x1B, false},
};

// The US layout: unshifted and shifted characters of scan codes 02h..35h.
const char layout_plain[] = "\0\0" "1234567890-=\b\t" "qwertyuiop[]\n\0" "asdfghjkl;'`\0\\" "zxcvbnm,./";
const char layout_shift[] = "\0\0" "!@#$%^&*()_+\0\0" "QWERTYUIOP{}\0\0" "ASDFGHJKL:\"~\0|" "ZXCVBNM<>?";

}  // namespace

void kbd_reset(bool typematic) {
  kbd = Keyboard{};
  kbd.typematic = typematic;
  port_register(0x60, 1, read_data, nullptr);
  port_register(0x64, 1, read_status, nullptr);
}

// The next byte comes once the last one's interrupt has ended, so a handler
// that reads port 60h and chains to the BIOS passes on the same byte.
bool kbd_busy() {
  return !kbd.full && !kbd.pending.empty() && !held() && !pic_in_service(1);
}

void kbd_update() {
  if (!kbd_busy()) return;
  kbd.data = kbd.pending.front();
  kbd.pending.pop_front();
  kbd.full = true;
  pic_raise(1);
}

void kbd_host_key(uint8_t scan, bool extended, bool down) {
  scan &= 0x7F;
  if (down) {
    send_make(scan, extended);
    if (kbd.typematic && !(kbd.repeat_scan == scan && kbd.repeat_ext == extended)) {
      stop_repeat();
      kbd.repeat_scan = scan;
      kbd.repeat_ext = extended;
      kbd.repeat_event = sched_at(clock_now() + clock_ms(REPEAT_DELAY_MS), repeat, nullptr);
    }
    return;
  }
  if (extended) kbd.pending.push_back(0xE0);
  kbd.pending.push_back(uint8_t(scan | 0x80));
  if (kbd.repeat_scan == scan && kbd.repeat_ext == extended) stop_repeat();
  machine_attention();
}

bool machine_key_by_name(const std::string& name, uint8_t* scan, bool* extended) {
  for (const KeyName& k : key_names) {
    if (name == k.name) {
      *scan = k.scan;
      *extended = k.ext;
      return true;
    }
  }
  if (name.size() == 1) {
    bool shift;
    if (machine_key_for_char(name[0], scan, &shift) && !shift && name[0] > ' ') {
      *extended = false;
      return true;
    }
  }
  return false;
}

bool machine_key_for_char(char c, uint8_t* scan, bool* shift) {
  if (c == 0) return false;
  if (c == ' ') {
    *scan = 0x39;
    *shift = false;
    return true;
  }
  if (c == 27) {
    *scan = 0x01;
    *shift = false;
    return true;
  }
  for (uint8_t s = 2; s < sizeof layout_plain - 1; s++) {
    if (layout_plain[s] == c || layout_shift[s] == c) {
      *scan = s;
      *shift = layout_plain[s] != c;
      return true;
    }
  }
  return false;
}
