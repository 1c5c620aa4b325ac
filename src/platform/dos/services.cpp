// SPDX-License-Identifier: GPL-3.0-or-later
// services.cpp -- DOS: interrupt 21h, its Ctrl-C and Ctrl-Break handling
// (vectors 23h and 1Bh) and the console input of the run-time library.
//
// DOS looks for Ctrl-C when console input meets it (getch, kbhit) and for a
// Ctrl-Break seen by its own 1Bh handler; either calls interrupt 23h.  Our
// default 23h ends the program through the close path; a program that hooks
// 23h and 1Bh keeps both keys from stopping it.
#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/dos/kernel.h"

namespace {

struct Dos {
  bool break_flag = false;   // set by the default 1Bh handler
  uint8_t break_check = 0;   // function 33h state
  int pending_scan = -1;     // second byte of an extended key for getch
};
Dos dos;

void call_ctrl_c() {
  Regs r;
  int_call(0x23, r);
}

// DOS's look for Ctrl-C and Ctrl-Break before console input.
void check_break() {
  if (dos.break_flag) {
    dos.break_flag = false;
    call_ctrl_c();
  }
  uint16_t key;
  while (bios_key_peek(&key) && (key & 0xFF) == 3) {
    bios_key_get(&key);
    call_ctrl_c();
  }
}

bool key_ready() {
  if (dos.pending_scan >= 0) return true;
  check_break();
  uint16_t key;
  return bios_key_peek(&key);
}

int read_char() {
  if (dos.pending_scan >= 0) {
    int c = dos.pending_scan;
    dos.pending_scan = -1;
    return c;
  }
  bool saved = cpu_if;
  cpu_if = true;  // DOS waits with interrupts enabled
  uint16_t key;
  for (;;) {
    machine_service();
    check_break();
    if (bios_key_get(&key)) break;
    clock_wait_tick();
  }
  cpu_if = saved;
  uint8_t ch = uint8_t(key), scan = uint8_t(key >> 8);
  if (ch == 0 || (ch == 0xE0 && scan)) dos.pending_scan = scan;
  return ch;
}

void default_ctrl_break(Regs&) { dos.break_flag = true; }
void default_ctrl_c(Regs&) { close_request(); }
void hardware_default(Regs&) { port_write(0x20, 0x20); }
void hardware_default_slave(Regs&) {
  port_write(0xA0, 0x20);
  port_write(0x20, 0x20);
}

void print_dollar_string(Regs& r) {
  for (uint32_t i = 0; i < 65536; i++) {
    uint8_t c = *mem_at(linear(r.ds, uint16_t(r.x.dx + i)));
    if (c == '$') break;
    text_put(c, -1, false);
  }
}

void int21(Regs& r) {
  set_cf(r, false);
  switch (r.h.ah) {
    case 0x02:  // character output
      text_put(r.h.dl, -1, false);
      break;
    case 0x06:  // direct console input when DL = FFh
      if (r.h.dl != 0xFF) {
        text_put(r.h.dl, -1, false);
      } else if (dos.pending_scan >= 0 || bios_key_count() > 0) {
        r.h.al = uint8_t(read_char());
        set_zf(r, false);
      } else {
        r.h.al = 0;
        set_zf(r, true);
        spin_key_empty();
      }
      break;
    case 0x07:  // character input without echo
    case 0x08:
      r.h.al = uint8_t(read_char());
      break;
    case 0x09:
      print_dollar_string(r);
      break;
    case 0x0B: {  // input status
      bool ready = key_ready();
      if (!ready) spin_key_empty();
      r.h.al = ready ? 0xFF : 0x00;
      break;
    }
    case 0x25:  // set interrupt vector
      ivt_set(r.h.al, IntVec{r.x.dx, r.ds});
      break;
    case 0x30:  // version 6.22
      r.x.ax = 0x1606;
      r.x.bx = 0;
      break;
    case 0x33:  // Ctrl-Break checking
      if (r.h.al == 0x00) r.h.dl = dos.break_check;
      else if (r.h.al == 0x01) dos.break_check = r.h.dl ? 1 : 0;
      break;
    case 0x35: {  // get interrupt vector
      IntVec v = ivt_get(r.h.al);
      r.x.bx = v.off;
      r.es = v.seg;
      break;
    }
    case 0x4C:  // end the program
      dos_exit(r.h.al);
    default:
      r.x.ax = 1;  // invalid function
      set_cf(r, true);
  }
}

}  // namespace

void dos_reset() {
  dos = Dos{};
  dos.break_check = 1;
  ivt_set(0x21, rom_install(ROM_SEG, 0x1021, int21));
  ivt_set(0x1B, rom_install(ROM_SEG, 0x101B, default_ctrl_break));
  ivt_set(0x23, rom_install(ROM_SEG, 0x1023, default_ctrl_c));
  for (int irq = 0; irq < 16; irq++) {
    if (irq == 1) continue;  // the keyboard has its own
    uint8_t vector = uint8_t(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
    Service fn = irq < 8 ? hardware_default : hardware_default_slave;
    ivt_set(vector, rom_install(ROM_SEG, uint16_t(0x1100 + irq * 4), fn));
  }
}

void dos_break_pressed() { dos.break_flag = true; }

int kbhit() {
  ipoint();
  if (key_ready()) return 1;
  spin_key_empty();
  return 0;
}

int getch() {
  ipoint();
  return read_char();
}
