// SPDX-License-Identifier: GPL-3.0-or-later
// display.cpp -- back buffer, background, dirty cells and the flush.
#include "graphics/display.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "diag/abort.h"
#include "platform/dos.h"

namespace {

// The state of the whole display. The back buffer is width*height bytes, one per pixel. The dirty
// map holds one byte per 16x8 cell, so 320x200 gives 20 cells across, 25 down and a 500-byte map.
// Drawing writes only to the back buffer and marks cells, and vdr_flush copies just the marked
// cells to the screen.
struct VdrState {
  uint8_t initialised;
  int16_t width, height;
  uint16_t cells_across, cells_down;
  uint16_t screen_bytes, map_bytes;
  uint8_t* back;
  uint8_t* dirty;  // one byte per 16x8 cell, row-major
  Rect clip;
  uint8_t fill;  // what erasing writes when there is no background
  uint16_t collisions;
};

// Zeroed at start, so initialised is 0 and the first call that goes through vdr_ensure sets up
// 320x200.
VdrState vdr = {};

// Marks cells c1..c2 of rows r1..r2, all already inside the map.
void mark_cells(int c1, int r1, int c2, int r2, uint8_t value) {
  for (int r = r1; r <= r2; r++)
    for (int c = c1; c <= c2; c++) vdr.dirty[r * vdr.cells_across + c] = value;
}

// Marks the cells under a pixel rectangle, clamped to the screen. Nothing happens before vdr_init,
// because the map does not exist yet.
void mark_clamped(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t value) {
  if (!vdr.initialised) return;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  // Unsigned, so a negative far edge also means "to the edge".
  if (static_cast<uint16_t>(x2) >= static_cast<uint16_t>(vdr.width)) x2 = vdr.width - 1;
  if (static_cast<uint16_t>(y2) >= static_cast<uint16_t>(vdr.height)) y2 = vdr.height - 1;
  // Pixels become cells by shifting: x by 4 and y by 3. For example, (20,5)-(40,17) marks columns
  // 1..2 of rows 0..2.
  mark_cells(x1 >> 4, y1 >> 3, x2 >> 4, y2 >> 3, value);
}

// A shape's rectangle on the screen after clipping, with where its first
// visible pixel lies in the shape.
struct Placed {
  // Inclusive screen edges of the visible part.
  int left, top, right, bottom;
  const uint8_t* src;
  int stride;
};

// Clips a rectangle given by its edges (wrapped to 16 bits as the machine
// would) and marks its cells.  False when it lies wholly outside the clip.
bool clip_rect(int16_t left, int16_t top, int16_t right, int16_t bottom, int* skip_x, int* skip_y,
               Placed* p) {
  const Rect& c = vdr.clip;
  // Rejects a rectangle wholly outside the clip before anything else is worked out.
  if (left > c.x2 || top > c.y2 || right < c.x1 || bottom < c.y1) return false;
  *skip_x = left < c.x1 ? c.x1 - left : 0;
  *skip_y = top < c.y1 ? c.y1 - top : 0;
  p->left = left + *skip_x;
  p->top = top + *skip_y;
  p->right = right < c.x2 ? right : c.x2;
  p->bottom = bottom < c.y2 ? bottom : c.y2;
  // This catches edges that wrapped in 16-bit arithmetic, where left + w - 1 came out below left.
  if (p->right < p->left || p->bottom < p->top) return false;  // an inverted rectangle
  mark_cells(p->left >> 4, p->top >> 3, p->right >> 4, p->bottom >> 3, 1);
  return true;
}

// Turns a shape at (x, y) into a clipped Placed, with its hotspot landing on (x, y). With x=100,
// hot_x=8 and width 16, the edges are 92..107. If left were -5 under a clip from 0, five columns
// are skipped and src starts five bytes in.
bool place(int16_t x, int16_t y, const Shape* shape, Placed* p) {
  vdr_ensure();
  if (shape == nullptr) return false;
  const int16_t w = shape->body.width, h = shape->body.height;
  if (w <= 0 || h <= 0) return false;  // an empty shape draws as nothing
  const int16_t left = static_cast<int16_t>(x - shape->hot_x);
  const int16_t top = static_cast<int16_t>(y - shape->hot_y);
  int skip_x, skip_y;
  if (!clip_rect(left, top, static_cast<int16_t>(left + w - 1), static_cast<int16_t>(top + h - 1),
                 &skip_x, &skip_y, p))
    return false;
  p->stride = w;
  // src is moved past the clipped-off rows and columns, so row k of the rectangle reads src +
  // k*stride.
  p->src = shape->body.pixels + static_cast<int32_t>(skip_y) * w + skip_x;
  return true;
}

// Applies op(back buffer byte, shape byte, background byte or fill) to every
// pixel of the placed rectangle.
template <typename Op>
void each_pixel(const Placed& p, Op op) {
  // When there is no background, the third argument is the fill colour, so erasing lambdas work
  // either way.
  const int n = p.right - p.left + 1;
  for (int line = p.top; line <= p.bottom; line++) {
    const int32_t off = static_cast<int32_t>(line) * vdr.width + p.left;
    uint8_t* dst = vdr.back + off;
    const uint8_t* src = p.src + static_cast<int32_t>(line - p.top) * p.stride;
    const uint8_t* bg = vdr_background ? vdr_background + off : nullptr;
    for (int k = 0; k < n; k++) op(dst[k], src[k], bg ? bg[k] : vdr.fill);
  }
}

// Copies the background (or the fill colour) over a placed rectangle.
void restore_placed(const Placed& p) {
  // Fills whole rows; unlike vdr_erasesil, it ignores the shape's transparent pixels.
  const int n = p.right - p.left + 1;
  for (int line = p.top; line <= p.bottom; line++) {
    const int32_t off = static_cast<int32_t>(line) * vdr.width + p.left;
    if (vdr_background)
      std::memcpy(vdr.back + off, vdr_background + off, n);
    else
      std::memset(vdr.back + off, vdr.fill, n);
  }
}

// Clips each pixel against the clip rectangle; vdr_line relies on this for ends that lie off the
// screen.
void plot(int16_t x, int16_t y, uint8_t colour) {
  const Rect& c = vdr.clip;
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
  const int32_t off = static_cast<int32_t>(y) * vdr.width + x;
  // Drawing in colour 0 over a background erases.
  vdr.back[off] = (colour == 0 && vdr_background) ? vdr_background[off] : colour;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Owned by this file: vdr_shutdown and vdr_newbackground free it.
uint8_t* vdr_background = nullptr;

// Forgets the buffers without freeing them, unlike vdr_shutdown.
void vdr_reset() {
  vdr = {};
  vdr_background = nullptr;
}

// Lets any entry point run before vdr_init, giving 320x200.
void vdr_ensure() {
  if (!vdr.initialised) vdr_init(320, 200);
}

// vdr_shutdown comes first, so a second init frees the old back buffer, dirty map and background.
// A width or height that is not a multiple of 16 or 8 leaves its last partial cell out of the map.
void vdr_init(int16_t width, int16_t height) {
  vdr_shutdown();
  vdr.initialised = 1;
  vdr.width = width;
  vdr.height = height;
  vdr.cells_across = static_cast<uint16_t>(width) >> 4;
  vdr.cells_down = static_cast<uint16_t>(height) >> 3;
  // Taken in 16 bits: 320*200 = 64000 still fits.
  vdr.screen_bytes = static_cast<uint16_t>(width * height);
  vdr.map_bytes = static_cast<uint16_t>(vdr.cells_across * vdr.cells_down);
  vdr.back = static_cast<uint8_t*>(farmalloc(vdr.screen_bytes));
  if (vdr.back == nullptr) ab_nomem("vdr");
  vdr.dirty = static_cast<uint8_t*>(farmalloc(vdr.map_bytes));
  if (vdr.dirty == nullptr) ab_nomem("vdr");
  vdr_clear(0);
  vdr_clipall();
}

void vdr_shutdown() {
  if (!vdr.initialised) return;
  vdr.initialised = 0;
  farfree(vdr.back);
  farfree(vdr.dirty);
  farfree(vdr_background);
  vdr.back = nullptr;
  vdr.dirty = nullptr;
  vdr_background = nullptr;
}

// A new background starts in the current fill colour. The whole screen is marked, because erasing
// now reads from it.
void vdr_newbackground() {
  vdr_ensure();
  farfree(vdr_background);
  vdr_background = static_cast<uint8_t*>(farmalloc(vdr.screen_bytes));
  if (vdr_background == nullptr) ab_nomem("vdr_background");
  std::memset(vdr_background, vdr.fill, vdr.screen_bytes);
  vdr_dirtyall();
}

void vdr_freebackground() {
  vdr_ensure();
  farfree(vdr_background);
  vdr_background = nullptr;
}

uint8_t* vdr_backbuffer() { return vdr.back; }

// Sets the fill colour that later erases use. Clearing to 0 with a background restores the
// background instead of blanking it.
void vdr_clear(int16_t colour) {
  vdr_ensure();
  vdr.fill = static_cast<uint8_t>(colour);
  vdr_dirtyall();
  if (vdr.fill == 0 && vdr_background)
    std::memcpy(vdr.back, vdr_background, vdr.screen_bytes);
  else
    std::memset(vdr.back, vdr.fill, vdr.screen_bytes);
}

// Copies dirty cells from the back buffer to video memory at segment A000, a linear 320-byte-pitch
// screen. Runs of adjacent dirty cells in a cell row go out as eight row copies. Cells 3..5 of
// cell row 2, for example, copy 48 bytes at pixel rows 16..23 from x=48.
void vdr_flush(int16_t clear) {
  vdr_ensure();
  uint8_t* screen = static_cast<uint8_t*>(MK_FP(0xA000, 0));
  for (int row = 0; row < vdr.cells_down; row++) {
    const uint8_t* cells = vdr.dirty + row * vdr.cells_across;
    int c = 0;
    while (c < vdr.cells_across) {
      if (!cells[c]) {
        c++;
        continue;
      }
      int start = c;
      while (c < vdr.cells_across && cells[c]) c++;
      // One run: eight block copies, however many cells it spans.
      const int bytes = (c - start) * 16;
      for (int k = 0; k < 8; k++) {
        const int32_t off = static_cast<int32_t>(8 * row + k) * vdr.width + 16 * start;
        std::memcpy(screen + off, vdr.back + off, bytes);
      }
    }
  }
  // With clear 0 the marks stay, so the same cells are copied again at the next flush.
  if (clear) std::memset(vdr.dirty, 0, vdr.map_bytes);
}

// Takes the current picture as the new background; it does nothing when either buffer is missing.
void vdr_savebackground() {
  if (vdr.back && vdr_background) std::memcpy(vdr_background, vdr.back, vdr.screen_bytes);
}

// Marks no cells: the screen changes only where something is later erased.
void vdr_fillbackground(int16_t colour) {
  if (vdr_background) std::memset(vdr_background, static_cast<uint8_t>(colour), vdr.screen_bytes);
}

void vdr_dirty(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { mark_clamped(x1, y1, x2, y2, 1); }

void vdr_clean(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { mark_clamped(x1, y1, x2, y2, 0); }

void vdr_dirtyall() {
  vdr_ensure();
  std::memset(vdr.dirty, 1, vdr.map_bytes);
}

// Resets the clip to the whole screen; vdr_init calls it.
void vdr_clipall() {
  vdr_ensure();
  vdr.clip = {0, 0, static_cast<int16_t>(vdr.width - 1), static_cast<int16_t>(vdr.height - 1)};
}

// Clamps to the screen in the same way as mark_clamped.
void vdr_clip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  vdr_ensure();
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (static_cast<uint16_t>(x2) >= static_cast<uint16_t>(vdr.width)) x2 = vdr.width - 1;
  if (static_cast<uint16_t>(y2) >= static_cast<uint16_t>(vdr.height)) y2 = vdr.height - 1;
  // The check runs after clamping, so a rectangle wholly off one edge also keeps the old clip.
  if (x2 < x1 || y2 < y1) return;  // an empty clip keeps the old one
  vdr.clip = {x1, y1, x2, y2};
}

// Colour 0 in the shape is transparent.
void vdr_draw(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  each_pixel(p, [](uint8_t& d, uint8_t s, uint8_t) {
    if (s) d = s;
  });
}

// Like vdr_draw, but it adds one to the collision total for each opaque pixel drawn over a nonzero
// pixel. The total only grows; vdr_reset is the only place in this file that zeroes it.
void vdr_drawcount(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  each_pixel(p, [](uint8_t& d, uint8_t s, uint8_t) {
    if (s) {
      if (d) vdr.collisions++;
      d = s;
    }
  });
}

// Copies zeros as well, so the whole rectangle is covered.
void vdr_drawopaque(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  each_pixel(p, [](uint8_t& d, uint8_t s, uint8_t) { d = s; });
}

// Has the same effect as vdr_drawopaque, with one block copy per row.
void vdr_drawfast(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  const int n = p.right - p.left + 1;
  for (int line = p.top; line <= p.bottom; line++)
    std::memcpy(vdr.back + static_cast<int32_t>(line) * vdr.width + p.left,
                p.src + static_cast<int32_t>(line - p.top) * p.stride, n);
}

// A silhouette: every opaque pixel of the shape takes one colour.
void vdr_drawsolid(int16_t x, int16_t y, const Shape* shape, int16_t colour) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  const uint8_t c = static_cast<uint8_t>(colour);
  each_pixel(p, [c](uint8_t& d, uint8_t s, uint8_t) {
    if (s) d = c;
  });
}

// Puts the background (or fill) back only under the shape's opaque pixels.
void vdr_erasesil(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  each_pixel(p, [](uint8_t& d, uint8_t s, uint8_t bg) {
    if (s) d = bg;
  });
}

void vdr_erase(int16_t x, int16_t y, const Shape* shape) {
  Placed p;
  if (!place(x, y, shape, &p)) return;
  restore_placed(p);
}

// Erases before drawing: the other order would wipe the new image wherever it overlaps the old
// one.
void vdr_move(int16_t x, int16_t y, const Shape* shape, int16_t old_x, int16_t old_y,
              const Shape* old_shape) {
  vdr_ensure();
  if (old_shape) vdr_erasesil(old_x, old_y, old_shape);
  if (shape) vdr_draw(x, y, shape);
}

uint16_t vdr_collisions() { return vdr.collisions; }

// Takes screen edges, so the skip values go unused.
void vdr_restore(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  vdr_ensure();
  Placed p;
  int skip_x, skip_y;
  if (!clip_rect(x1, y1, x2, y2, &skip_x, &skip_y, &p)) return;
  restore_placed(p);
}

void vdr_restorerect(const Rect* r) { vdr_restore(r->x1, r->y1, r->x2, r->y2); }

// Clips the caller's rectangle in place. It returns 0 without drawing before vdr_init (it does not
// call vdr_ensure) or when nothing is left inside the clip.
int16_t vdr_fill(Rect* r, int16_t colour) {
  if (!vdr.initialised) return 0;
  if (!rect_intersect(r, &vdr.clip, r)) return 0;
  for (int line = r->y1; line <= r->y2; line++)
    std::memset(vdr.back + static_cast<int32_t>(line) * vdr.width + r->x1,
                static_cast<uint8_t>(colour), r->x2 - r->x1 + 1);
  vdr_dirty(r->x1, r->y1, r->x2, r->y2);
  return 1;
}

// Width and height become inclusive edges; w=0 gives x2 = x-1, an empty rectangle, and so 0.
int16_t vdr_fillbox(int16_t x, int16_t y, int16_t w, int16_t h, int16_t colour) {
  Rect r = {x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1)};
  return vdr_fill(&r, colour);
}

void vdr_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  vdr_ensure();
  const int16_t w = vdr.width, h = vdr.height;
  // Skips a line whose two ends are both past the same edge.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= w && x2 >= w) || (y1 >= h && y2 >= h))
    return;
  int c1 = x1 >> 4, c2 = x2 >> 4, r1 = y1 >> 3, r2 = y2 >> 3;
  if (c1 > c2) std::swap(c1, c2);
  if (r1 > r2) std::swap(r1, r2);
  // Marks the cells of the line's bounding box, clamped to the map.
  mark_cells(clamp(c1, 0, vdr.cells_across - 1), clamp(r1, 0, vdr.cells_down - 1),
             clamp(c2, 0, vdr.cells_across - 1), clamp(r2, 0, vdr.cells_down - 1), 1);

