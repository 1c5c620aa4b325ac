// SPDX-License-Identifier: GPL-3.0-or-later
// Popups: layout and drawing, the buttons' hit rectangles, nesting, and
// the dialogs worked with keys and the mouse.
#include <cstring>
#include <string>
#include <vector>

#include "diag/abort.h"
#include "graphics/display.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "support/text.h"
#include "text/popup.h"

namespace {

std::vector<uint8_t> shown;  // the screen as the help action found it
std::vector<int16_t> hits;   // popup_hit answers seen from inside the dialog
int help_runs;

void look_at_the_dialog() {
  help_runs++;
  shown.assign(vga_visible, vga_visible + 64000);
  // The Yes button's frame is (129,105)-(158,118), No's (169,105)-(190,118).
  for (auto [x, y] : {std::pair{129, 105}, {158, 118}, {128, 105}, {159, 111}, {169, 111}, {100, 90}})
    hits.push_back(popup_hit(0, int16_t(x), int16_t(y)));
}

bool fill_seen;
void watch_message() { fill_seen = fill_seen || vga_visible[90 * 320 + 120] == 5; }

}  // namespace

class PopupTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    start();
    shown.clear();
    hits.clear();
    help_runs = 0;
  }

  // The machine as the game has it when a dialog opens: mode 13h, the
  // mouse driver set up, the 8x8 font, a picture on the screen.
  void start() {
    Regs r;
    r.x.ax = 0x0013;
    int86(0x10, r);
    mou_init();
    vgaprn_fonts_init();
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(32 + (i * 3 + i / 320) % 200);
  }

  // The script ends a while after its last key: its end closes the window.
  // A click is a press held for a tick, as a hand makes it: the dialogs
  // poll the buttons' state.
  void boot_with(const std::string& script) {
    boot_script(script + "\nwait 20\n");
    start();
  }

  std::vector<uint8_t> screen() const { return std::vector<uint8_t>(vga(), vga() + 64000); }
  static uint8_t at(const std::vector<uint8_t>& s, int x, int y) { return s[y * 320 + x]; }
  static std::string picture_of(const std::vector<uint8_t>& s, int x, int y, int w, int h) {
    std::string p;
    for (int r = 0; r < h; r++) {
      for (int c = 0; c < w; c++) {
        uint8_t v = at(s, x + c, y + r);
        p += v == 0 ? '.' : v < 16 ? "0123456789abcdef"[v] : '#';
      }
      p += '\n';
    }
    return p;
  }
};

TEST_F(PopupTest, ExitConfirmationBoxAndButtons) {
  boot_with("wait 3\nkey f1\nwait 3\nkey n\n");
  std::vector<uint8_t> before = screen();
  popup_set_help(look_at_the_dialog);
  confirm_exit();
  ASSERT_EQ(help_runs, 1);
  EXPECT_EQ(screen(), before);

  // 184 x 64 at 68,68: the outline without its corners, filled with 4.
  const std::vector<uint8_t>& s = shown;
  EXPECT_EQ(at(s, 68, 68), before[68 * 320 + 68]);
  EXPECT_EQ(at(s, 251, 131), before[131 * 320 + 251]);
  for (auto [x, y] : {std::pair{69, 68}, {250, 68}, {69, 131}, {250, 131}, {68, 69}, {68, 130}, {251, 69},
                      {251, 130}})
    EXPECT_EQ(at(s, x, y), 15) << x << "," << y;
  EXPECT_EQ(at(s, 69, 69), 4);
  EXPECT_EQ(at(s, 250, 130), 4);
  EXPECT_EQ(at(s, 67, 100), before[100 * 320 + 67]);
  EXPECT_EQ(at(s, 252, 100), before[100 * 320 + 252]);

  // Three lines from 76,76 and the labels, in yellow over the fill.
  EXPECT_EQ(picture_of(s, 76, 76, 8, 8), glyph_picture('C', 14, 4));
  EXPECT_EQ(picture_of(s, 76, 84, 8, 8), glyph_picture('(', 14, 4));
  EXPECT_EQ(picture_of(s, 84, 92, 8, 8), glyph_picture('F', 14, 4));
  EXPECT_EQ(picture_of(s, 132, 108, 8, 8), glyph_picture('Y', 14, 4));
  EXPECT_EQ(at(s, 130, 105), 15);  // Yes frame
  EXPECT_EQ(at(s, 129, 106), 15);
  EXPECT_EQ(at(s, 190, 117), 15);  // No frame

  // The arrow sits on the No button's centre, where the pointer was put.
  EXPECT_EQ(at(s, 179, 111), 8);
  EXPECT_EQ(at(s, 180, 112), 15);

  // Frame lines hit, one pixel outside does not; the box itself is no button.
  EXPECT_EQ(hits, (std::vector<int16_t>{0, 0, -1, -1, 1, -1}));
}

