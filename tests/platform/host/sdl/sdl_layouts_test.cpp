// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard layouts: the SDL host fed the key and text events that a
// French (AZERTY), German (QWERTZ) or Dvorak layout gives, and the scan
// codes the game's keyboard handler receives at port 60h.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "support/machine.h"

namespace {

std::vector<uint8_t> received;

// What the game's own handler does: take the byte, acknowledge the IRQ.
void recorder() {
  received.push_back(inportb(0x60));
  outportb(0x20, 0x20);
}

// One thing the player does: a key pressed (with the text the layout
// makes of it, "" for none) or released.
struct Step {
  SDL_Scancode sc;
  bool down;
  const char* text = "";
  SDL_Keycode sym = 0;
  uint16_t mod = KMOD_NONE;
};

// A key pressed and released, typing text.
std::vector<Step> stroke(SDL_Scancode sc, const char* text, SDL_Keycode sym = 0,
                         uint16_t mod = KMOD_NONE) {
  return {{sc, true, text, sym, mod}, {sc, false, "", sym, mod}};
}

// The same with a modifier key held around it.
std::vector<Step> with(SDL_Scancode held, uint16_t mod, SDL_Scancode sc, const char* text,
                       SDL_Keycode sym = 0, SDL_Keycode held_sym = 0) {
  return {{held, true, "", held_sym, mod},
          {sc, true, text, sym, mod},
          {sc, false, "", sym, mod},
          {held, false, "", held_sym, KMOD_NONE}};
}

std::string hex(const std::vector<uint8_t>& v) {
  std::string s;
  char b[4];
  for (uint8_t x : v) {
    std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", x);
    s += b;
  }
  return s;
}

}  // namespace

class SdlLayoutTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SessionConfig cfg;
    cfg.host = host_sdl();
    cfg.trap_exit = true;
    cfg.env = {{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_EPOCH", "946728000"}};
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    setvect(9, recorder);
    enable();
  }
  void TearDown() override {
    host_sdl()->stop();
    MachineTest::TearDown();
  }
  // Pushes the events as SDL queues them (a press, then its text) and
  // lets the host take them; returns the bytes the handler got.
  std::string play(const std::vector<Step>& steps) {
    received.clear();
    for (const Step& s : steps) {
      SDL_Event e{};
      e.type = s.down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.scancode = s.sc;
      e.key.keysym.sym = s.sym;
      e.key.keysym.mod = s.mod;
      SDL_PushEvent(&e);
      if (*s.text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        std::snprintf(t.text.text, sizeof t.text.text, "%s", s.text);
        SDL_PushEvent(&t);
      }
    }
    advance_ms(50);
    return hex(received);
  }
};

TEST_F(SdlLayoutTest, KeysReachTheGameAsTheUsKeysOfTheirCharacters) {
  const SDL_Keycode altgr = SDLK_MODE;
  const struct {
    const char* layout;
    const char* what;
    std::vector<Step> steps;
    const char* scans;
  } cases[] = {
      {"fr", "a (the US Q key)", stroke(SDL_SCANCODE_Q, "a", 'a'), "1E 9E"},
      {"fr", "q (the US A key)", stroke(SDL_SCANCODE_A, "q", 'q'), "10 90"},
      {"fr", "z (the US W key)", stroke(SDL_SCANCODE_W, "z", 'z'), "2C AC"},
      {"fr", "m (the US ; key)", stroke(SDL_SCANCODE_SEMICOLON, "m", 'm'), "32 B2"},
      {"fr", "A with Shift", with(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_Q, "A", 'a'),
       "2A 1E 9E AA"},
      {"fr", "& (the US 1 key, unshifted): Shift+7", stroke(SDL_SCANCODE_1, "&", '1'),
       "2A 08 88 AA"},
      {"fr", "1 (Shift and the & key): 1 without Shift",
       with(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_1, "1", '1'), "2A AA 02 82 2A AA"},
      {"fr", "3 with the right Shift",
       with(SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, SDL_SCANCODE_3, "3", '3'), "36 B6 04 84 36 B6"},
      {"fr", "é cannot be shown: dropped", stroke(SDL_SCANCODE_2, "\xC3\xA9", 0xE9), ""},
      {"fr", "@ with AltGr, which itself is not sent",
       with(SDL_SCANCODE_RALT, KMOD_MODE, SDL_SCANCODE_0, "@", '0', altgr), "2A 03 83 AA"},
      {"fr", "Ctrl+A goes by position",
       with(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_Q, "", 'a'), "1D 10 90 9D"},
      {"fr", "F10", stroke(SDL_SCANCODE_F10, "", SDLK_F10), "44 C4"},
      {"fr", "Esc", stroke(SDL_SCANCODE_ESCAPE, "", SDLK_ESCAPE), "01 81"},
      {"fr", "Enter on the keypad", stroke(SDL_SCANCODE_KP_ENTER, "", SDLK_KP_ENTER),
       "E0 1C E0 9C"},
      {"de", "z (the US Y key)", stroke(SDL_SCANCODE_Y, "z", 'z'), "2C AC"},
      {"de", "y (the US Z key)", stroke(SDL_SCANCODE_Z, "y", 'y'), "15 95"},
      {"de", "ß: dropped", stroke(SDL_SCANCODE_MINUS, "\xC3\x9F", 0xDF), ""},
      {"de", "- (the US / key)", stroke(SDL_SCANCODE_SLASH, "-", '-'), "0C 8C"},
      {"de", "/ is Shift+7: / without Shift",
       with(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDL_SCANCODE_7, "/", '7'), "2A AA 35 B5 2A AA"},
      {"de", "a dead ^ types nothing by itself", stroke(SDL_SCANCODE_GRAVE, "", 0x302), ""},
      {"de", "then Space types ^", stroke(SDL_SCANCODE_SPACE, "^", ' '), "2A 07 87 AA"},
      {"de", "a keypad 1 with Num Lock types 1", stroke(SDL_SCANCODE_KP_1, "1", SDLK_KP_1),
       "02 82"},
      {"de", "without Num Lock it is End", stroke(SDL_SCANCODE_KP_1, "", SDLK_KP_1), "4F CF"},
      {"dvorak", "j (the US C key)", stroke(SDL_SCANCODE_C, "j", 'j'), "24 A4"},
  };
  for (auto& c : cases) EXPECT_EQ(play(c.steps), c.scans) << c.layout << ": " << c.what;
}

TEST_F(SdlLayoutTest, AHeldKeyStaysDownAndItsRepeatsTypeNothingMore) {
  // The game's J is held for a moment; on Dvorak it is the US C key.  The
  // desktop's repeats and their text are dropped: the machine repeats.
  std::vector<Step> steps = {{SDL_SCANCODE_C, true, "j", 'j'}};
  EXPECT_EQ(play(steps), "24");
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_C;
  e.key.repeat = 1;
  SDL_PushEvent(&e);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  std::snprintf(t.text.text, sizeof t.text.text, "j");
  SDL_PushEvent(&t);
  received.clear();
  advance_ms(100);
  EXPECT_EQ(hex(received), "");  // nothing more before the machine's own repeat
  EXPECT_EQ(play({{SDL_SCANCODE_C, false}}), "A4");
}
