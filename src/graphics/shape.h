// SPDX-License-Identifier: GPL-3.0-or-later
// shape.h -- shapes: small rectangles of palette indices, and the blits and
// edits that need no display driver.
//
// A vgashap is one block: width, height, then the pixels row by row.  A
// Shape puts a hotspot in front of it; drawn at (x, y), its top-left pixel
// lands at (x - hot_x, y - hot_y).  Colour 0 is transparent where a draw is
// transparent.  Blocks come from the far heap and are freed with farfree.
#pragma once

#include <cstdint>

struct vgashap {
  int16_t width;
  int16_t height;
  uint8_t pixels[];
};

struct Shape {
  int16_t hot_x;
  int16_t hot_y;
  vgashap body;  // width, height, pixels
};

// width * height + 4: the bytes of a vgashap block.
uint32_t vgashap_size(int16_t width, int16_t height);
// A zero-filled block as large as shape; nothing is copied.
vgashap* vgashap_duplicate(const vgashap* shape);
vgashap* vgashap_copy(const vgashap* shape);
// Writes into dst what is left of src after cutting the margins.
void vgashap_trim(const vgashap* src, vgashap* dst, int16_t left, int16_t top, int16_t right,
                  int16_t bottom);

// Raw blits onto vga_target, 320 bytes a line.  They do not clip.
void vgashap_put(int16_t x, int16_t y, const vgashap* shape);
void vgashap_puttrans(int16_t x, int16_t y, const vgashap* shape);
void vgashap_punch(int16_t x, int16_t y, const vgashap* shape);
void vgashap_get(int16_t x, int16_t y, int16_t width, int16_t height, vgashap* buffer);

// Draws src into dst at (x, y), skipping colour 0 and whatever falls
// outside dst; map (256 bytes, may be null) recolours what is written.
void vgashap_compose(vgashap* dst, const vgashap* src, int16_t x, int16_t y, const uint8_t* map);
void colormap_identity(uint8_t* map);
void vgashap_remap(vgashap* shape, const uint8_t* map);
void shape_remap(Shape* shape, const uint8_t* map);

void shape_sethot(Shape* shape, int16_t hot_x, int16_t hot_y);
void shape_centrehot(Shape* shape);
// Cuts the outer rows and columns of the key colour, keeping the hotspot
// on the same pixel.  With shrink the block is reallocated to fit and may
// move: use the pointer returned.
Shape* shape_autotrim(Shape* shape, int16_t key, int16_t shrink);
