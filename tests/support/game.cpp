// SPDX-License-Identifier: GPL-3.0-or-later
// game.cpp -- see game.h.
#include "support/game.h"

#include <filesystem>

#include "game/config.h"
#include "game/mode.h"
#include "game/waves.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "support/program.h"
#include "text/fonts.h"

// Read by use_game_data, which copies the needed files from this folder into the test's own
// folder.
const std::string GameTest::DATA = FIZZPOP_DATA_DIR;

namespace {

// Every shape number the game draws, in the order of their marker colours
// (colour = index + 1).
const std::vector<int>& used_shapes() {
  // Built once, on the first call. The order fixes each shape's marker colour as its index plus
  // one, so SHP_POINTER is colour 1, SHP_TITLE_POINTER colour 2 and the ten digits colours 3 to
  // 12.
  static const std::vector<int> shapes = [] {
    std::vector<int> v = {SHP_POINTER, SHP_TITLE_POINTER};
    for (int n = 0; n < 10; n++) v.push_back(SHP_DIGIT + n);
    for (int n : {SHP_MARK_1, SHP_MARK_5, SHP_MARK_10}) v.push_back(n);
    for (int n = 0; n < 5; n++) v.push_back(SHP_BUTTON + n);
    for (int n = 0; n < 3; n++) v.push_back(SHP_TITLE_BOMB + n);
    for (int n = 0; n < 8; n++) v.push_back(SHP_BUCKET + n);
    for (int n = 0; n < 8; n++) v.push_back(SHP_SPLASH + n);
    v.push_back(SHP_BUCKET_ERASER);
    for (int n = 0; n < 16; n++) v.push_back(SHP_BOMB + n);
    for (int n : {500, 501, 520, 521, 540, 541, 600}) v.push_back(n);
    return v;
  }();
  return shapes;
}

void load_marker_art() {
  game_art.loaded = 1;
  // 601 slots so that 600, the highest number in the list, has a slot; the farcalloc below leaves
  // every other slot zeroed.
  game_art.maxshapes = 601;
  game_art.shapes = static_cast<Shape**>(farcalloc(601, sizeof(Shape*)));
  for (int num : used_shapes()) {
    // One byte beyond the Shape itself holds the single pixel that is the marker.
    Shape* s = static_cast<Shape*>(farmalloc(sizeof(Shape) + 1));
    s->hot_x = s->hot_y = 0;
    s->body.width = s->body.height = 1;
    s->body.pixels[0] = GameTest::marker_colour(num);
    game_art.shapes[num] = s;
  }
}

}  // namespace

// Linear search of the same list that load_marker_art used, so the colour always agrees with the
// art. A number not in the list gets 0, which no marker uses.
uint8_t GameTest::marker_colour(int num) {
  const auto& v = used_shapes();
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == num) return uint8_t(i + 1);
  return 0;
}

// setup_game runs after every boot as well, because a fresh machine loses what it set up.
void GameTest::SetUp() {
  ModuleTest::SetUp();
  setup_game();
}

void GameTest::boot(const std::map<std::string, std::string>& env) {
  ModuleTest::boot(env);
  setup_game();
}

void GameTest::boot_script(const std::string& script, std::map<std::string, std::string> env) {
  ModuleTest::boot_script(script, env);
  setup_game();
}

void GameTest::setup_game() {
  cfg_reset();  // sensitivity 0, Classic mode
  mou_init();
  vdr_ensure();
  vdr_newbackground();
  vdr_fillbackground(BG);
  vdr_clear(0);
  vdr_flush(1);
  load_marker_art();
  play_alloc();
  vgaprn_artfont(font_vic20);
  // What newgame sets for a Classic game.
  play.score_factor = 1;
  play.bonus_step = play.bonus_next = 10000;
}

// The back buffer is 320 bytes a row. BG is tested first so the background reads as 0; only
// colours 1 to the list's size map back to a shape.
int GameTest::marker_at(int x, int y) {
  uint8_t c = vdr_backbuffer()[y * 320 + x];
  if (c == BG) return 0;
  const auto& v = used_shapes();
  return c >= 1 && c <= v.size() ? v[c - 1] : -1;
}

// Scans all 320 by 200 pixels and returns (x, y) pairs in row order.
std::vector<std::pair<int, int>> GameTest::markers_of(int num) {
  std::vector<std::pair<int, int>> at;
  uint8_t c = marker_colour(num);
  const uint8_t* back = vdr_backbuffer();
  for (int i = 0; i < 64000; i++)
    if (back[i] == c) at.push_back({i % 320, i / 320});
  return at;
}

// overwrite_existing lets a second call succeed over files already copied.
void GameTest::use_game_data() {
  namespace fs = std::filesystem;
  for (const std::string& name : game_data_files())
    fs::copy_file(DATA + "/" + name, dir() + "/" + name, fs::copy_options::overwrite_existing);
}

void GameTest::ready_wave(int16_t wave) {
  // Stored one below the wave wanted, with wave_inited cleared, so initwave brings it up to the
  // number asked for.
  play.wave = int16_t(wave - 1);
  play.wave_inited = 0;
  initwave();
}

void GameTest::run_wave(int16_t wave) {
  ready_wave(wave);
  play.phase = PHASE_RUNNING;
  gbl_criminal->timer = 999;
}
