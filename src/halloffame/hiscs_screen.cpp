// SPDX-License-Identifier: GPL-3.0-or-later
// hiscs_screen.cpp -- the hall-of-fame screens, the name entry, the
// quarters screen and the printout.
//
// All of it is drawn with the console in the 6x8 font: 53 columns by 25
// rows.  A top-level command saves the whole screen first and puts it back
// last; commands run from inside one (the browse loop's redraw, the name
// entry, the printout) nest and only draw.
#include "halloffame/hiscs_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "graphics/cursor.h"
#include "graphics/vgazip.h"
#include "halloffame/hiscs_file.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "text/console.h"
#include "text/fonts.h"
#include "text/lineedit.h"

int32_t hiscs_last_score = 0;
uint16_t hiscs_last_wave = 0;

const char* const hiscs_defnames[HISCS_DEFNAMES] = {
    "No name given!",
    "Anonymous",
    "Anonymous - Hahah!",
    "My Very Own High Score",
    "Woo hoo!",
    "This game is FUN!",
    "Isn't that SPEEECIAL?",
    "Don't have a cow man.",
    "Caffeine is my friend",
    "Ace Q. Player",
    "VTX + QRN",
};

namespace {

constexpr int16_t COLUMNS = 53;
constexpr int16_t LINES = 18;    // table lines on the screen
constexpr int16_t TOP_MAX = 82;  // HISCS_SLOTS - LINES
constexpr int16_t PAGE = 17;
constexpr int32_t SCORE_CAP = 99999999;  // the most "%8lu" shows
constexpr int16_t NAME_LEN = 30;
constexpr int16_t QUARTER_GAMES = 40;

enum : int16_t {
  KEY_CTRL_E = 5,
  KEY_CTRL_K = 11,
  KEY_CTRL_L = 12,
  KEY_CTRL_R = 18,
  KEY_CTRL_T = 20,
  KEY_CTRL_W = 23,
};

struct ScreenState {
  int16_t depth;        // nesting of hiscs_screen calls
  int16_t top;          // first slot shown, 0..TOP_MAX
  uint16_t rank;        // rank 1..100 the last score earned
  int16_t show_time;    // date column shows the time of day
  int16_t show_userid;  // name column starts with the user identity
  int16_t maker;        // nonzero: the maker keys work
  bool maker_read;      // maker has been taken from the environment
  void* saved;          // the screen under the top-level command
  uint32_t told;        // the failed save whose line the table showed (0: none)
};

constexpr ScreenState START = {0, 0, 0, 0, 0, 0, false, nullptr, 0};
ScreenState hs = START;

// ------------------------------------------------------------ drawing

void at(int16_t col, int16_t row, int16_t colour) {
  vgaprn_setcursor(col, row);
  vgaprn.fg = colour;
}

void rule(int16_t row) {
  at(1, row, 7);
  vgaprn_fillcells(1, row, COLUMNS, 1, '=');
}

struct tm local(int32_t when) {
  time_t t = when;
  struct tm tm {};
  if (!localtime_r(&t, &tm)) memset(&tm, 0, sizeof tm);
  return tm;
}

unsigned year2(const struct tm& tm) { return unsigned(tm.tm_year + 1900) % 100; }

// The name column of a slot: 30 cells, padded on to the date column so
// that a redraw leaves nothing of the line before.
void name_column(const HiscRecord& r, char* out, size_t cap) {
  char col[48];
  snprintf(col, sizeof col, "%-30.30s", r.name);
  if (hiscs_show_wave) snprintf(col + 25, sizeof col - 25, "/%4u", unsigned(r.wave));
  if (hs.show_userid) {
    size_t k = strnlen(r.userid, 25);
    memcpy(col, r.userid, k);
    col[k] = '-';
  }
  snprintf(out, cap, "%-32.32s", col);
}

void draw_slot(int16_t line) {
  int16_t s = int16_t(hs.top + line);
  if (s >= HISCS_SLOTS) return;
  const HiscRecord& r = hiscs[s];
  char text[48];

  at(1, int16_t(4 + line), 10);
  snprintf(text, sizeof text, "%2u.", unsigned(s + 1));
  text[3] = 0;  // rank 100 loses its dot
  vgaprn_puts(text);
  vgaprn.fg = 14;
  vgaprn_printf("%8lu ", (unsigned long)r.score);
  vgaprn.fg = 11;
  name_column(r, text, sizeof text);
  vgaprn_puts(text);

  at(45, int16_t(4 + line), 14);
  struct tm tm = local(r.when);
  if (hs.show_time)
    vgaprn_printf("%02u:%02u:%02u", unsigned(tm.tm_hour), unsigned(tm.tm_min), unsigned(tm.tm_sec));
  else
    vgaprn_printf("%02u/%02u/%02u", unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), year2(tm));
  if (s % 5 == 0) key_waiting();  // the idle services run while we draw
}

