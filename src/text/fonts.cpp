// fonts.cpp -- the two built-in fonts, and fonts loaded from ".fnt" glyph
// pairs and VTF text files.
#include "text/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "diag/abort.h"
#include "graphics/shape.h"
#include "platform/dos.h"
#include "text/console.h"
#include "text/pathlist.h"

namespace {

// ------------------------------------------------------- built-in fonts
//
// The glyphs are drawn below as sheets, eight characters a band, '#' for
// ink and '.' for blank, '|' closing each glyph's row.  At compile time the
// sheets become the fonts' art strings ('*' and ' '), which the first
// selection converts in place.
//
// The 6x8 face keeps its sixth column blank and uses the eighth row only
// for the descenders of , ; g j p q y.  The 8x8 face keeps its eighth
// column blank except for the underscore, a full-width line in the seventh
// row, and uses the eighth row only for the descenders of , g j p q y and
// the base of the triangle at 127.

constexpr int GLYPHS = 96;  // codes 32..127
constexpr int BANDS = GLYPHS / 8;

// clang-format off
constexpr char TRS80_SHEET[] =
    // space  !      "      #      $      %      &      '
    "......|..#...|.#.#..|.#.#..|..#...|##....|.##...|..#...|"
    "......|..#...|.#.#..|.#.#..|.####.|##..#.|#..#..|..#...|"
    "......|..#...|.#.#..|#####.|#.#...|...#..|#.#...|.#....|"
    "......|..#...|......|.#.#..|.###..|..#...|.#....|......|"
    "......|..#...|......|#####.|..#.#.|.#....|#.#.#.|......|"
    "......|......|......|.#.#..|####..|#..##.|#..#..|......|"
    "......|..#...|......|.#.#..|..#...|...##.|.##.#.|......|"
    "......|......|......|......|......|......|......|......|"
    // (      )      *      +      ,      -      .      /
    "...#..|.#....|......|......|......|......|......|......|"
    "..#...|..#...|..#...|..#...|......|......|......|....#.|"
    ".#....|...#..|#.#.#.|..#...|......|......|......|...#..|"
    ".#....|...#..|.###..|#####.|......|#####.|......|..#...|"
    ".#....|...#..|#.#.#.|..#...|......|......|......|.#....|"
    "..#...|..#...|..#...|..#...|..##..|......|..##..|#.....|"
    "...#..|.#....|......|......|..##..|......|..##..|......|"
    "......|......|......|......|.#....|......|......|......|"
    // 0      1      2      3      4      5      6      7
    ".###..|..#...|.###..|#####.|...#..|#####.|..##..|#####.|"
    "#...#.|.##...|#...#.|...#..|..##..|#.....|.#....|....#.|"
    "#..##.|..#...|....#.|..#...|.#.#..|####..|#.....|...#..|"
    "#.#.#.|..#...|..##..|...#..|#..#..|....#.|####..|..#...|"
    "##..#.|..#...|.#....|....#.|#####.|....#.|#...#.|.#....|"
    "#...#.|..#...|#.....|#...#.|...#..|#...#.|#...#.|.#....|"
    ".###..|.###..|#####.|.###..|...#..|.###..|.###..|.#....|"
    "......|......|......|......|......|......|......|......|"
    // 8      9      :      ;      <      =      >      ?
    ".###..|.###..|......|......|...#..|......|.#....|.###..|"
    "#...#.|#...#.|......|......|..#...|......|..#...|#...#.|"
    "#...#.|#...#.|..##..|..##..|.#....|#####.|...#..|....#.|"
    ".###..|.####.|..##..|..##..|#.....|......|....#.|...#..|"
    "#...#.|....#.|......|......|.#....|#####.|...#..|..#...|"
    "#...#.|...#..|..##..|..##..|..#...|......|..#...|......|"
    ".###..|.##...|..##..|..##..|...#..|......|.#....|..#...|"
    "......|......|......|.#....|......|......|......|......|"
    // @      A      B      C      D      E      F      G
    ".###..|.###..|####..|.###..|###...|#####.|#####.|.###..|"
    "#...#.|#...#.|#...#.|#...#.|#..#..|#.....|#.....|#...#.|"
    "#.###.|#...#.|#...#.|#.....|#...#.|#.....|#.....|#.....|"
    "#.#.#.|#####.|####..|#.....|#...#.|####..|####..|#.###.|"
    "#.###.|#...#.|#...#.|#.....|#...#.|#.....|#.....|#...#.|"
    "#.....|#...#.|#...#.|#...#.|#..#..|#.....|#.....|#...#.|"
    ".###..|#...#.|####..|.###..|###...|#####.|#.....|.####.|"
    "......|......|......|......|......|......|......|......|"
    // H      I      J      K      L      M      N      O
    "#...#.|.###..|..###.|#...#.|#.....|#...#.|#...#.|.###..|"
    "#...#.|..#...|...#..|#..#..|#.....|##.##.|#...#.|#...#.|"
    "#...#.|..#...|...#..|#.#...|#.....|#.#.#.|##..#.|#...#.|"
    "#####.|..#...|...#..|##....|#.....|#.#.#.|#.#.#.|#...#.|"
    "#...#.|..#...|...#..|#.#...|#.....|#...#.|#..##.|#...#.|"
    "#...#.|..#...|#..#..|#..#..|#.....|#...#.|#...#.|#...#.|"
    "#...#.|.###..|.##...|#...#.|#####.|#...#.|#...#.|.###..|"
    "......|......|......|......|......|......|......|......|"
    // P      Q      R      S      T      U      V      W
    "####..|.###..|####..|.####.|#####.|#...#.|#...#.|#...#.|"
    "#...#.|#...#.|#...#.|#.....|..#...|#...#.|#...#.|#...#.|"
    "#...#.|#...#.|#...#.|#.....|..#...|#...#.|#...#.|#...#.|"
    "####..|#...#.|####..|.###..|..#...|#...#.|#...#.|#.#.#.|"
    "#.....|#.#.#.|#.#...|....#.|..#...|#...#.|#...#.|#.#.#.|"
    "#.....|#..#..|#..#..|....#.|..#...|#...#.|.#.#..|#.#.#.|"
    "#.....|.##.#.|#...#.|####..|..#...|.###..|..#...|.#.#..|"
    "......|......|......|......|......|......|......|......|"
    // X      Y      Z      [      \      ]      ^      _
    "#...#.|#...#.|#####.|.###..|......|.###..|..#...|......|"
    "#...#.|#...#.|....#.|.#....|#.....|...#..|.#.#..|......|"
    ".#.#..|.#.#..|...#..|.#....|.#....|...#..|#...#.|......|"
    "..#...|..#...|..#...|.#....|..#...|...#..|......|......|"
    ".#.#..|..#...|.#....|.#....|...#..|...#..|......|......|"
    "#...#.|..#...|#.....|.#....|....#.|...#..|......|......|"
    "#...#.|..#...|#####.|.###..|......|.###..|......|#####.|"
    "......|......|......|......|......|......|......|......|"
    // `      a      b      c      d      e      f      g
    ".#....|......|#.....|......|....#.|......|..##..|......|"
    "..#...|......|#.....|......|....#.|......|.#..#.|......|"
    "...#..|.###..|#.##..|.###..|.##.#.|.###..|.#....|.####.|"
    "......|....#.|##..#.|#.....|#..##.|#...#.|###...|#...#.|"
    "......|.####.|#...#.|#.....|#...#.|#####.|.#....|#...#.|"
    "......|#...#.|#...#.|#...#.|#...#.|#.....|.#....|.####.|"
    "......|.####.|####..|.###..|.####.|.###..|.#....|....#.|"
    "......|......|......|......|......|......|......|.###..|"
    // h      i      j      k      l      m      n      o
    "#.....|..#...|...#..|#.....|.##...|......|......|......|"
    "#.....|......|......|#.....|..#...|......|......|......|"
    "#.##..|.##...|..##..|#..#..|..#...|##.#..|#.##..|.###..|"
    "##..#.|..#...|...#..|#.#...|..#...|#.#.#.|##..#.|#...#.|"
    "#...#.|..#...|...#..|##....|..#...|#.#.#.|#...#.|#...#.|"
    "#...#.|..#...|...#..|#.#...|..#...|#.#.#.|#...#.|#...#.|"
    "#...#.|.###..|#..#..|#..#..|.###..|#...#.|#...#.|.###..|"
    "......|......|.##...|......|......|......|......|......|"
    // p      q      r      s      t      u      v      w
    "......|......|......|......|.#....|......|......|......|"
    "......|......|......|......|.#....|......|......|......|"
    "####..|.####.|#.##..|.####.|###...|#...#.|#...#.|#...#.|"
    "#...#.|#...#.|##..#.|#.....|.#....|#...#.|#...#.|#...#.|"
    "#...#.|#...#.|#.....|.###..|.#....|#...#.|#...#.|#.#.#.|"
    "####..|.####.|#.....|....#.|.#..#.|#..##.|.#.#..|#.#.#.|"
    "#.....|....#.|#.....|####..|..##..|.##.#.|..#...|.#.#..|"
    "#.....|....#.|......|......|......|......|......|......|"
    // x      y      z      {      |      }      ~      127
    "......|......|......|...##.|..#...|##....|......|..#...|"
    "......|......|......|..#...|..#...|..#...|......|..#...|"
    "#...#.|#...#.|#####.|..#...|..#...|..#...|.#....|.#.#..|"
    ".#.#..|#...#.|...#..|.#....|..#...|...#..|#.#.#.|.#.#..|"
    "..#...|#...#.|..#...|..#...|..#...|..#...|...#..|#...#.|"
    ".#.#..|.####.|.#....|..#...|..#...|..#...|......|#...#.|"
    "#...#.|....#.|#####.|...##.|..#...|##....|......|#####.|"
    "......|.###..|......|......|......|......|......|......|"
    ;

constexpr char VIC20_SHEET[] =
    // space    !        "        #        $        %        &        '
    "........|...##...|.##.##..|.##.##..|...##...|.##...#.|..###...|...##...|"
    "........|...##...|.##.##..|.##.##..|..#####.|.##..##.|.##.##..|...##...|"
    "........|...##...|.##.##..|#######.|.##.....|....##..|..###...|..##....|"
    "........|...##...|........|.##.##..|..####..|...##...|.###....|........|"
    "........|...##...|........|#######.|.....##.|..##....|##.####.|........|"
    "........|........|........|.##.##..|.#####..|.##..##.|##..##..|........|"
    "........|...##...|........|.##.##..|...##...|.#...##.|.###.##.|........|"
    "........|........|........|........|........|........|........|........|"
    // (        )        *        +        ,        -        .        /
    "....##..|..##....|........|........|........|........|........|........|"
    "...##...|...##...|.##..##.|...##...|........|........|........|.....##.|"
    "..##....|....##..|..####..|...##...|........|........|........|....##..|"
    "..##....|....##..|.######.|.######.|........|.######.|........|...##...|"
    "..##....|....##..|..####..|...##...|........|........|........|..##....|"
    "...##...|...##...|.##..##.|...##...|...##...|........|...##...|.##.....|"
    "....##..|..##....|........|........|...##...|........|...##...|........|"
    "........|........|........|........|..##....|........|........|........|"
    // 0        1        2        3        4        5        6        7
    "..####..|...##...|..####..|..####..|....##..|.######.|..####..|.######.|"
    ".##..##.|..###...|.##..##.|.##..##.|...###..|.##.....|.##.....|.....##.|"
    ".##.###.|...##...|.....##.|.....##.|..####..|.#####..|.##.....|....##..|"
    ".######.|...##...|....##..|...###..|.##.##..|.....##.|.#####..|...##...|"
    ".###.##.|...##...|..##....|.....##.|.######.|.....##.|.##..##.|...##...|"
    ".##..##.|...##...|.##.....|.##..##.|....##..|.##..##.|.##..##.|...##...|"
    "..####..|.######.|.######.|..####..|....##..|..####..|..####..|...##...|"
    "........|........|........|........|........|........|........|........|"
    // 8        9        :        ;        <        =        >        ?
    "..####..|..####..|........|........|....##..|........|.##.....|..####..|"
    ".##..##.|.##..##.|...##...|...##...|...##...|........|..##....|.##..##.|"
    ".##..##.|.##..##.|...##...|...##...|..##....|.######.|...##...|.....##.|"
    "..####..|..#####.|........|........|.##.....|........|....##..|....##..|"
    ".##..##.|.....##.|...##...|...##...|..##....|.######.|...##...|...##...|"
    ".##..##.|....##..|...##...|...##...|...##...|........|..##....|........|"
    "..####..|..###...|........|..##....|....##..|........|.##.....|...##...|"
    "........|........|........|........|........|........|........|........|"
    // @        A        B        C        D        E        F        G
    "..####..|...##...|.#####..|..####..|.####...|.######.|.######.|..####..|"
    ".##..##.|..####..|.##..##.|.##..##.|.##.##..|.##.....|.##.....|.##..##.|"
    ".##.###.|.##..##.|.##..##.|.##.....|.##..##.|.##.....|.##.....|.##.....|"
    ".##.#.#.|.##..##.|.#####..|.##.....|.##..##.|.#####..|.#####..|.##.###.|"
    ".##.###.|.######.|.##..##.|.##.....|.##..##.|.##.....|.##.....|.##..##.|"
    ".##.....|.##..##.|.##..##.|.##..##.|.##.##..|.##.....|.##.....|.##..##.|"
    "..####..|.##..##.|.#####..|..####..|.####...|.######.|.##.....|..#####.|"
    "........|........|........|........|........|........|........|........|"
    // H        I        J        K        L        M        N        O
    ".##..##.|..####..|...####.|.##..##.|.##.....|##...##.|.##..##.|..####..|"
    ".##..##.|...##...|.....##.|.##.##..|.##.....|###.###.|.###.##.|.##..##.|"
    ".##..##.|...##...|.....##.|.####...|.##.....|#######.|.######.|.##..##.|"
    ".######.|...##...|.....##.|.###....|.##.....|##.#.##.|.######.|.##..##.|"
    ".##..##.|...##...|.....##.|.####...|.##.....|##...##.|.##.###.|.##..##.|"
    ".##..##.|...##...|.##..##.|.##.##..|.##.....|##...##.|.##..##.|.##..##.|"
    ".##..##.|..####..|..####..|.##..##.|.######.|##...##.|.##..##.|..####..|"
    "........|........|........|........|........|........|........|........|"
    // P        Q        R        S        T        U        V        W
    ".#####..|..####..|.#####..|..####..|.######.|.##..##.|.##..##.|##...##.|"
    ".##..##.|.##..##.|.##..##.|.##..##.|...##...|.##..##.|.##..##.|##...##.|"
    ".##..##.|.##..##.|.##..##.|.##.....|...##...|.##..##.|.##..##.|##...##.|"
    ".#####..|.##..##.|.#####..|..####..|...##...|.##..##.|.##..##.|##.#.##.|"
    ".##.....|.##..##.|.####...|.....##.|...##...|.##..##.|.##..##.|#######.|"
    ".##.....|..####..|.##.##..|.##..##.|...##...|.##..##.|..####..|###.###.|"
    ".##.....|.....##.|.##..##.|..####..|...##...|..####..|...##...|##...##.|"
    "........|........|........|........|........|........|........|........|"
    // X        Y        Z        [        \        ]        ^        _
    ".##..##.|.##..##.|.######.|..####..|........|..####..|...##...|........|"
    ".##..##.|.##..##.|.....##.|..##....|.##.....|....##..|..####..|........|"
    "..####..|.##..##.|....##..|..##....|..##....|....##..|.##..##.|........|"
    "...##...|..####..|...##...|..##....|...##...|....##..|........|........|"
    "..####..|...##...|..##....|..##....|....##..|....##..|........|........|"
    ".##..##.|...##...|.##.....|..##....|.....##.|....##..|........|........|"
    ".##..##.|...##...|.######.|..####..|........|..####..|........|########|"
    "........|........|........|........|........|........|........|........|"
    // `        a        b        c        d        e        f        g
    "..##....|........|.##.....|........|.....##.|........|...###..|........|"
    "...##...|........|.##.....|........|.....##.|........|..##....|........|"
    "........|..####..|.#####..|..####..|..#####.|..####..|.#####..|..#####.|"
    "........|.....##.|.##..##.|.##.....|.##..##.|.##..##.|..##....|.##..##.|"
    "........|..#####.|.##..##.|.##.....|.##..##.|.######.|..##....|.##..##.|"
    "........|.##..##.|.##..##.|.##.....|.##..##.|.##.....|..##....|..#####.|"
    "........|..#####.|.#####..|..####..|..#####.|..####..|..##....|.....##.|"
    "........|........|........|........|........|........|........|.#####..|"
    // h        i        j        k        l        m        n        o
    ".##.....|...##...|....##..|.##.....|..###...|........|........|........|"
    ".##.....|........|........|.##.....|...##...|........|........|........|"
    ".#####..|..###...|...###..|.##..##.|...##...|###.##..|.#####..|..####..|"
    ".##..##.|...##...|....##..|.##.##..|...##...|#######.|.##..##.|.##..##.|"
    ".##..##.|...##...|....##..|.####...|...##...|##.#.##.|.##..##.|.##..##.|"
    ".##..##.|...##...|....##..|.##.##..|...##...|##.#.##.|.##..##.|.##..##.|"
    ".##..##.|..####..|....##..|.##..##.|..####..|##.#.##.|.##..##.|..####..|"
    "........|........|.####...|........|........|........|........|........|"
    // p        q        r        s        t        u        v        w
    "........|........|........|........|..##....|........|........|........|"
    "........|........|........|........|..##....|........|........|........|"
    ".#####..|..#####.|.#####..|..#####.|.#####..|.##..##.|.##..##.|##...##.|"
    ".##..##.|.##..##.|.##..##.|.##.....|..##....|.##..##.|.##..##.|##.#.##.|"
    ".##..##.|.##..##.|.##.....|..####..|..##....|.##..##.|.##..##.|##.#.##.|"
    ".#####..|..#####.|.##.....|.....##.|..##....|.##..##.|..####..|#######.|"
    ".##.....|.....##.|.##.....|.#####..|...###..|..#####.|...##...|.##.##..|"
    ".##.....|.....##.|........|........|........|........|........|........|"
    // x        y        z        {        |        }        ~        127
    "........|........|........|....###.|...##...|###.....|........|...#....|"
    "........|........|........|...##...|...##...|..##....|........|...#....|"
    ".##..##.|.##..##.|.######.|...##...|...##...|..##....|.###..#.|..#.#...|"
    "..####..|.##..##.|....##..|.###....|...##...|...###..|##.####.|..#.#...|"
    "...##...|.##..##.|...##...|...##...|...##...|..##....|#...##..|.#...#..|"
    "..####..|..#####.|..##....|...##...|...##...|..##....|........|.#...#..|"
    ".##..##.|.....##.|.######.|....###.|...##...|###.....|........|#.....#.|"
    "........|.#####..|........|........|........|........|........|#######.|"
    ;
// clang-format on

template <int W, int H, size_t N>
constexpr bool sheet_ok(const char (&sheet)[N]) {
  if (N - 1 != size_t(BANDS * H * 8 * (W + 1))) return false;
  for (size_t i = 0; i + 1 < N; i++) {
    bool end_of_row = i % (W + 1) == size_t(W);
    char c = sheet[i];
    if (end_of_row ? c != '|' : c != '#' && c != '.') return false;
  }
  return true;
}

template <int W, int H>
constexpr bool ink(const char* sheet, int code, int row, int col) {
  int i = code - 32, band = i / 8, g = i % 8;
  return sheet[((band * H + row) * 8 + g) * (W + 1) + col] == '#';
}

constexpr bool listed(const char* list, int code) {
  for (; *list; list++)
    if (*list == char(code)) return true;
  return false;
}

// No glyph but those listed has ink in column col.
template <int W, int H>
constexpr bool column_blank(const char* sheet, int col, const char* except) {
  for (int code = 32; code < 32 + GLYPHS; code++)
    for (int row = 0; row < H; row++)
      if (!listed(except, code) && ink<W, H>(sheet, code, row, col)) return false;
  return true;
}

// No glyph but those listed has ink in row row.
template <int W, int H>
constexpr bool row_blank(const char* sheet, int row, const char* except) {
  for (int code = 32; code < 32 + GLYPHS; code++)
    for (int col = 0; col < W; col++)
      if (!listed(except, code) && ink<W, H>(sheet, code, row, col)) return false;
  return true;
}

// The underscore's ink lies in the seventh row only; full lets it span
// the whole cell.
template <int W, int H>
constexpr bool underscore_ok(const char* sheet, bool full) {
  for (int row = 0; row < H; row++) {
    for (int col = 0; col < W; col++) {
      bool want = row == 6 && (full || col < W - 1);
      if (ink<W, H>(sheet, '_', row, col) != want) return false;
    }
  }
  return true;
}

static_assert(sheet_ok<6, 8>(TRS80_SHEET));
static_assert(column_blank<6, 8>(TRS80_SHEET, 5, ""));
static_assert(row_blank<6, 8>(TRS80_SHEET, 7, ",;gjpqy"));
static_assert(underscore_ok<6, 8>(TRS80_SHEET, false));
static_assert(sheet_ok<8, 8>(VIC20_SHEET));
static_assert(column_blank<8, 8>(VIC20_SHEET, 7, "_"));
static_assert(row_blank<8, 8>(VIC20_SHEET, 7, ",gjpqy\x7f"));
static_assert(underscore_ok<8, 8>(VIC20_SHEET, true));

// The strings of a built-in font, in one writable block.
template <int W, int H>
struct ArtText {
  char mark[2];
  char width[4], height[4], first[4], count[4], flags[4];
  char name[24];
  char none[1];
  char glyph[GLYPHS][W * H + 1];
};

constexpr void copy(char* dst, const char* src) {
  while ((*dst++ = *src++) != '\0') {
  }
}

template <int W, int H>
constexpr ArtText<W, H> art_text(const char* sheet, const char* width, const char* height,
                                 const char* name) {
  ArtText<W, H> t{};
  copy(t.mark, ".");
  copy(t.width, width);
  copy(t.height, height);
  copy(t.first, "32");
  copy(t.count, "96");
  copy(t.flags, "");
  copy(t.name, name);
  for (int i = 0; i < GLYPHS; i++)
    for (int row = 0; row < H; row++)
      for (int col = 0; col < W; col++)
        t.glyph[i][row * W + col] = ink<W, H>(sheet, 32 + i, row, col) ? '*' : ' ';
  return t;
}

constinit ArtText<6, 8> trs80_text = art_text<6, 8>(TRS80_SHEET, "6", "8", "TRS-80 Model 100");
constinit ArtText<8, 8> vic20_text = art_text<8, 8>(VIC20_SHEET, "8", "8", "Vic-20");

}  // namespace