  const uint8_t c = static_cast<uint8_t>(colour);
  const int32_t dx = x2 - x1, dy = y2 - y1;
  // Doubled deltas keep the error term whole. From (0,0) to (4,2): ax=8, ay=4, d starts at 0, and
  // the plotted points are (0,0), (1,1), (2,1), (3,2), (4,2).
  const int32_t ax = 2 * (dx < 0 ? -dx : dx), ay = 2 * (dy < 0 ? -dy : dy);
  const int16_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int16_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  int16_t x = x1, y = y1;
  if (ax > ay) {
    int32_t d = ay - (ax >> 1);
    for (;;) {
      plot(x, y, c);
      if (x == x2) return;
      if (d >= 0) {
        y += sy;
        d -= ax;
      }
      x += sx;
      d += ay;
    }
  } else {
    int32_t d = ax - (ay >> 1);
    for (;;) {
      plot(x, y, c);
      if (y == y2) return;
      if (d >= 0) {
        x += sx;
        d -= ay;
      }
      y += sy;
      d += ax;
    }
  }
}

// Each corner is plotted twice, which is harmless with one colour.
void vdr_frame(const Rect* r, int16_t colour) {
  vdr_line(r->x1, r->y1, r->x2, r->y1, colour);
  vdr_line(r->x2, r->y1, r->x2, r->y2, colour);
  vdr_line(r->x2, r->y2, r->x1, r->y2, colour);
  vdr_line(r->x1, r->y2, r->x1, r->y1, colour);
}

