// SPDX-License-Identifier: GPL-3.0-or-later
// scale.cpp -- our own scaler: nearest neighbour from the machine's
// paletted picture straight into the window's pixels, one pass for the
// palette lookup and the scaling, and only where the picture changed.
#include <cstring>

#include "platform/host/render.h"

namespace {

// Stores one pixel of `Bytes` bytes in memory order, as SDL lays out its
// surfaces (little-endian: the low byte first).
template <int Bytes>
inline void put(uint8_t* row, int x, uint32_t v) {
  if constexpr (Bytes == 4) {
    reinterpret_cast<uint32_t*>(row)[x] = v;
  } else if constexpr (Bytes == 2) {
    reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
  } else if constexpr (Bytes == 1) {
    row[x] = uint8_t(v);
  } else {
    uint8_t* p = row + x * 3;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  }
}

template <int Bytes>
void scale_rows(const ScaleMap& m, const uint8_t* src, const uint32_t* pal, uint8_t* dst, ptrdiff_t pitch,
                const PixelRect& r) {
  const int* col = m.col.data();
  const int x0 = col[r.x], x1 = col[r.x + r.w];
  for (int sy = r.y; sy < r.y + r.h; sy++) {
    int y0 = m.row[sy], y1 = m.row[sy + 1];
    if (y0 == y1) continue;  // a source row that a small window leaves out
    uint8_t* first = dst + y0 * pitch;
    const uint8_t* s = src + sy * m.src_w;
    for (int sx = r.x; sx < r.x + r.w; sx++) {
      uint32_t v = pal[s[sx]];
      for (int d = col[sx]; d < col[sx + 1]; d++) put<Bytes>(first, d, v);
    }
    // The other output rows of this source row are copies of the first.
    for (int y = y0 + 1; y < y1; y++)
      std::memcpy(dst + y * pitch + x0 * Bytes, first + x0 * Bytes, size_t(x1 - x0) * Bytes);
  }
}

}  // namespace

void scale_map(ScaleMap* m, int src_w, int src_h, int w, int h) {
  if (m->src_w == src_w && m->src_h == src_h && m->w == w && m->h == h) return;
  m->src_w = src_w;
  m->src_h = src_h;
  m->w = w;
  m->h = h;
  // Source pixel s starts at the first output pixel d with d * src / out >= s.
  auto edges = [](std::vector<int>* e, int src, int out) {
    e->resize(size_t(src) + 1);
    for (int s = 0; s <= src; s++) (*e)[s] = int((int64_t(s) * out + src - 1) / src);
  };
  edges(&m->col, src_w, w);
  edges(&m->row, src_h, h);
}

PixelRect scale_rect(const ScaleMap& m, const uint8_t* src, const uint32_t* pal, int bytes, uint8_t* dst,
                     ptrdiff_t pitch, const PixelRect& r) {
  switch (bytes) {
    case 1: scale_rows<1>(m, src, pal, dst, pitch, r); break;
    case 2: scale_rows<2>(m, src, pal, dst, pitch, r); break;
    case 3: scale_rows<3>(m, src, pal, dst, pitch, r); break;
    default: scale_rows<4>(m, src, pal, dst, pitch, r); break;
  }
  int x0 = m.col[r.x], y0 = m.row[r.y];
  return PixelRect{x0, y0, m.col[r.x + r.w] - x0, m.row[r.y + r.h] - y0};
}

void changed_rects(const uint8_t* changed, int cols, int rows, std::vector<PixelRect>* out) {
  out->clear();
  // The runs of the row above, as the rectangles they belong to.
  std::vector<size_t> above, here;
  for (int y = 0; y < rows; y++) {
    here.clear();
    for (int x = 0; x < cols;) {
      if (!changed[y * cols + x]) {
        x++;
        continue;
      }
      int x0 = x;
      while (x < cols && changed[y * cols + x]) x++;
      size_t i = 0;
      while (i < above.size() && ((*out)[above[i]].x != x0 || (*out)[above[i]].w != x - x0)) i++;
      if (i < above.size()) {
        (*out)[above[i]].h++;
        here.push_back(above[i]);
      } else {
        out->push_back(PixelRect{x0, y, x - x0, 1});
        here.push_back(out->size() - 1);
      }
    }
    above.swap(here);
  }
}