#define ART_BAND(t, n)                                                                        \
  t.glyph[n], t.glyph[n + 1], t.glyph[n + 2], t.glyph[n + 3], t.glyph[n + 4], t.glyph[n + 5], \
      t.glyph[n + 6], t.glyph[n + 7]
#define ART_FONT(t)                                                                        \
  t.mark, t.width, t.height, t.first, t.count, t.flags, t.name, t.none, t.none, t.none,    \
      ART_BAND(t, 0), ART_BAND(t, 8), ART_BAND(t, 16), ART_BAND(t, 24), ART_BAND(t, 32),   \
      ART_BAND(t, 40), ART_BAND(t, 48), ART_BAND(t, 56), ART_BAND(t, 64), ART_BAND(t, 72), \
      ART_BAND(t, 80), ART_BAND(t, 88)

char* font_trs80[10 + GLYPHS] = {ART_FONT(trs80_text)};
char* font_vic20[10 + GLYPHS] = {ART_FONT(vic20_text)};

#undef ART_FONT
#undef ART_BAND

namespace {

// Every selection puts the colours and the fill mode back to their defaults.
void select_font(int16_t cell_w, int16_t cell_h, int16_t first, int16_t count, int16_t upper) {
  vgaprn.cell_w = cell_w;
  vgaprn.cell_h = cell_h;
  vgaprn.first_code = first;
  vgaprn.glyph_count = count;
  vgaprn.upper = upper;
  vgaprn.fg = 15;
  vgaprn.bg = 0;
  vgaprn.shade = 8;
  vgaprn.rand_lo = 7;
  vgaprn.rand_hi = 8;
  vgaprn.opaque = 0;
}

int16_t decimal(const char* s) { return int16_t(std::strtol(s, nullptr, 10)); }

}  // namespace

