// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick: the calibration file read and written, the scaling of the
// game port's counts, the quick calibration worked with the stick and
// keys, and switching the stick on and off.
#include <algorithm>
#include <string>
#include <vector>

#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "support/text.h"

namespace {

const std::string kDefaultFile =
    "; joystick calib data\r\n\r\nC0\r\nJ0 ; on/off\r\nP0201H ; portno\r\n"
    "L20\r\nT20\r\nR400\r\nB400\r\nX100\r\nY100\r\nZ210,210\r\n";

struct Cal {
  int L, Zx, R, T, Zy, B, X, Y;
  bool operator==(const Cal&) const = default;
};

Cal current() {
  const JoyCalib& c = joy_cal;
  return {c.L, c.Zx, c.R, c.T, c.Zy, c.B, c.X, c.Y};
}

std::ostream& operator<<(std::ostream& os, const Cal& c) {
  return os << "L" << c.L << " Zx" << c.Zx << " R" << c.R << " T" << c.T << " Zy" << c.Zy << " B" << c.B
            << " X" << c.X << " Y" << c.Y;
}

const Cal kDefaults = {20, 210, 400, 20, 210, 400, 100, 100};

// What the idle hook saw while joy_switch ran.
bool saw_calibration_screen;
std::vector<std::vector<uint8_t>> pictures;

void watch_switch() {
  Regs r;
  r.h.ah = 0x0F;
  int86(0x10, r);
  if (r.h.al == 0x03) {
    auto* text = static_cast<uint8_t*>(MK_FP(0xB800, 0));
    saw_calibration_screen = saw_calibration_screen || std::string(text, text + 2) == "J\x07";
  } else {
    if (pictures.size() < 400) pictures.emplace_back(vga_visible, vga_visible + 64000);
  }
}

}  // namespace

class JoystickTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    saw_calibration_screen = false;
    pictures.clear();
  }

  // Whether one of the pictures the idle hook saw shows text at (x, y).
  bool shown(int x, int y, const std::string& text) {
    std::vector<uint8_t> now(vga(), vga() + 64000);
    bool found = false;
    for (auto& p : pictures) {
      std::copy(p.begin(), p.end(), vga());
      found = found || text_at(x, y, int(text.size()), 14) == text;
    }
    std::copy(now.begin(), now.end(), vga());
    return found;
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir() + "/" + name, std::ios::binary) << bytes;
  }

  std::string text_of_screen() const {
    std::string s;
    for (auto& row : text_screen()) s += row + "\n";
    return s;
  }

  // The machine as the game has it: mode 13h, a picture on the screen.
  void graphics_screen() {
    Regs r;
    r.x.ax = 0x0013;
    int86(0x10, r);
    vgaprn_fonts_init();
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(32 + (i * 7 + i / 320) % 200);
  }
};

