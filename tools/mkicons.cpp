// SPDX-License-Identifier: GPL-3.0-or-later
// mkicons -- the game's icon, drawn from its own art: the title screen's
// bomb, cut from its sprite sheet by its entry in the art manifest.
//
//   mkicons ASSETS OUT
//
// writes OUT/hicolor/NxN/apps/fizzpop.png for N = 16, 32, 48, 64, 128 and
// 256 (the sprite scaled by whole numbers, sharp, centred on a transparent
// square; 16 is the sprite halved, each pixel the mean of four) and
// OUT/window_icon.inc, the 64x64 one as RGBA bytes for the window.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata/mkdata.h"

namespace {

const char* const SPRITE = "title_bomb_0";
const int SIZES[] = {16, 32, 48, 64, 128, 256};
constexpr int WINDOW_SIZE = 64;

struct Rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // w * h * 4
};

bool fail(const std::string& what) {
  std::fprintf(stderr, "mkicons: %s\n", what.c_str());
  return false;
}

// The sprite's rectangle in its sheet, from the manifest line that names it.
bool find_sprite(const std::string& assets, std::string* sheet, int* x, int* y, int* w, int* h) {
  std::ifstream in(assets + "/art/fp.manifest");
  if (!in) return fail("cannot read " + assets + "/art/fp.manifest");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int number;
    std::string name;
    if (words >> number >> *sheet >> *x >> *y >> *w >> *h >> name && name == SPRITE) return true;
  }
  return fail(std::string("no shape named ") + SPRITE + " in the art manifest");
}

// The sprite's pixels, colour 0 transparent as the game draws it, cut to
// the box of its visible pixels.
bool load_sprite(const std::string& assets, Rgba* out) {
  std::string sheet;
  int sx, sy, sw, sh;
  if (!find_sprite(assets, &sheet, &sx, &sy, &sw, &sh)) return false;
  IndexedImage img;
  if (!png_read_indexed(assets + "/art/" + sheet, &img)) return false;
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > img.width || sy + sh > img.height)
    return fail("the sprite lies outside its sheet");
  int x0 = sw, y0 = sh, x1 = -1, y1 = -1;
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < sw; x++)
      if (img.pixels[size_t(sy + y) * img.width + size_t(sx + x)]) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return fail("the sprite is empty");
  out->w = x1 - x0 + 1;
  out->h = y1 - y0 + 1;
  out->px.assign(size_t(out->w) * out->h * 4, 0);
  for (int y = 0; y < out->h; y++)
    for (int x = 0; x < out->w; x++) {
      uint8_t i = img.pixels[size_t(sy + y0 + y) * img.width + size_t(sx + x0 + x)];
      if (!i) continue;
      uint8_t* p = &out->px[(size_t(y) * out->w + x) * 4];
      p[0] = img.palette[i * 3], p[1] = img.palette[i * 3 + 1], p[2] = img.palette[i * 3 + 2];
      p[3] = 255;
    }
  return true;
}

// The sprite on an n x n square: scaled by the largest whole number that
// fits, or halved (a mean of each 2x2 block) when even once is too big.
Rgba icon(const Rgba& s, int n) {
  Rgba out;
  out.w = out.h = n;
  out.px.assign(size_t(n) * n * 4, 0);
  int k = std::min(n / s.w, n / s.h);
  bool half = k == 0;
  int w = half ? (s.w + 1) / 2 : s.w * k, h = half ? (s.h + 1) / 2 : s.h * k;
  int ox = (n - w) / 2, oy = (n - h) / 2;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* d = &out.px[(size_t(oy + y) * n + size_t(ox + x)) * 4];
      if (!half) {
        const uint8_t* p = &s.px[(size_t(y / k) * s.w + size_t(x / k)) * 4];
        for (int c = 0; c < 4; c++) d[c] = p[c];
        continue;
      }
      // Colours weighted by their cover, so the edge keeps its colour.
      int sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++) {
          int px = 2 * x + dx, py = 2 * y + dy;
          if (px >= s.w || py >= s.h) continue;
          const uint8_t* p = &s.px[(size_t(py) * s.w + size_t(px)) * 4];
          for (int c = 0; c < 3; c++) sum[c] += p[c] * p[3];
          sum[3] += p[3];
        }
      if (!sum[3]) continue;
      for (int c = 0; c < 3; c++) d[c] = uint8_t(sum[c] / sum[3]);
      d[3] = uint8_t(sum[3] / 4);
    }
  return out;
}

bool make_dirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool write_png(const std::string& path, const Rgba& img) {
  png_image out = {};
  out.version = PNG_IMAGE_VERSION;
  out.width = png_uint_32(img.w);
  out.height = png_uint_32(img.h);
  out.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&out, path.c_str(), 0, img.px.data(), 0, nullptr))
    return fail("cannot write " + path);
  return true;
}

bool write_inc(const std::string& path, const Rgba& img) {
  std::ofstream out(path);
  out << "// Made by mkicons from the game's art: " << img.w << "x" << img.h << " RGBA.\n";
  for (size_t i = 0; i < img.px.size(); i++)
    out << int(img.px[i]) << ((i % 16 == 15) ? ",\n" : ",");
  out << "\n";
  if (!out) return fail("cannot write " + path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkicons ASSETS OUT\n");
    return 2;
  }
  std::string assets = argv[1], out = argv[2];
  Rgba sprite;
  if (!load_sprite(assets, &sprite)) return 1;
  for (int n : SIZES) {
    std::string dir = out + "/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps";
    if (!make_dirs(dir)) {
      fail("cannot make " + dir);
      return 1;
    }
    if (!write_png(dir + "/fizzpop.png", icon(sprite, n))) return 1;
  }
  return write_inc(out + "/window_icon.inc", icon(sprite, WINDOW_SIZE)) ? 0 : 1;
}