void draw_table() {
  rule(1);
  const char* heading = hiscs_heading && *hiscs_heading ? hiscs_heading : "*** Hall Of Fame ***";
  at(int16_t(27 - int16_t(strlen(heading)) / 2), 2, 12);
  vgaprn_puts(heading);
  rule(3);
  for (int16_t line = 0; line < LINES; line++) draw_slot(line);
  rule(22);

  if (hiscs_last_score > 0) {
    at(1, 23, 13);
    vgaprn_printf("Last Score: %8lu", (unsigned long)hiscs_last_score);
    // Among equal scores the lowest-placed is the game just played.
    for (int16_t s = HISCS_SLOTS - 1; s >= 0; s--) {
      if (int32_t(hiscs[s].score) == hiscs_last_score) {
        vgaprn_printf(" [Ranked #%u]", unsigned(s + 1));
        break;
      }
    }
  }
  at(40, 23, 8);
  vgaprn_printf("[Avg:%8lu]", (unsigned long)hiscs_avg);
  if (hiscs_save_error[0]) {
    // A save that failed takes the rule's place until the player has seen it.
    vgaprn_fillcells(1, 24, COLUMNS, 1, ' ');
    at(1, 24, 14);
    vgaprn_printf("%.53s", hiscs_save_error);
    hs.told = hiscs_save_failures;
  } else {
    rule(24);
  }
  at(1, 25, 12);
  vgaprn_puts("Scroll up/down or press any key to continue...");
}

// ------------------------------------------------------------ the commands

// The mouse cursor on at the centre with the left button as Enter, and
// no key left over from before.
void cursor_start() {
  cursor_on();
  cursor_moveto(160, 100);
  cursor_setleftkey(KEY_ENTER);
  key_flush();
}

bool maker_keys() {
  if (!hs.maker_read) {
    const char* v = dos_getenv("VTX");
    hs.maker = v ? int16_t(strtol(v, nullptr, 10)) : 0;
    hs.maker_read = true;
  }
  return hs.maker != 0;
}

void redraw() {
  cursor_hide();
  hiscs_screen('(');
  mouse_vga();
}

void scroll_to(int16_t top) {
  if (top < 0) top = 0;
  if (top > TOP_MAX) top = TOP_MAX;
  if (top == hs.top) return;
  hs.top = top;
  redraw();
}

// Acts on one key of the browse loop; false when the loop ends.
bool browse_key(int16_t k) {
  switch (k) {
    case KEY_UP:
      scroll_to(int16_t(hs.top - 1));
      return true;
    case KEY_DOWN:
      scroll_to(int16_t(hs.top + 1));
      return true;
    case KEY_PGUP:
      scroll_to(int16_t(hs.top - PAGE));
      return true;
    case KEY_PGDN:
      scroll_to(int16_t(hs.top + PAGE));
      return true;
    case KEY_HOME:
      scroll_to(0);
      return true;
    case KEY_END:
      scroll_to(TOP_MAX);
      return true;
    case 'T':
    case 't':
      hs.show_time = !hs.show_time;
      redraw();
      return true;
    case 'W':
    case 'w':
      hiscs_show_wave = !hiscs_show_wave;
      redraw();
      return true;
    case 'I':
    case 'i':
      if (!maker_keys()) return false;
      hs.show_userid = !hs.show_userid;
      redraw();
      return true;
    case KEY_CTRL_E:
      if (!maker_keys()) return false;
      hiscs_screen('Q');
      return true;
    case KEY_CTRL_L:
      if (!maker_keys()) return false;
      hiscs_screen('P');
      return true;
    case KEY_CTRL_T:
      return maker_keys();
    case KEY_CTRL_K:
      hs.maker = 10;
      hs.maker_read = true;
      return true;
    case KEY_CTRL_R:
      hiscs_read();
      return false;
    case KEY_CTRL_W:
      hiscs_save();
      return false;
    default:
      return false;
  }
}

void browse() {
  cursor_start();
  for (;;) {
    vgaprn_blinkwait(' ', 4, 2, cursor_poll);
    if (!browse_key(key_get())) break;
  }
  cursor_off();
}

void show() {
  keyb_remove();
  vgaprn_push();
  if (hs.depth == 1) vgaprn_cls(0);
  vgaprn_artfont(font_trs80);
  vgaprn.bg = 0;
  vgaprn.opaque = 1;
  draw_table();
  if (hs.depth == 1) {
    hiscs_screen('F');
    vgaprn_cls(0);
  }
  vgaprn_pop();
}