void vgaprn_artfont(ArtFont font) {
  if (!font) return;
  vgaprn.font_kind = 1;
  vgaprn.artfont = font;
  vgaprn.fontp = nullptr;
  if (vgaprn.scale_x == 0) vgaprn.scale_x = vgaprn.scale_y = 1;
  select_font(decimal(font[1]), decimal(font[2]), decimal(font[3]), decimal(font[4]),
              std::strchr(font[5], 'U') != nullptr);
  if (font[0][0] == 'I') return;
  font[0][0] = 'I';
  for (int16_t i = 0; i < vgaprn.glyph_count; i++) {
    char* art = font[10 + i];
    // Measured first: the zeros written below must not end the string.
    size_t n = std::strlen(art);
    for (size_t k = 0; k < n; k++) {
      if (art[k] == ' ')
        art[k] = char(ART_BLANK);
      else if (art[k] == '*')
        art[k] = char(ART_INK);
      else if (art[k] == '.')
        art[k] = char(ART_SHADE);
    }
  }
}

void vgaprn_fonts_init() {
  vgaprn_artfont(font_trs80);
  vgaprn_artfont(font_vic20);
}

// ---------------------------------------------------------- loaded fonts

namespace {

constexpr size_t NAME_BUF = 260;

// A glyph is a shape block, which must stay below 64 KB.
bool fits_a_shape(int16_t w, int16_t h) { return w >= 0 && h >= 0 && int32_t(w) * h + 4 <= 0xFFFF; }

// A zero-filled glyph, or null when there is no memory for it.
vgashap* new_glyph(int16_t w, int16_t h) {
  auto* g = static_cast<vgashap*>(farcalloc(1, uint32_t(w) * uint32_t(h) + 4));
  if (g) {
    g->width = w;
    g->height = h;
  }
  return g;
}

// Reads the glyph at offset of the ".gso" file: width, height (16-bit
// little-endian), pixels.  A record cut short by the file's end reads as
// 0; one with no header or an impossible size gives no glyph.
vgashap* read_gso_glyph(FILE* gso, int32_t offset) {
  uint8_t head[4];
  if (offset < 0 || std::fseek(gso, offset, SEEK_SET) != 0) return nullptr;
  if (std::fread(head, 1, 4, gso) != 4) return nullptr;
  int16_t w = int16_t(head[0] | head[1] << 8), h = int16_t(head[2] | head[3] << 8);
  if (!fits_a_shape(w, h)) return nullptr;
  vgashap* g = new_glyph(w, h);
  if (!g) ab_exit(AB_NOMEM);  // this step leaves no clue of its own
  std::fread(g->pixels, 1, size_t(w) * size_t(h), gso);
  return g;
}

void put_glyph(ShapeFont* font, int32_t slot, vgashap* g) {
  farfree(font->shapes[slot]);
  font->shapes[slot] = g;
}

}  // namespace