TEST_F(PopupTest, ExitConfirmationAnswers) {
  struct Case {
    const char* script;
    bool exits;
  } cases[] = {
      {"key n", false},
      {"type \"N\"", false},
      {"key esc", false},
      {"key f10", false},
      {"mouse down right\nwait 1\nmouse up right", false},
      {"mouse down left\nwait 1\nmouse up left", false},  // the pointer starts on No
      {"key y", true},
      {"type \"Y\"", true},
      {"mouse to 287 111\nmouse down left\nwait 1\nmouse up left", true},                    // on Yes
      {"mouse to 258 105\nmouse down left\nwait 1\nmouse up left", true},                    // Yes's frame corner
      {"mouse to 200 80\nmouse down left\nwait 1\nmouse up left\nwait 2\nkey y", true},      // a click on the box: nothing
      {"key a\nkey f1\nkey enter\nwait 2\nkey y", true},         // other keys: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    boot_with(std::string("wait 3\n") + c.script + "\nwait 30\nkey space\nwait 10\n");
    keyb_install();  // as during play
    std::vector<uint8_t> before = screen();
    if (c.exits) {
      DosExit e = run_to_exit(confirm_exit);
      EXPECT_EQ(e.status, 0);
      EXPECT_NE(e.output.find("Thank you for playing"), std::string::npos);
    } else {
      confirm_exit();
      EXPECT_EQ(screen(), before);
      EXPECT_TRUE(keyb_installed());
      keyb_remove();
    }
  }
}

TEST_F(PopupTest, ThreePopupsUnwindToTheStateBeforeAndAFourthIsFatal) {
  vdr_ensure();
  vga_target_buffer();
  uint8_t* target = vga_target;
  keyb_install();
  vgaprn_shadow_on();
  vgaprn.cur_x = 33;
  vgaprn.cur_y = 44;
  vgaprn.fg = 7;
  vgaprn.bg = 3;
  vgaprn.opaque = 1;
  std::vector<uint8_t> before = screen();

  const char* labels[] = {"One", "Two", "Three"};
  for (int i = 0; i < 3; i++) {
    int16_t n = popup_open();
    EXPECT_EQ(n, i);
    EXPECT_EQ(vga_target, vga_visible);
    EXPECT_FALSE(keyb_installed());
    popup_title(n, "Nested");
    for (int k = 0; k <= i * 4; k++) popup_addline(n, "a line of text long enough");
    popup_buttons(n, i + 1, labels);
    popup_fillcolour(n, int16_t(2 + i));
    popup_draw(n);
  }
  std::vector<uint8_t> drawn = screen();
  DosExit e = run_to_exit([] { popup_open(); });
  EXPECT_EQ(e.status, AB_GENERIC);
  EXPECT_STREQ(clue_text, "popup_open");
  EXPECT_EQ(screen(), drawn);

  for (int16_t n = 2; n >= 0; n--) popup_close(n);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(vga_target, target);
  EXPECT_TRUE(keyb_installed());
  EXPECT_EQ(vgaprn.putc_hook, vgaprn_shadow_putc);
  EXPECT_EQ(vgaprn.cur_x, 33);
  EXPECT_EQ(vgaprn.cur_y, 44);
  EXPECT_EQ(vgaprn.fg, 7);
  EXPECT_EQ(vgaprn.bg, 3);
  EXPECT_EQ(vgaprn.opaque, 1);

  for (int16_t bad : {0, 3, -1}) {
    SCOPED_TRACE(bad);
    DosExit e = run_to_exit([bad] { popup_close(bad); });
    EXPECT_EQ(e.status, AB_GENERIC);
    EXPECT_STREQ(clue_text, "popup_close: bad popno");
  }
}

