// SPDX-License-Identifier: GPL-3.0-or-later
// abort.cpp -- the one way out of the program.
//
// Fatal errors and the normal exit both end here: back to the colour text
// mode, the keyboard back to the BIOS, the speaker off, the message of the
// code with the clues the failing module left, and the run-time's exit,
// which runs every module's exit hook, last added first.
#include "diag/abort.h"

#include <cstdlib>
#include <cstring>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "platform/dos.h"

const char* clue_text = nullptr;
uint32_t clue_num = 0;

namespace {

struct AbMessage {
  int16_t code;
  const char* text;
};

// Codes without a caller here still print their text when passed.
constexpr AbMessage ab_messages[] = {
    {AB_NOINIT, "\nno init"},
    {AB_NOMEM, "\ninsufficient conventional ram available"},
    {AB_NOMOUSE, "\nno mouse"},
    {AB_NOFILE, "\nfile not found"},
    {AB_NOMATCH, "\nno match"},
    {AB_FILEERR, "\nfile err"},
    {AB_SCRNERR, "\nscrn err"},
    {AB_LBMERR, "\nLBM err"},
    {AB_GENERIC, "\ngeneric err"},
    {AB_SVCS_BADOP, "\nsvcs bad op"},
    {AB_SVCS_INVAL, "\nsvcs inval struct"},
    {AB_SVCS_MISC, "\nsvcs misc err"},
    {AB_AIL, "\nAIL error"},
    {AB_EMS, "\nEMS error"},
    {AB_DB, "\nDB error"},
    {AB_VESA,
     "\nerror:  need to run a VESA-compliant SuperVGA driver first."
     "\nPlease check your video card disks."},
    {AB_LOGOFF, "\nlog off (esc)"},
};

const char* ab_message(int16_t code) {
  for (const AbMessage& m : ab_messages) {
    if (m.code == code) return m.text;
  }
  return nullptr;
}

// A decimal environment value, as the run-time's atoi would read it.
bool env_number(const char* name, int16_t* out) {
  const char* v = dos_getenv(name);
  if (v == nullptr) return false;
  *out = int16_t(std::strtol(v, nullptr, 10));
  return true;
}

void text_mode_back() {
  Regs r;
  r.h.ah = 0x0F;  // get video mode
  int86(0x10, r);
  if (r.h.al != 0x03) {
    Regs set;
    set.x.ax = 0x0003;  // 80x25 colour text
    int86(0x10, set);
  }
}

// The clue goes out a byte at a time: however long it is, none of it is cut.
void print_clue(const char* text) {
  dos_printf("\nclue:'");
  for (const char* p = text; *p != '\0'; p++) dos_putchar(static_cast<unsigned char>(*p));
  dos_putchar('\'');
}

void frame_row(int row, char edge, char fill) {
  gotoxy(1, row);
  putch(edge);
  for (int i = 0; i < 78; i++) putch(fill);
  putch(edge);
}

// The goodbye screen's frame and thanks.
void goodbye_frame() {
  textattr(7);
  clrscr();
  frame_row(1, '+', '-');
  for (int row = 2; row <= 23; row++) {
    gotoxy(1, row);
    putch('|');
    gotoxy(80, row);
    putch('|');
  }
  frame_row(24, '+', '-');

  gotoxy(3, 2);
  textattr(12);
  cputs("Thank you for playing ");
  textattr(139);  // blinking light cyan
  cputs("Fizzpop!");
  textattr(12);
  cputs("!");
}

// Steps every exit takes first: the text mode with the player's cursor and
// colour, the keyboard back to the BIOS, the speaker off.
void leave_graphics() {
  text_mode_back();

  int16_t value;
  if (env_number("VTXCURSOR", &value)) {
    Regs r;
    r.h.ah = 0x01;  // cursor shape: CH first line, CL last line
    r.x.cx = uint16_t(value);
    int86(0x10, r);
  }
  if (env_number("VTXCOLOR", &value)) {
    textattr(uint8_t(value));
    clrscr();
  }

  keyb_remove();  // the waits that follow read the BIOS keyboard
  nosound();
}

// An exit under way, so that a close request in the middle of it ends the
// program with that exit's status.
struct AbState {
  bool exiting;
  int status;
};
AbState ab = {};

}  // namespace

void ab_reset() {
  clue_text = nullptr;
  clue_num = 0;
  ab = {};
}

void ab_clue(const char* text) {
  if (text == nullptr) {
    clue_text = nullptr;
    return;
  }
  size_t len = std::strlen(text);
  char* copy = static_cast<char*>(farmalloc(uint32_t(len + 1)));
  if (copy == nullptr) {
    clue_text = text;
    return;
  }
  std::memcpy(copy, text, len + 1);
  clue_text = copy;
}

void ab_clue_num(int16_t n) { clue_num = uint32_t(int32_t(n)); }

void ab_fail(int16_t code, const char* clue) {
  ab_clue(clue);
  ab_exit(code);
}

void ab_nomem(const char* clue) { ab_fail(AB_NOMEM, clue); }

void exit_screen() {
  goodbye_frame();
  gotoxy(1, 25);
  textattr(15);
  cputs("Press any key to exit");

  tick_delay(5);
  key_flush();
  mou_show();
  // A button ends the wait only once it has been seen up: the click that
  // chose the exit may still be held when this screen opens.
  bool button_was_up = false;
  bool by_button = false;
  for (;;) {
    mou_poll();
    if (mou_buttons & 3) {
      if (button_was_up) {
        by_button = true;
        break;
      }
    } else {
      button_was_up = true;
    }
    if (key_waiting()) break;
  }
  if (!by_button) key_get();
  key_flush();
  mou_hide();

  gotoxy(1, 25);
  textattr(7);
  for (int i = 0; i < 70; i++) putch(' ');
  gotoxy(1, 24);
}

void ab_exit(int16_t code) {
  bool normal = code == AB_NONE || code == AB_QUIT;
  // DOS keeps the low byte of the status.  A fatal code whose low byte is 0
  // would read as success to whoever started us, so it ends with 255.
  int status = normal ? 0 : (code & 0xFF);
  if (!normal && status == 0) status = 255;
  ab = {true, status};

  leave_graphics();
  if (normal) {
    exit_screen();
  } else if (const char* text = ab_message(code)) {
    dos_printf("%s", text);
    if (code == AB_LOGOFF) {
      while (key_get() != KEY_ESC) {
      }
    }
  } else {
    dos_printf("\nunkn abcode = %d", code);
  }

  if (clue_text != nullptr) print_clue(clue_text);
  if (clue_num != 0) dos_printf("\nclue:%lu", static_cast<unsigned long>(clue_num));

  if (normal) {
    if (const char* dir = dos_getenv("AB_CHDIR")) dos_chdir(dir);
    // The named program is started directly, with no arguments and never
    // through a shell, so the variable cannot carry commands.  On success
    // dos_exec runs the exit hooks and does not come back.
    if (const char* next = dos_getenv("AB_CHAIN")) dos_exec(next);
  }
  dos_exit(status);
}

void ab_close() {
  // Asked to stop while an exit is already on its way (a goodbye screen or
  // a fatal message waiting for a key): that exit ends now, as it would.
  if (ab.exiting) dos_exit(ab.status);
  ab = {true, 0};

  leave_graphics();
  // The goodbye screen without its prompt: nobody is there to press a key.
  // No other program is started either; the player asked us to stop.
  goodbye_frame();
  gotoxy(1, 24);
  dos_exit(0);
}
