// SPDX-License-Identifier: GPL-3.0-or-later
// bomber.cpp -- the bomber walks the top of the play field and drops the
// wave's bombs; in Extended mode it taunts the player.
#include "game/bomber.h"

#include <cstring>

#include "diag/debug.h"
#include "game/bombs.h"
#include "game/mode.h"
#include "game/play.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "sound/sfx.h"
#include "text/console.h"

namespace {

// The walk runs from x 20 to 300; move_criminal clamps a step to these and turns dx back inward.
constexpr int16_t WALK_LEFT = 20;
constexpr int16_t WALK_RIGHT = 300;
constexpr int16_t BOMBER_Y = 43;
// Bombs appear 18 pixels below the bomber's y, at 61.
constexpr int16_t RELEASE_Y = BOMBER_Y + 18;
constexpr int16_t DROP_POSE_FRAMES = 5;  // the dropping pose after a drop
// taunts_show counts this down once per call: 44 calls print the text and the 45th erases it.
constexpr int16_t TAUNT_FRAMES = 45;
constexpr int16_t STRIP_TOP = 96, STRIP_BOTTOM = 103;  // where a taunt is printed

// taunt_choose plays sound SFX_TAUNT + n with text n, so reordering the texts changes which sound
// goes with each.
const char* const taunts[MAXTAUNTS] = {
    "No more Mr. Nice Guy...",
    "Now I'll get you!",
    "I've got you now!",
    "You're dead meat, pal.",
    "Hahahah!",
    "I'm INSANE!!!  HAHAHA!",
    "YOU WILL DIE!",
    "DIE, MORTAL!!",
    "Smoke this bomb...",
    "Try and catch THIS...",
    "Eat my shorts!",
    "I WILL GET YOU!!!",
    "Getting tired yet?",
    "Fizzpop!  I LOVE BOMBS!",
    "FIRE FIRE FIRE!!!",
    "Now I'm ticked off...",
    "I am the God of Hellfire!",
    "You make me SO angry!!",
    "Stop catching my bombs!",
    "Aaaaaargh!",
    "You've been lucky so far!",
    "I will destroy you now...",
    "All right, you're dead!",
    "Aaaaa-HA HA HA!",
};

struct TauntState {
  int16_t uses[MAXTAUNTS];  // never reset: the choice is fair over the whole run
  int16_t current;          // -1: none
  int16_t timer;            // frames left on screen; 0: nothing showing
};

TauntState tn = {{}, -1, 0};

int16_t abs16(int16_t v) { return v < 0 ? int16_t(-v) : v; }

// One of the least-used texts, each with the same chance.
void taunt_choose() {
  // Finds the smallest use count, then redraws random indices until one has that count. With all
  // counts 1 except slots 4 and 9 at 0, only 4 or 9 can be picked.
  int16_t least = 1000;
  for (int16_t uses : tn.uses)
    if (uses < least) least = uses;
  int16_t n;
  do {
    n = random(MAXTAUNTS);
  } while (tn.uses[n] > least);
  tn.uses[n]++;
  tn.current = n;
  dbg_printf("Taunting player with '%s'\n", taunts[n]);
  sfx_play(uint16_t(SFX_TAUNT + n));
}

void drop_bomb(int16_t x) {
  PlayObject* bomb = bomb_alloc();
  if (bomb == nullptr) return;  // all slots busy: this drop is skipped
  // A bomb is only counted off the wave's supply when a slot was found.
  play.bomb_count--;
  bomb->active = 1;
  bomb->x = x;
  bomb->y = RELEASE_Y;
  bomb->dx = 0;
  bomb->dy = play.bomb_yspeed;
  // In Extended mode a bomb drifts sideways with a chance of craziness in 10; dx is uniform in
  // -craziness..craziness, e.g. craziness 3 gives random(7) - 3, so -3..3.
  if (mode_extended && play.craziness != 0 && random(10) < play.craziness)
    bomb->dx = int16_t(random(int16_t(2 * play.craziness + 1)) - play.craziness);
  sfx_play(SFX_DROP);
}

}  // namespace

void bomber_reset() { tn = TauntState{{}, -1, 0}; }

