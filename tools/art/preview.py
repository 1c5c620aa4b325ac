#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Mock-ups for looking at the art: the play screen and the title screen
with sprites placed the way the game places them, shown at 3x with the
screen's 1.2 pixel aspect, and every sprite sheet enlarged.

    python3 tools/art/preview.py OUTDIR
"""

import os
import sys

sys.dont_write_bytecode = True   # keep the tree clean of caches

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from PIL import Image   # noqa: E402

import make_art          # noqa: E402
import pictures          # noqa: E402
from font import draw_text   # noqa: E402
from palette import master6, to_png_bytes   # noqa: E402


def shapes():
    out = {}
    for _sheet, _w, cells in make_art.sprite_sheets():
        for n, _name, cv in cells:
            out[n] = cv
    return out


def put(screen, cv, x, y, hot=None):
    hx, hy = hot if hot else (cv.w >> 1, cv.h >> 1)
    screen.blit(cv, x - hx, y - hy)


def show(cv, pal, path, sx=3, sy=3.6):
    img = cv.image(pal)
    img = img.resize((int(cv.w * sx), int(cv.h * sy)), Image.NEAREST)
    img.save(path)


def play_mockup(sh, pal, out, wave=17, score="  4850", splash=223):
    scr = pictures.playfield()
    for i, ch in enumerate(score):
        if ch != " ":
            put(scr, sh[20 + int(ch)], 112 + 16 * i, 6)
    n, x = wave - 1, 10
    while n > 0:
        if n >= 10:
            put(scr, sh[52], x, 5); x += 12; n -= 10
        elif n >= 5:
            put(scr, sh[51], x, 5); x += 10; n -= 5
        else:
            put(scr, sh[50], x, 5); x += 7; n -= 1
    put(scr, sh[500 + (wave & 2) // 2], 150, 43)
    put(scr, sh[520], 60, 43)
    put(scr, sh[540], 250, 43)
    for i, (bx, by) in enumerate(((150, 61), (110, 90), (200, 118), (90, 150), (230, 170))):
        put(scr, sh[300 + (i * 3) % 16], bx, by)
    put(scr, sh[305], 280, 199)
    put(scr, sh[600], 280, 199)
    put(scr, sh[309], 290, 150)
    put(scr, sh[600], 290, 150)
    draw_text(scr, 159 - 4 * 17, 97, "Try and catch THIS", 14)
    for i, y in enumerate((139, 159, 179)):
        put(scr, sh[200 + i * 3], 160, y)
        if i == 1:
            put(scr, sh[splash], 160, y)
    put(scr, sh[240], 40, 159)
    show(scr, pal, os.path.join(out, "play.png"))


def title_mockup(sh, pal, out, bomb=None):
    scr = pictures.title()
    for i in range(5):
        put(scr, sh[100 + i], 74 + 41 * i, 90 + 24 * i)
    draw_text(scr, 16, 184, "LAST GAME:", 15)
    draw_text(scr, 16 + 11 * 8, 184, "4850", 14)
    draw_text(scr, 169, 111, "[CLASSIC MODE]", 15)
    put(scr, sh[11], 73, 89, hot=(0, 0))
    if bomb is not None:
        s = sh[150 + bomb]
        step = 188
        w, h = (s.w * step * 5) >> 8, (s.h * step * 4) >> 8
        xs, ys = (s.w * 256) // w, (s.h * 256) // h
        left, top = max(200 - w // 2, 0), max(60 - h // 2, 0)
        for r in range(h):
            for cc in range(w):
                v = s.get((cc * xs) >> 8, (r * ys) >> 8)
                if v:
                    scr.set(left + cc, top + r, v)
    show(scr, pal, os.path.join(out, "title%s.png" % ("" if bomb is None else bomb)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/fizzpop-art"
    os.makedirs(out, exist_ok=True)
    pal = to_png_bytes(master6())
    sh = shapes()
    play_mockup(sh, pal, out)
    title_mockup(sh, pal, out)
    title_mockup(sh, pal, out, bomb=1)
    show(pictures.logo(), pal, os.path.join(out, "logo.png"))
    for sheet, width, cells in make_art.sprite_sheets():
        cv, _ = make_art.pack(width, cells)
        # a mid-grey backdrop so black outlines show
        for i, v in enumerate(cv.px):
            if v == 0:
                cv.px[i] = 40
        show(cv, pal, os.path.join(out, "sheet_" + sheet), 4, 4)


if __name__ == "__main__":
    main()