void vgaprn_font_load(ShapeFont* font, const char* name) {
  if (!font || font->loaded || !name) return;
  const char* dir = dos_getenv("VTXFONTS");
  if (!dir) dir = ".";
  char base[NAME_BUF], path[NAME_BUF + 4];
  std::snprintf(base, sizeof base, "%s\\%s", dir, name);
  font->width = 8;
  font->height = 10;
  font->count = 96;
  font->first = 32;
  font->upper = 0;

  std::snprintf(path, sizeof path, "%s.fnt", base);
  FILE* fnt = path_fopen(path, "rt");
  if (!fnt) ab_fail(AB_NOFILE, path);
  char line[99];  // 98 characters and the terminator
  while (std::fgets(line, sizeof line, fnt)) {
    int16_t value = decimal(line + 1);
    switch (line[0]) {
      case 'F':
      case 'f':
        font->first = value;
        break;
      case 'H':
      case 'h':
        font->height = value;
        break;
      case 'N':
      case 'n':
        font->count = value;
        break;
      case 'W':
      case 'w':
        font->width = value;
        break;
      default:
        break;
    }
  }
  std::fclose(fnt);

  font->loaded = 1;
  // At least one slot, so that a count of 0 is not mistaken for no memory.
  uint32_t slots = font->count > 0 ? uint32_t(font->count) : 1;
  font->shapes = static_cast<vgashap**>(farcalloc(slots, sizeof(vgashap*)));
  if (!font->shapes) ab_nomem("vgaprn_font_load: can't alloc fontp->shapes");

  std::snprintf(path, sizeof path, "%s.gsk", base);
  FILE* gsk = path_fopen(path, "rt");
  if (!gsk) ab_fail(AB_NOFILE, path);
  std::snprintf(path, sizeof path, "%s.gso", base);
  FILE* gso = path_fopen(path, "rb");
  if (!gso) {
    std::fclose(gsk);
    ab_fail(AB_NOFILE, path);
  }
  while (std::fgets(line, sizeof line, gsk)) {
    size_t n = std::strlen(line);
    // The list ends at an empty line; a last line without its line break
    // does not count.
    if (line[0] == '\n') break;
    if (n == 0) continue;  // a line that starts with a zero byte
    if (line[n - 1] != '\n' && std::feof(gsk)) break;
    const char* code = std::strchr(line, '_');
    const char* offset = std::strchr(line, ':');
    if (!code || !offset) continue;
    // A code outside the table has no slot; the line is passed over.
    int32_t slot = int32_t(decimal(code + 1)) - font->first;
    if (slot < 0 || slot >= font->count) continue;
    vgashap* g = read_gso_glyph(gso, int32_t(std::strtol(offset + 1, nullptr, 10)));
    if (g) put_glyph(font, slot, g);
  }
  std::fclose(gsk);
  std::fclose(gso);
}