TEST_F(PopupTest, ShortTextsGiveTwelveCellsAndATitleTwoRows) {
  std::vector<uint8_t> before = screen();
  int16_t n = popup_open();
  popup_title(n, "T");
  popup_addline(n, "Hi");
  EXPECT_EQ(popup_hit(n, 0, 0), -1);  // nothing to hit before the draw
  popup_draw(n);
  std::vector<uint8_t> s = screen();
  // 96 x 40 at 112,80.
  EXPECT_EQ(at(s, 113, 80), 15);
  EXPECT_EQ(at(s, 207, 100), 15);
  EXPECT_EQ(at(s, 113, 119), 15);
  EXPECT_EQ(at(s, 208, 100), before[100 * 320 + 208]);
  EXPECT_EQ(at(s, 113, 81), 1);  // the default fill
  EXPECT_EQ(picture_of(s, 156, 88, 8, 8), glyph_picture('T', 12, 1));  // centred title
  EXPECT_EQ(picture_of(s, 120, 104, 8, 8), glyph_picture('H', 14, 1));
  popup_close(n);
  EXPECT_EQ(screen(), before);
}

TEST_F(PopupTest, BoxWiderThanTheScreenIsCutAtItsEdges) {
  std::vector<uint8_t> before = screen();
  int16_t n = popup_open();
  popup_addline(n, std::string(50, 'W').c_str());  // 52 cells: 416 pixels at x -48
  popup_draw(n);
  std::vector<uint8_t> s = screen();
  // Rows 88..111: the line above and the one below are untouched, so
  // nothing spilled from one row into its neighbour.
  EXPECT_EQ(at(s, 319, 87), before[87 * 320 + 319]);
  EXPECT_EQ(at(s, 0, 112), before[112 * 320 + 0]);
  EXPECT_EQ(at(s, 0, 88), 15);
  EXPECT_EQ(at(s, 319, 100), 1);
  popup_close(n);
  EXPECT_EQ(screen(), before);
}

TEST_F(PopupTest, MessageStaysForItsTicks) {
  std::vector<uint8_t> before = screen();
  idle_add(watch_message);
  fill_seen = false;
  uint16_t start = tick_wait();
  popup_message(5, nullptr, "Calibrating", nullptr, 10);
  EXPECT_GE(uint16_t(tick_now() - start), 10);
  EXPECT_TRUE(fill_seen);
  EXPECT_EQ(screen(), before);
}

TEST_F(PopupTest, YesNoAndOkDialogs) {
  struct Case {
    const char* script;
    bool yes;
  } yesno[] = {
      {"key y", true},
      {"key f10\nwait 2\nkey f1\nwait 2\nkey y", true},  // neither F10 nor F1 means anything here
      {"mouse down left\nwait 1\nmouse up left", true},                            // the pointer starts on Yes
      {"key esc", false},
  };
  for (const Case& c : yesno) {
    SCOPED_TRACE(c.script);
    boot_with(std::string("wait 3\n") + c.script + "\n");
    EXPECT_EQ(popup_yesno("Question", "Really?", nullptr), c.yes);
  }
  for (const char* script : {"key space", "key enter", "mouse to 10 10\nmouse down left\nwait 1\nmouse up left"}) {
    SCOPED_TRACE(script);
    boot_with(std::string("wait 3\n") + script + "\n");
    std::vector<uint8_t> before = screen();
    popup_ok(-1, nullptr, "Done", nullptr);
    EXPECT_EQ(screen(), before);
  }
}