const char* taunt_text(int16_t n) { return n >= 0 && n < MAXTAUNTS ? taunts[n] : nullptr; }
int16_t taunt_current() { return tn.current; }
int16_t taunt_timer() { return tn.timer; }
int16_t taunt_uses(int16_t n) { return tn.uses[n]; }

void move_criminal() {
  PlayObject& c = *gbl_criminal;
  const bool running = play.phase == PHASE_RUNNING;

  int16_t nx = running ? int16_t(c.x + c.dx) : c.x;
  // The reversal takes effect next frame, since nx already used the old dx; standing still keeps
  // this frame's x.
  if (play.craziness != 0) {
    if (random(50) < play.craziness) c.dx = int16_t(-c.dx);
    if (random(100) < play.craziness) nx = c.x;
  }
  if (nx < WALK_LEFT) {
    nx = WALK_LEFT;
    c.dx = abs16(c.dx);
  }
  if (nx > WALK_RIGHT) {
    nx = WALK_RIGHT;
    c.dx = int16_t(-abs16(c.dx));
  }

  int16_t s = SHP_BOMBER_WALK;
  if (play.bomb_count == 0) {
    s = SHP_BOMBER_DROP;  // out of bombs: it stops
    nx = c.x;
  }
  // c.timer counts frames up to droprate, then a bomb drops at nx and the count restarts at 0; the
  // drop pose lasts 5 frames after each drop. The buckets set it to 999 at wave start so the first
  // frame drops.
  if (running) {
    if (c.timer < play.droprate) {
      c.timer++;
      if (c.timer <= DROP_POSE_FRAMES) s = SHP_BOMBER_DROP;
    } else {
      s = SHP_BOMBER_DROP;
      if (play.bomb_count == 0) {
        nx = c.x;
      } else {
        c.timer = 0;
        drop_bomb(nx);
      }
    }
  }
  if (play.phase == PHASE_MISS) s = SHP_BOMBER_MISS;
  // Waves with bit 1 set (2, 3, 6, 7, ...) draw the shape one past the chosen pose.
  if (play.wave & 2) s++;

  vdr_draw(nx, BOMBER_Y, art_shape(s));
  c.x = nx;
  c.y = BOMBER_Y;
  c.shape = s;
}

void taunt_maybe() {
  if (tn.timer != 0 || !mode_extended) return;
  const int16_t w = play.wave;
  // Taunts come on every fifth wave, odd waves from 13, and every wave from 20, and only when none
  // is showing.
  if (w % 5 == 0 || (w >= 13 && (w & 1)) || w >= 20) {
    tn.timer = TAUNT_FRAMES;
    taunt_choose();
  }
}

void taunt_random() { taunt_choose(); }

void taunts_show() {
  vga_target_buffer();
  if (tn.current >= 0 && tn.current < MAXTAUNTS && tn.timer != 0) {
    tn.timer--;
    if (tn.timer == 0) {
      tn.current = -1;
      vdr_restore(0, STRIP_TOP, 319, STRIP_BOTTOM);
    } else {
      const char* text = taunts[tn.current];
      // Offsetting 4 pixels per character centres the text on x 159 when characters are 8 pixels
      // wide; "Hahahah!" starts at 127.
      vgaprn.cur_x = int16_t(159 - 4 * int16_t(std::strlen(text)));
      vgaprn.cur_y = STRIP_TOP;
      vgaprn.opaque = 0;
      vgaprn.fg = random(16);  // a new colour every frame
      vgaprn_printf("%s", text);
    }
    // Marked every frame, expiry included, so the flush copies the strip to the screen.
    vdr_dirty(0, STRIP_TOP, 319, STRIP_BOTTOM);
  }
  vga_target_screen();
}

void taunts_reset() {
  // A timer of 1 makes taunts_show take its expiry branch, erasing a taunt still showing; with no
  // current taunt nothing is drawn.
  tn.timer = 1;
  taunts_show();
  tn.timer = 0;
  tn.current = -1;
  dbg_printf("taunts_reset(): MAXTAUNTS = %u\n", unsigned(MAXTAUNTS));
}