namespace {

// VTF files are read a character at a time: a record begins at the start
// of a line, and a glyph's pixels may run on over the following lines.

bool is_pixel_filler(int c) {
  return c == '\n' || c == '\\' || c == '\'' || c == '"' || c == '\t' || c == ' ';
}

void skip_line(FILE* fp) {
  int c;
  do c = std::getc(fp);
  while (c != '\n' && c != EOF);
}

// Reads one field into buf (cut to fit) up to a comma or the end of the
// line, and returns what ended it: ',', '\n' or EOF.  A field after the
// end of its line is empty.
int read_field(FILE* fp, char* buf, size_t cap, bool line_ended) {
  size_t n = 0;
  int c = '\n';
  if (!line_ended) {
    while ((c = std::getc(fp)) != ',' && c != '\n' && c != EOF) {
      if (n + 1 < cap) buf[n++] = char(c);
    }
  }
  buf[n] = '\0';
  return c;
}

int16_t field_number(FILE* fp, int* end) {
  char buf[32];
  *end = read_field(fp, buf, sizeof buf, *end == '\n' || *end == EOF);
  return decimal(buf);
}

// "P" and "U" take the rest of their line, commas included.
int16_t rest_number(FILE* fp) {
  char buf[32];
  size_t n = 0;
  int c;
  while ((c = std::getc(fp)) != '\n' && c != EOF) {
    if (n + 1 < sizeof buf) buf[n++] = char(c);
  }
  buf[n] = '\0';
  return decimal(buf);
}

// Fills a glyph's pixels: "0".."9" (and on to "?") give 0..15; anything
// past the colour map reads as 0, and pixels missing at the file's end
// stay 0.
void read_pixels(FILE* fp, vgashap* g) {
  int32_t total = int32_t(g->width) * g->height;
  int c = 0;
  for (int32_t k = 0; k < total; k++) {
    do c = std::getc(fp);
    while (is_pixel_filler(c));
    if (c == EOF) return;
    int v = c - '0';
    g->pixels[k] = uint8_t(v >= 0 && v <= 15 ? v : 0);
  }
  skip_line(fp);
}

// The rest of a "C" record after its code: width, height, pixels.  A glyph
// that cannot be stored (a code outside 0..255, an impossible size) is
// skipped, and its pixel lines pass as lines of no known record.
void vtf_glyph(FILE* fp, int16_t code, int end, vgashap** shapes) {
  int16_t w = field_number(fp, &end);
  int16_t h = field_number(fp, &end);
  if (code < 0 || code > 255 || !fits_a_shape(w, h)) {
    if (end == ',') skip_line(fp);
    return;
  }
  vgashap* g = new_glyph(w, h);
  if (!g) ab_nomem("loadvtf");
  if (int32_t(w) * h > 0)
    read_pixels(fp, g);
  else if (end == ',')
    skip_line(fp);
  farfree(shapes[code]);
  shapes[code] = g;
}

// One pass over the file.  Without a glyph table it only counts the "C"
// records; with one it also reads their glyphs.
int vtf_pass(FILE* fp, ShapeFont* font, vgashap** shapes) {
  int records = 0;
  for (int c; (c = std::getc(fp)) != EOF;) {
    int end = ',';
    switch (c) {
      case '\n':  // an empty line
        break;
      case 'C': {
        records++;
        int16_t code = field_number(fp, &end);
        if (shapes)
          vtf_glyph(fp, code, end, shapes);
        else if (end == ',')
          skip_line(fp);
        break;
      }
      case 'S':
        font->width = field_number(fp, &end);
        font->height = field_number(fp, &end);
        if (end == ',') skip_line(fp);
        break;
      case 'P':
        vgaprn.proportional = uint8_t(rest_number(fp));
        break;
      case 'U':
        font->upper = rest_number(fp);
        break;
      default:
        skip_line(fp);
        break;
    }
  }
  return records;
}

FILE* open_vtf(const char* name) {
  char path[NAME_BUF];
  std::snprintf(path, sizeof path, "%s.vtf", name);
  FILE* fp = path_fopen(path, "rt");
  if (fp) return fp;
  const char* list = dos_getenv("VTXFONTS");
  pathlist_start(list ? list : ".");
  while (const char* dir = pathlist_next()) {
    std::snprintf(path, sizeof path, "%s/%s.vtf", dir, name);
    path_fix(path);
    if ((fp = path_fopen(path, "rt")) != nullptr) return fp;
  }
  return nullptr;
}

}  // namespace

