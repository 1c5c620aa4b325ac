// SPDX-License-Identifier: GPL-3.0-or-later
// display.h -- the display driver: sprites over a background in a back
// buffer, and only the changed 16x8 cells copied to the screen.
//
// Each frame the game erases every moving object at its old place, draws it
// at its new one and flushes; the flush copies runs of dirty cells to VGA
// memory.  Every operation sets the driver up on first use, except the
// rectangle tests, vdr_dirty, vdr_clean, vdr_fill, vdr_fillbox,
// vdr_savebackground and vdr_fillbackground.
#pragma once

#include <cstdint>

#include "graphics/shape.h"

// Edges inclusive; empty when x2 < x1 or y2 < y1.
struct Rect {
  int16_t x1, y1, x2, y2;
};

// The scene without its moving objects (null when there is none).
extern uint8_t* vdr_background;

// Forgets every buffer without freeing it: the machine has just been
// started afresh, and the next operation sets the driver up again.
void vdr_reset();
void vdr_ensure();
void vdr_init(int16_t width, int16_t height);
void vdr_shutdown();
void vdr_newbackground();
void vdr_freebackground();
// The back buffer (null before set-up).
uint8_t* vdr_backbuffer();

void vdr_clear(int16_t colour);
void vdr_flush(int16_t clear);
void vdr_savebackground();
void vdr_fillbackground(int16_t colour);

void vdr_dirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void vdr_clean(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void vdr_dirtyall();
void vdr_clipall();
void vdr_clip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Shapes drawn with their hotspot at (x, y); a null shape does nothing.
void vdr_draw(int16_t x, int16_t y, const Shape* shape);
void vdr_drawcount(int16_t x, int16_t y, const Shape* shape);
void vdr_drawopaque(int16_t x, int16_t y, const Shape* shape);
void vdr_drawfast(int16_t x, int16_t y, const Shape* shape);
void vdr_drawsolid(int16_t x, int16_t y, const Shape* shape, int16_t colour);
void vdr_erasesil(int16_t x, int16_t y, const Shape* shape);
void vdr_erase(int16_t x, int16_t y, const Shape* shape);
void vdr_move(int16_t x, int16_t y, const Shape* shape, int16_t old_x, int16_t old_y,
              const Shape* old_shape);
// Pixels vdr_drawcount wrote over a non-zero pixel, since start-up.
uint16_t vdr_collisions();

void vdr_restore(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void vdr_restorerect(const Rect* r);
int16_t vdr_fill(Rect* r, int16_t colour);
int16_t vdr_fillbox(int16_t x, int16_t y, int16_t w, int16_t h, int16_t colour);
void vdr_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void vdr_frame(const Rect* r, int16_t colour);
int16_t vdr_getpixel(int16_t x, int16_t y);

int16_t rect_inside(const Rect* r, int16_t x, int16_t y);
int16_t point_near(int16_t x, int16_t y, int16_t bx, int16_t by, int16_t dx, int16_t dy);
int16_t rect_overlap(const Rect* a, const Rect* b);
int16_t rect_intersect(const Rect* a, const Rect* b, Rect* out);
