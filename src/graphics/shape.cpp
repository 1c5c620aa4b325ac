// SPDX-License-Identifier: GPL-3.0-or-later
// shape.cpp -- shape blocks, raw blits onto the drawing target, trimming.
#include "graphics/shape.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "diag/abort.h"
#include "graphics/screen.h"
#include "input/keyboard.h"
#include "platform/dos.h"

// Shape files store records exactly as these blocks lie in memory.
static_assert(sizeof(vgashap) == 4 && offsetof(vgashap, pixels) == 4);
static_assert(sizeof(Shape) == 8 && offsetof(Shape, body) == 4);

namespace {

constexpr uint32_t SCREEN_BYTES = 64000;

// Pixels of a width x height rectangle; a negative side holds none.  Sizes
// are taken in 32 bits so a block never claims more than it holds.
uint32_t area(int16_t width, int16_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
}

// Offset of (x + j, y + i) on the target: 16-bit, as a far pointer wraps
// inside its segment.  Offsets past the last screen byte are left alone so a
// blit that runs off the bottom cannot leave a 64000-byte back buffer.
inline uint16_t target_offset(int16_t x, int16_t y, int i, int j) {
  return static_cast<uint16_t>((y + i) * 320 + x + j);
}

}  // namespace

uint32_t vgashap_size(int16_t width, int16_t height) { return area(width, height) + 4; }

vgashap* vgashap_duplicate(const vgashap* shape) {
  void* block = farcalloc(vgashap_size(shape->width, shape->height), 1);
  if (block == nullptr) ab_nomem("vgashap_duplicate");
  return static_cast<vgashap*>(block);
}

vgashap* vgashap_copy(const vgashap* shape) {
  uint32_t size = vgashap_size(shape->width, shape->height);
  void* block = farmalloc(size);
  if (block == nullptr) ab_nomem("vgashap_copy");
  std::memcpy(block, shape, size);
  return static_cast<vgashap*>(block);
}

void vgashap_trim(const vgashap* src, vgashap* dst, int16_t left, int16_t top, int16_t right,
                  int16_t bottom) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right < 0) right = 0;
  if (bottom < 0) bottom = 0;
  // In 32 bits: two large margins must not wrap round to a positive size.
  int32_t new_w = src->width - left - right;
  int32_t new_h = src->height - top - bottom;
  if (new_w <= 0 || new_h <= 0) {
    static char msg[80];  // the clue itself when no copy can be made
    std::snprintf(msg, sizeof msg, "vgashap_trim: shape trimmed below 1 pixel: %u/%u",
                  static_cast<uint16_t>(new_w), static_cast<uint16_t>(new_h));
    ab_clue(msg);
    key_get();
    ab_exit(AB_GENERIC);
  }
  dst->width = static_cast<int16_t>(new_w);
  dst->height = static_cast<int16_t>(new_h);
  const uint8_t* from = src->pixels + static_cast<uint32_t>(top) * src->width + left;
  uint8_t* to = dst->pixels;
  for (int32_t i = 0; i < new_h; i++) {
    std::memcpy(to, from, new_w);
    to += new_w;
    from += src->width;
  }
}

void vgashap_put(int16_t x, int16_t y, const vgashap* shape) {
  if (shape == nullptr) return;
  const uint8_t* p = shape->pixels;
  for (int i = 0; i < shape->height; i++)
    for (int j = 0; j < shape->width; j++, p++) {
      uint16_t off = target_offset(x, y, i, j);
      if (off < SCREEN_BYTES) vga_target[off] = *p;
    }
}

void vgashap_puttrans(int16_t x, int16_t y, const vgashap* shape) {
  if (shape == nullptr) return;
  const uint8_t* p = shape->pixels;
  for (int i = 0; i < shape->height; i++)
    for (int j = 0; j < shape->width; j++, p++) {
      uint16_t off = target_offset(x, y, i, j);
      if (*p != 0 && off < SCREEN_BYTES) vga_target[off] = *p;
    }
}

void vgashap_punch(int16_t x, int16_t y, const vgashap* shape) {
  if (shape == nullptr) return;
  const uint8_t* p = shape->pixels;
  for (int i = 0; i < shape->height; i++)
    for (int j = 0; j < shape->width; j++, p++) {
      uint16_t off = target_offset(x, y, i, j);
      if (*p != 0 && off < SCREEN_BYTES) vga_target[off] = 0;
    }
}

