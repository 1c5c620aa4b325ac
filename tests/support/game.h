// SPDX-License-Identifier: GPL-3.0-or-later
// game.h -- a machine ready for play frames, with an art list of markers.
//
// GameTest starts what the start-up starts for a game (settings at their
// defaults, Classic mode, the mouse driver, the display driver with a
// background of colour BG, the object arrays, the default font) and loads
// a made-up art list: every shape the game uses is one pixel of a colour
// of its own, with its hotspot on that pixel.  After a pass, marker_at
// tells which shape was drawn last at a point of the back buffer.
//
// The game's data files are in DATA; a test that needs them copies them
// into its folder with use_game_data().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/play.h"
#include "support/module_test.h"

class GameTest : public ModuleTest {
 public:
  static uint8_t marker_colour(int num);

 protected:
  static constexpr uint8_t BG = 200;  // the background's colour
  static const std::string DATA;

  void SetUp() override;
  // A fresh machine with these variables, set up as in SetUp.
  void boot(const std::map<std::string, std::string>& env = {});
  void boot_script(const std::string& script, std::map<std::string, std::string> env = {});

  // The shape number whose marker is at (x, y) of the back buffer; 0 for
  // the background, -1 for any other colour.
  static int marker_at(int x, int y);
  // The positions of every marker of shape num in the back buffer.
  static std::vector<std::pair<int, int>> markers_of(int num);

  // Copies the game's data (pictures, art list, sound effects) into the
  // test's folder.
  void use_game_data();

  // A play object in use at (x, y), moving by (dx, dy) a frame.
  static PlayObject object(int16_t x = 0, int16_t y = 0, int16_t dx = 0, int16_t dy = 0) {
    PlayObject o{};
    o.active = 1;
    o.x = x;
    o.y = y;
    o.dx = dx;
    o.dy = dy;
    return o;
  }

  // A wave of the given number ready in phase 3 (initwave has run).
  static void ready_wave(int16_t wave);
  // The same wave running: phase 4, the bomber about to drop.
  static void run_wave(int16_t wave);

 private:
  void setup_game();
};