// One quarter a game, shown every 40th.
void quarters() {
  void* saved = vgazip(0, 0, 320, 200);
  vgaprn_push();
  vgaprn_cls(0);
  vgaprn_artfont(font_trs80);
  vgaprn.opaque = 1;
  at(10, 8, 12);
  vgaprn_puts("*** HEY!!!  Guess what??? ***");
  at(10, 12, 15);
  vgaprn_printf("You have now saved $%lu.00 in", (unsigned long)(hiscs_games / 4));
  at(10, 13, 15);
  vgaprn_puts("quarters by playing this game!");
  at(10, 20, 11);
  vgaprn_puts("Press any key...");
  tick_delay(18);  // keys pressed meanwhile are dropped below
  cursor_start();
  vgaprn_blinkwait(' ', 4, 2, cursor_poll);
  key_get();
  cursor_off();
  vgaprn_pop();
  vgaunzip(saved);
}

bool name_in_view(const char* name) {
  for (int16_t s = 0; s < LINES; s++)
    if (strncmp(hiscs[s].name, name, sizeof hiscs[s].name) == 0) return true;
  return false;
}

// A description for a player who gave no name, preferably one that the
// first screen of the table does not show already.
const char* default_name() {
  const char* pick = hiscs_defnames[0];
  for (int16_t tries = 0; tries < 25; tries++) {
    pick = hiscs_defnames[int32_t(HISCS_DEFNAMES) * dos_rand() / 32768];
    if (!name_in_view(pick)) break;
  }
  return pick;
}

// Text that goes into the file as the reader would leave it: at most the
// field's characters, control bytes as spaces, high bytes as 127.
void printable(char* text, size_t max) {
  size_t n = strnlen(text, max);
  text[n] = 0;
  for (size_t i = 0; i < n; i++) {
    uint8_t c = uint8_t(text[i]);
    if (c < 32)
      text[i] = ' ';
    else if (c > 127)
      text[i] = 127;
  }
}

void congratulations_lines() {
  rule(1);
  vgaprn.bg = 0;
  vgaprn.opaque = 0;
  at(10, 2, 12);
  vgaprn_puts("Congratulations");
  vgaprn.fg = 12;
  vgaprn_puts("!!!");
  rule(3);

  at(4, 5, 11);
  vgaprn_printf("Your score of %lu ranks #%u among the top %u!\n\n\n",
                (unsigned long)hiscs_last_score, unsigned(hs.rank), unsigned(HISCS_SLOTS));
  if (hs.rank == 1) {
    at(4, 7, 10);
    int32_t r = int32_t(6) * dos_rand() / 32768;
    if (r == 0)
      vgaprn_puts("Can you beat that score again?");
    else if (r == 1)
      vgaprn_puts("New top scorer on the charts!");
    else if (hiscs[0].name[0])
      vgaprn_printf("'%.30s' is beaten!", hiscs[0].name);
    else
      vgaprn_puts("The old top scorer falls at last!");
  }
  rule(9);
  if (hiscs_games % 4 == 0) {
    rule(23);
    at(1, 24, 14);
    vgaprn_printf("Total of %lu games played which equals $%lu.00 saved.",
                  (unsigned long)hiscs_games, (unsigned long)(hiscs_games / 4));
  }
}

void name_entry() {
  keyb_remove();
  idle_spin(4);
  vgaprn_push();
  vgaprn_cls(0);
  vgaprn_artfont(font_trs80);
  congratulations_lines();

  at(8, 12, 10);
  vgaprn_puts("Please enter your name:");
  vgaprn.bg = 8;
  vgaprn.opaque = 1;
  vgaprn_setcursor(8, 14);
  key_flush();
  char name[NAME_LEN + 2] = "";
  // Letters, digits, every other printable character and the space, in
  // insert mode.
  constexpr uint16_t ANY_TEXT = 0x00FF;
  if (vgaprn_gets(name, NAME_LEN, ANY_TEXT, key_waiting, key_get, key_waiting) == KEY_ESC)
    name[0] = 0;

  // The name is kept as typed, within its field and printable, and is
  // only ever printed as an argument.
  printable(name, NAME_LEN);
  const char* typed = name + strspn(name, " ");
  if (!*typed) typed = default_name();

  char userid[NAME_LEN + 1];
  snprintf(userid, sizeof userid, "%s", hiscs_userid_default());
  printable(userid, NAME_LEN);

  HiscRecord& r = hiscs[HISCS_SLOTS - 1];
  hiscs_putfield(r.name, typed, sizeof r.name);
  hiscs_putfield(r.note, "", sizeof r.note);
  r.score = uint32_t(hiscs_last_score);
  r.wave = hiscs_last_wave;
  hiscs_putfield(r.userid, userid, sizeof r.userid);
  hiscs_putfield(r.spare, "", sizeof r.spare);
  r.when = dos_time();
  // The machine keeps the game's recording for the entry.
  dos_replay_keep(hiscs_table ? hiscs_table : "", r.score, r.when);

  vgaprn_cls(0);
  vgaprn_pop();
  hiscs_save();  // sorts the new entry into its place
}