TEST_F(JoystickTest, CalibrationFileIsReadForgivinglyAndPutInOrder) {
  struct Case {
    std::string file;
    Cal cal;
    uint16_t port;
  };
  const Case cases[] = {
      {"L300\nR100\nZ50,60\n", {50, 100, 300, 20, 60, 400, 100, 100}, 0x201},
      // No comma: the centre is the middle of each axis's ends.
      {"L100\nR300\nT40\nB80\nZ150\n", {100, 200, 300, 40, 60, 80, 100, 100}, 0x201},
      {"l100\r\nr300 ; right\r\nz 150 , 170\r\nt 5\r\nb999", {100, 150, 300, 5, 170, 999, 100, 100}, 0x201},
      {"P0200H ; portno\n", kDefaults, 0x200},
      {"p20f\n", kDefaults, 0x20F},
      {"P0021H\n", kDefaults, 0x201},  // not a game port
      {"X0\nY7\n", kDefaults, 0x201},
      {"X40\nY0\nZ210,210\n", {20, 210, 400, 20, 210, 400, 40, 0}, 0x201},
      // 16-bit words: 70000 wraps to 4464, a run of nines to 65535 (-1).
      {"R70000\nZ210,210\nX" + std::string(600, '9') + "\n", {20, 210, 4464, 20, 210, 400, -1, 100}, 0x201},
      // Read in pieces of 98: what follows a long comment is a line of its own.
      {"Z210,210\n" + std::string(98, ';') + "L77\n", {77, 210, 400, 20, 210, 400, 100, 100}, 0x201},
      // At least 10 counts between an end and the centre.
      {"Z 400 ,20\nJ\nC\n", {20, 400, 410, 20, 30, 400, 100, 100}, 0x201},
      // A NUL ends the number; Ctrl-Z ends the file.
      {std::string("L\0\xff\x1a", 4) + "R30\n", {0, 200, 400, 20, 210, 400, 100, 100}, 0x201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    boot();
    write("joystick.fp", c.file);
    joy_init();
    EXPECT_EQ(current(), c.cal);
    EXPECT_EQ(joy_portno, c.port);
  }
}

TEST_F(JoystickTest, FlagsComeFromTheFileAndTheEnvironmentNamesThePort) {
  write("joystick.fp", "C1\nJ1 ; on/off\nP0201H\n");
  boot({{"VTX_JOYSTICK", "p200"}});
  joy_init();
  EXPECT_EQ(joy_calibrated, 1);
  EXPECT_EQ(joy_enabled, 1);
  EXPECT_EQ(joy_portno, 0x200);

  for (const char* bad : {"p378", "p", "x201"}) {
    SCOPED_TRACE(bad);
    boot({{"VTX_JOYSTICK", bad}});
    joy_init();
    EXPECT_EQ(joy_portno, 0x201);
  }
}

TEST_F(JoystickTest, EveryExitWritesTheFileWithCrLf) {
  joy_init();
  DosExit e = run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(read_file(dir() + "/joystick.fp"), kDefaultFile);

  // What was read comes back in the writer's form, words unsigned.
  boot();
  write("joystick.fp", "J7\nL-5\nZ20\nP200\n");
  joy_init();
  e = run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(read_file(dir() + "/joystick.fp"),
            "; joystick calib data\r\n\r\nC0\r\nJ7 ; on/off\r\nP0200H ; portno\r\n"
            "L65531\r\nT20\r\nR400\r\nB400\r\nX100\r\nY100\r\nZ197,210\r\n");
}

TEST_F(JoystickTest, CountsScaleToThePosition) {
  joy_init();
  struct Case {
    double x, y;
    int raw_x, raw_y, scaled_x, scaled_y;
  };
  // The default calibration: 20 at the ends, 210 in the middle, 400.
  for (Case c : {Case{-1, 1, 20, 400, 0, 99}, {0, 0, 210, 210, 50, 50}, {1, -1, 400, 20, 99, 0},
                 {-0.5, 0.5, 115, 305, 25, 75}}) {
    SCOPED_TRACE(c.x);
    stick(c.x, c.y);
    joy_read();
    EXPECT_EQ(joy_rawx, c.raw_x);
    EXPECT_EQ(joy_rawy, c.raw_y);
    EXPECT_EQ(joy_x, c.scaled_x);
    EXPECT_EQ(joy_y, c.scaled_y);
  }

  // Each half on its own: a centre off the middle.
  joy_cal = {100, 300, 20, 400, 200, 210, 40, 100};
  for (auto [pos, scaled] : {std::pair{-60.0 / 190, 10}, {40.0 / 190, 30}, {-1.0, 0}, {1.0, 39}}) {
    stick(pos, 0);
    joy_read();
    EXPECT_EQ(joy_x, scaled) << joy_rawx;
  }

  // No stick: the axes never drop, and the position is 0.
  machine_joy_connect(false);
  joy_read();
  EXPECT_EQ(joy_rawx, -1);
  EXPECT_EQ(joy_rawy, -1);
  EXPECT_EQ(joy_x, 0);
  EXPECT_EQ(joy_y, 0);
}

TEST_F(JoystickTest, ButtonsReadAsPressed) {
  joy_read();
  EXPECT_FALSE(joy_button());
  for (int b : {1, 2}) {
    stick_button(b, true);
    joy_read();
    EXPECT_TRUE(joy_button()) << b;
    EXPECT_EQ(joy_portbyte & 0x30, b == 1 ? 0x20 : 0x10);
    stick_button(b, false);
  }
}

TEST_F(JoystickTest, QuickCalibrationTakesTheCornersAndCentre) {
  // Buttons and a key confirm; a held button does not confirm the next step.
  boot_script(
      "joy x -0.5\njoy y -0.8\nwait 3\njoy down 1\nwait 3\n"
      "joy x 0.9\njoy y 0.6\nwait 3\njoy up 1\nwait 3\nkey space\nwait 3\n"
      "joy x 0.1\njoy y -0.1\nwait 3\nshot centre\njoy down 2\nwait 2\njoy up 2\n"
      "wait 2\nkey x\nwait 2\nkey enter\nwait 20\n");
  joy_init();
  keyb_install();
  joy_quickcal();
  EXPECT_EQ(current(), (Cal{115, 229, 381, 58, 191, 324, 100, 100}));
  EXPECT_EQ(joy_calibrated, 1);
  EXPECT_TRUE(keyb_installed());

  std::string shown = read_file(dir() + "/centre.txt");
  const char* lines[] = {"Joystick Quick Calibration.",
                         "NOTE! If the numbers are not changing then you must set the environment",
                         "Calibration information is in the 'joystick.fp' file.",
                         "Move joystick to UPPER LEFT corner, press any key or button...",
                         "  115,    58",
                         "Move joystick to LOWER RIGHT corner, Press any key or button...",
                         "  381,   324",
                         "Move joystick to CENTER, Press any key or button...",
                         "  229,   191"};
  size_t at = 0;
  for (const char* line : lines) {
    at = shown.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << shown;
  }
  EXPECT_NE(text_of_screen().find("Calibration complete... Press <Enter>..."), std::string::npos);
}

TEST_F(JoystickTest, EscAtAnyPromptKeepsTheOldCalibration) {
  const char* before_esc[] = {"", "joy down 1\nwait 2\njoy up 1\nwait 2\n",
                              "key space\nwait 2\nkey space\nwait 2\n"};
  for (int prompt = 0; prompt < 3; prompt++) {
    for (int calibrated : {0, 1}) {
      SCOPED_TRACE(prompt);
      boot_script("joy x 0.7\njoy y 0.7\nwait 2\n" + std::string(before_esc[prompt]) +
                  "key esc\nwait 2\nkey a\nwait 10\n");
      joy_init();
      joy_calibrated = int16_t(calibrated);
      joy_quickcal();
      EXPECT_EQ(current(), kDefaults);
      EXPECT_EQ(joy_calibrated, calibrated);
      EXPECT_FALSE(keyb_installed());
      EXPECT_NE(text_of_screen().find("Calibration terminated by ESC, press any key."), std::string::npos);
      EXPECT_FALSE(key_waiting());  // the key after it was taken
    }
  }
}

TEST_F(JoystickTest, SwitchingOnCalibratesFirstThenSaysSo) {
  boot_script("wait 5\nkey space\nwait 2\nkey space\nwait 2\nkey space\nwait 2\nkey enter\nwait 80\n");
  graphics_screen();
  std::vector<uint8_t> picture(vga(), vga() + 64000);
  idle_add(watch_switch);
  joy_init();

  joy_switch();
  EXPECT_EQ(joy_enabled, 1);
  EXPECT_EQ(joy_calibrated, 1);
  EXPECT_TRUE(saw_calibration_screen);
  EXPECT_EQ(video_mode(), 0x13);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), vga()));
  // "Joystick On": a one-line box of 13 cells, text in colour 14.
  EXPECT_TRUE(shown(116, 96, "Joystick On"));

  saw_calibration_screen = false;
  pictures.clear();
  joy_switch();
  EXPECT_EQ(joy_enabled, 0);
  EXPECT_FALSE(saw_calibration_screen);
  EXPECT_TRUE(shown(112, 96, "Joystick Off"));
  EXPECT_FALSE(shown(116, 96, "Joystick On"));
}