// Reads the back buffer; points outside the clip read as 0.
int16_t vdr_getpixel(int16_t x, int16_t y) {
  vdr_ensure();
  const Rect& c = vdr.clip;
  if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return 0;
  return vdr.back[static_cast<int32_t>(y) * vdr.width + x];
}

int16_t rect_inside(const Rect* r, int16_t x, int16_t y) {
  return r->x1 <= x && x <= r->x2 && r->y1 <= y && y <= r->y2;
}

// True when both distances are within the limits, edges included. (5,5) near (8,4) with limits 3,1
// gives 3<=3 and 1<=1, so it is true.
int16_t point_near(int16_t x, int16_t y, int16_t bx, int16_t by, int16_t dx, int16_t dy) {
  int16_t ex = static_cast<int16_t>(x - bx), ey = static_cast<int16_t>(y - by);
  if (ex < 0) ex = static_cast<int16_t>(-ex);
  if (ey < 0) ey = static_cast<int16_t>(-ey);
  return ex <= dx && ey <= dy;
}

// The comparisons are strict: rectangles spanning 0..10 and 10..20 share column 10 but do not
// overlap here, although rect_intersect accepts them.
int16_t rect_overlap(const Rect* a, const Rect* b) {
  return std::max(a->x1, b->x1) < std::min(a->x2, b->x2) &&
         std::max(a->y1, b->y1) < std::min(a->y2, b->y2);
}

int16_t rect_intersect(const Rect* a, const Rect* b, Rect* out) {
  // Both inputs are read before out is written: out may be either.
  Rect r = {std::max(a->x1, b->x1), std::max(a->y1, b->y1), std::min(a->x2, b->x2),
            std::min(a->y2, b->y2)};
  *out = r;
  return r.x2 >= r.x1 && r.y2 >= r.y1;
}