void record_game() {
  keyb_remove();
  hiscs_games++;
  if (hiscs_games % QUARTER_GAMES == 0) quarters();
  hs.top = 0;
  // Strictly better than the last place; a tie ranks below the older ones.
  if (int32_t(hiscs[HISCS_SLOTS - 1].score) < hiscs_last_score) {
    int16_t s = 0;
    while (int32_t(hiscs[s].score) >= hiscs_last_score) s++;
    hs.rank = uint16_t(s + 1);
    hiscs_screen('<');
  }
  hiscs_save();  // the game count is stored whether or not it qualified
}

void printout(bool extra) {
  FILE* prn = dos_stdprn();
  if (prn && extra) fputs("\x0F\x1B\x30", prn);  // condensed print, 1/8-inch lines
  hiscs_read();
  if (!prn) return;

  if (extra) fputs("[Extra] ", prn);
  fprintf(prn, "High score listing from file:  %s\n\r\n\r", hiscs_path);
  struct tm today = local(dos_time());
  fprintf(prn, "Printout dated:  %02u/%02u/%02u\n\r", unsigned(today.tm_mon + 1),
          unsigned(today.tm_mday), year2(today));
  fputs("\n\rNo.   Score         Name/Description         Wave       Date/Time     ", prn);
  if (extra) fputs("  Extra Information", prn);
  fputs("\n\r==== ======= ============================== ====== ===================", prn);
  if (extra) fputs(" ==========================", prn);
  for (int16_t s = 0; s < HISCS_SLOTS; s++) {
    const HiscRecord& r = hiscs[s];
    struct tm tm = local(r.when);
    fprintf(prn, "\n\r%2u: %8lu %-30.30s  %4u  %02u/%02u/%02u - %02u:%02u:%02u", unsigned(s + 1),
            (unsigned long)r.score, r.name, unsigned(r.wave), unsigned(tm.tm_mon + 1),
            unsigned(tm.tm_mday), year2(tm), unsigned(tm.tm_hour), unsigned(tm.tm_min),
            unsigned(tm.tm_sec));
    if (extra) fprintf(prn, " %.50s", r.note);
  }
  fputs("\n\r\n\r**** End Of High Score List.\n\r", prn);
  fflush(prn);  // a printer has it at once
}

void run(int16_t cmd) {
  switch (cmd) {
    case '(':
      show();
      break;
    case '2':
      record_game();
      break;
    case '<':
      name_entry();
      break;
    case 'F':
      browse();
      break;
    case 'P':
      printout(false);
      break;
    case 'Q':
      printout(true);
      break;
    default:
      break;
  }
}

}  // namespace

int16_t hiscs_screen(int16_t cmd) {
  idle_spin(4);
  nosound();
  if (hs.depth == 0) hs.saved = vgazip(0, 0, 320, 200);
  hs.depth++;
  // Scores are 32-bit unsigned where they come from; one that reads as
  // negative here is a huge one and is capped like the rest.
  if (uint32_t(hiscs_last_score) > uint32_t(SCORE_CAP)) hiscs_last_score = SCORE_CAP;
  if (!hiscs_loaded) hiscs_open();
  if (hs.depth == 1) hiscs_read();

  run(cmd);

  hs.depth--;
  if (hs.depth == 0) {
    vgaunzip(hs.saved);
    hs.saved = nullptr;
    // Seen, unless another save failed after it was drawn.
    if (hs.told && hs.told == hiscs_save_failures) hiscs_save_error[0] = 0;
    hs.told = 0;
  }
  return 0;
}

const char* hiscs_userid_default() {
  static const char* const vars[] = {"MAIL_NAME", "USER", "USERID", "UID", "NETID"};
  for (const char* var : vars)
    if (const char* v = dos_getenv(var)) return v;
  return "<No ID>";
}

void hiscs_screen_reset() {
  hs = START;
  hiscs_last_score = 0;
  hiscs_last_wave = 0;
}