void loadvtf(ShapeFont* font, const char* name) {
  if (!font || !name) return;
  if (font->loaded) vgaprn_font_free(font);
  FILE* fp = open_vtf(name);
  if (!fp) ab_fail(AB_NOFILE, name);
  font->width = 8;
  font->height = 10;
  font->count = 256;
  font->first = 0;
  font->upper = 0;
  if (vtf_pass(fp, font, nullptr) == 0) {
    std::fclose(fp);
    ab_fail(AB_GENERIC, "loadvtf: no 'C' records");
  }
  font->shapes = static_cast<vgashap**>(farcalloc(256, sizeof(vgashap*)));
  if (!font->shapes) {
    std::fclose(fp);
    ab_nomem("fontp->shapes");
  }
  std::rewind(fp);
  vtf_pass(fp, font, font->shapes);
  font->loaded = 1;
  std::fclose(fp);
}

void vgaprn_font_free(ShapeFont* font) {
  if (!font || !font->loaded) return;
  if (font->shapes) {
    for (int16_t i = 0; i < font->count; i++) farfree(font->shapes[i]);
    farfree(font->shapes);
    font->shapes = nullptr;
  }
  font->loaded = 0;
}

void vgaprn_fontsel(ShapeFont* font, const char* name) {
  if (!font) return;
  if (!font->loaded) vgaprn_font_load(font, name);
  vgaprn.font_kind = 2;
  vgaprn.fontp = font;
  vgaprn.artfont = nullptr;
  select_font(font->width, font->height, font->first, font->count, font->upper);
}
