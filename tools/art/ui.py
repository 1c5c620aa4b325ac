# SPDX-License-Identifier: GPL-3.0-or-later
"""Pointers, score digits, wave marks and the title-screen buttons."""

from canvas import Canvas, poly_mask, ramp_at
from font import draw_text, text_width
from palette import c, BLACK, WHITE

_ARROW = [
    "X.........",
    "XX........",
    "XWX.......",
    "XWWX......",
    "XWWWX.....",
    "XWWWWX....",
    "XWWWWWX...",
    "XWWWWWWX..",
    "XWWWWWWWX.",
    "XWWWWWWWWX",
    "XWWWWWXXXX",
    "XWWXWWX...",
    "XWX.XWWX..",
    "XX..XWWX..",
    "X....XWWX.",
    ".....XWWX.",
    "......XX..",
]


def pointer(fill_hi, fill_lo):
    """An arrow whose tip is the top-left pixel, where the game puts the hotspot."""
    cv = Canvas(len(_ARROW[0]), len(_ARROW))
    for y, row in enumerate(_ARROW):
        for x, ch in enumerate(row):
            if ch == "X":
                cv.set(x, y, BLACK)
            elif ch == "W":
                # lit along the left edge, a shade darker towards the right
                cv.set(x, y, fill_hi if x <= 2 or x + y < 10 else fill_lo)
    return cv


_DIGITS = {
    0: [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    1: ["..##..", ".###..", "..##..", "..##..", "..##..", "..##..", ".####."],
    2: [".####.", "##..##", "....##", "..###.", ".##...", "##....", "######"],
    3: [".####.", "##..##", "....##", "..###.", "....##", "##..##", ".####."],
    4: ["...##.", "..###.", ".#.##.", "##.##.", "######", "...##.", "...##."],
    5: ["######", "##....", "#####.", "....##", "....##", "##..##", ".####."],
    6: [".####.", "##....", "#####.", "##..##", "##..##", "##..##", ".####."],
    7: ["######", "....##", "...##.", "..##..", ".##...", ".##...", ".##..."],
    8: [".####.", "##..##", "##..##", ".####.", "##..##", "##..##", ".####."],
    9: [".####.", "##..##", "##..##", ".#####", "....##", "...##.", ".###.."],
}


def digit(d):
    """A score digit: 7 rows of gold over a one-pixel shadow, 8 rows in all,
    so that centred on line 6 it stays within lines 2..9 of the status strip."""
    cv = Canvas(7, 8)
    rows = _DIGITS[d]
    shade = [c("gold", s) for s in (14, 13, 12, 11, 10, 9, 8)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                cv.set(x + 1, y + 1, c("gold", 1))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "#":
                cv.set(x, y, shade[y])
    return cv


def _from_rows(rows, colour):
    cv = Canvas(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            v = colour(ch, x, y)
            if v:
                cv.set(x, y, v)
    return cv


def wave_mark(kind):
    """Tally of finished waves: a copper star for one, silver for five, a
    gold star for ten. At most 8 rows, so they stay inside the status strip."""
    if kind == 1:
        rows = [".....",
                "..#..",
                ".###.",
                "#####",
                ".###.",
                ".#.#.",
                "....."]
        ramp, hi, lo = "rust", 14, 9
    elif kind == 5:
        rows = ["....#....",
                "...###...",
                "...###...",
                "#########",
                ".#######.",
                "..#####..",
                "..##.##..",
                ".##...##."]
        ramp, hi, lo = "steel", 15, 9
    else:
        rows = [".....#.....",
                "....###....",
                "....###....",
                "###########",
                ".#########.",
                "..#######..",
                "..###.###..",
                ".##.....##."]
        ramp, hi, lo = "gold", 14, 8
    h = len(rows)
    w = len(rows[0])

    def colour(ch, x, y):
        if ch != "#":
            return 0
        # light from the top left
        t = (x / w + y / h) / 2
        return c(ramp, int(round(hi - (hi - lo) * t)))
    return _from_rows(rows, colour)


BUTTON_RAMPS = ["green", "blue", "violet", "teal", "red"]
BUTTON_LABELS = ["PLAY", "GAME MODE", "HALL OF FAME", "HELP", "EXIT"]


def button(i):
    """A 90x22 bevelled plate with its label."""
    w, h = 90, 22
    ramp = BUTTON_RAMPS[i]
    cv = Canvas(w, h)
    r = 3
    body = poly_mask(w, h, [(r, 0), (w - 1 - r, 0), (w - 1, r), (w - 1, h - 1 - r),
                            (w - 1 - r, h - 1), (r, h - 1), (0, h - 1 - r), (0, r)])
    inner = body.erode()
    steps = {"green": (4, 11), "blue": (4, 11), "violet": (3, 10),
             "teal": (4, 11), "red": (4, 10)}[ramp]
    lo, hi = steps

    def grad(x, y):
        # bright at the top, with a glossy band across the upper half
        f = 1.0 - y / (h - 1)
        if 3 <= y <= 9:
            f = min(1.0, f + 0.15)
        return ramp_at(ramp, lo, hi, f, x, y)
    cv.fill(body, BLACK)
    cv.fill(inner, grad)
    # bevel: light top and left, dark bottom and right
    for x, y in inner.points():
        if (x, y - 1) not in inner or (x - 1, y) not in inner:
            cv.set(x, y, c(ramp, min(hi + 3, 15)))
        elif (x, y + 1) not in inner or (x + 1, y) not in inner:
            cv.set(x, y, c(ramp, max(lo - 2, 0)))
    label = BUTTON_LABELS[i]
    bold = text_width(label, True) <= w - 8
    tw = text_width(label, bold)
    tx = (w - tw) // 2
    ty = (h - 7) // 2
    draw_text(cv, tx, ty, label, WHITE, bold=bold, shadow=c(ramp, 1))
    return cv