void vgashap_get(int16_t x, int16_t y, int16_t width, int16_t height, vgashap* buffer) {
  buffer->width = width;
  buffer->height = height;
  uint8_t* p = buffer->pixels;
  for (int i = 0; i < height; i++)
    for (int j = 0; j < width; j++, p++) {
      uint16_t off = target_offset(x, y, i, j);
      *p = off < SCREEN_BYTES ? vga_target[off] : 0;
    }
}

void vgashap_compose(vgashap* dst, const vgashap* src, int16_t x, int16_t y, const uint8_t* map) {
  const uint8_t* p = src->pixels;
  for (int i = 0; i < src->height; i++) {
    for (int j = 0; j < src->width; j++, p++) {
      // Unsigned compares: a negative position is skipped as well.
      uint16_t col = static_cast<uint16_t>(x + j);
      uint16_t row = static_cast<uint16_t>(y + i);
      if (*p == 0 || col >= static_cast<uint16_t>(dst->width) ||
          row >= static_cast<uint16_t>(dst->height))
        continue;
      dst->pixels[static_cast<uint32_t>(row) * dst->width + col] = map ? map[*p] : *p;
    }
  }
}

void colormap_identity(uint8_t* map) {
  for (int i = 0; i < 256; i++) map[i] = static_cast<uint8_t>(i);
}

void vgashap_remap(vgashap* shape, const uint8_t* map) {
  if (shape == nullptr) return;
  uint32_t n = area(shape->width, shape->height);
  for (uint32_t i = 0; i < n; i++) shape->pixels[i] = map[shape->pixels[i]];
}

void shape_remap(Shape* shape, const uint8_t* map) {
  if (shape == nullptr) return;
  vgashap_remap(&shape->body, map);
}

void shape_sethot(Shape* shape, int16_t hot_x, int16_t hot_y) {
  shape->hot_x = hot_x;
  shape->hot_y = hot_y;
}

void shape_centrehot(Shape* shape) {
  shape->hot_x = static_cast<int16_t>(shape->body.width / 2);
  shape->hot_y = static_cast<int16_t>(shape->body.height / 2);
}

Shape* shape_autotrim(Shape* shape, int16_t key, int16_t shrink) {
  const int w = shape->body.width;
  const int h = shape->body.height;
  uint8_t* px = shape->body.pixels;
  auto is_key = [&](int x, int y) { return px[y * w + x] == key; };
  auto column_is_key = [&](int x) {
    for (int y = 0; y < h; y++)
      if (!is_key(x, y)) return false;
    return true;
  };
  auto row_is_key = [&](int y) {
    for (int x = 0; x < w; x++)
      if (!is_key(x, y)) return false;
    return true;
  };

  int left = 0, top = 0, right = 0, bottom = 0;
  int new_w = 0, new_h = 0;
  if (w > 0 && h > 0) {
    while (left < w && column_is_key(left)) left++;
  }
  if (w > 0 && h > 0 && left < w) {
    while (row_is_key(top)) top++;
    while (column_is_key(w - 1 - right)) right++;
    while (row_is_key(h - 1 - bottom)) bottom++;
    new_w = w - left - right;
    new_h = h - top - bottom;
    for (int i = 0; i < new_h; i++)
      std::memmove(px + i * new_w, px + (top + i) * w + left, new_w);
  } else {
    // Nothing but the key colour (or no pixels at all): an empty shape,
    // which draws as nothing.
    left = w > 0 ? w : 0;
    top = h > 0 ? h : 0;
  }
  if (shrink != 0) {
    void* moved = farrealloc(shape, static_cast<uint32_t>(new_w) * new_h + 8);
    if (moved != nullptr) shape = static_cast<Shape*>(moved);
  }
  shape->body.width = static_cast<int16_t>(new_w);
  shape->body.height = static_cast<int16_t>(new_h);
  shape->hot_x = static_cast<int16_t>(shape->hot_x - left);
  shape->hot_y = static_cast<int16_t>(shape->hot_y - top);
  return shape;
}
