#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws every picture and sprite of the game and writes the source files:

    assets/pictures/zemo.png, fptitle.png, fpplay.png   (320x200, indexed)
    assets/art/*.png                                    (sprite sheets)
    assets/art/fp.manifest                              (shape rectangles)

Run from anywhere:  python3 tools/art/make_art.py
The output is the same on every run, so the committed files can be checked
against a fresh run.  Needs Python 3 and PIL (Debian: python3-pil).
"""

import os
import sys

sys.dont_write_bytecode = True   # keep the tree clean of caches

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bombs      # noqa: E402
import bomber     # noqa: E402
import buckets    # noqa: E402
import pictures   # noqa: E402
import ui         # noqa: E402
from palette import master6, to_png_bytes, layout, c, WHITE   # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


def sprite_sheets():
    """[(sheet file, width, [(number, name, canvas), ...]), ...]"""
    ui_cells = [(10, "pointer_dialog", ui.pointer(c("gold", 14), c("gold", 11))),
                (11, "pointer_title", ui.pointer(WHITE, c("grey", 12)))]
    ui_cells += [(20 + d, f"digit_{d}", ui.digit(d)) for d in range(10)]
    ui_cells += [(50, "wave_mark_1", ui.wave_mark(1)),
                 (51, "wave_mark_5", ui.wave_mark(5)),
                 (52, "wave_mark_10", ui.wave_mark(10))]
    names = ["play", "game_mode", "hall_of_fame", "help", "exit"]
    ui_cells += [(100 + i, f"button_{names[i]}", ui.button(i)) for i in range(5)]

    bomb_cells = [(300 + f, f"bomb_{f}", bombs.game_bomb(f)) for f in range(16)]
    bomb_cells.append((600, "explosion", bombs.explosion()))
    bomb_cells += [(150 + k, f"title_bomb_{k}", bombs.title_bomb(k)) for k in range(3)]

    bucket_frames = [buckets.bucket(f) for f in range(8)]
    # shape 220 + (n AND 7) shows in the n-th frame after a catch, so 221 is
    # the first step of the splash and 220 the last
    splash_steps = [buckets.splash(k) for k in range(8)]
    bucket_cells = [(200 + f, f"bucket_{f}", bucket_frames[f]) for f in range(8)]
    bucket_cells += [(220 + ((k + 1) & 7), f"splash_{(k + 1) & 7}", splash_steps[k])
                     for k in range(8)]
    bucket_cells.sort(key=lambda cell: cell[0])
    bucket_cells.append((240, "bucket_eraser", buckets.eraser(bucket_frames + splash_steps)))

    bomber_cells = []
    for base, pose in ((500, "walk"), (520, "drop"), (540, "gloat")):
        for outfit in (0, 1):
            name = f"bomber_{pose}" + ("_b" if outfit else "")
            bomber_cells.append((base + outfit, name, bomber.bomber(pose, outfit)))

    return [("ui.png", 192, ui_cells),
            ("bombs.png", 224, bomb_cells),
            ("buckets.png", 448, bucket_cells),
            ("bomber.png", 264, bomber_cells)]


def pack(width, cells):
    """Shelf-pack the cells; returns the sheet canvas and the rectangles."""
    from canvas import Canvas
    x = y = row_h = 0
    places = []
    for number, name, cv in cells:
        if x + cv.w > width:
            x, y, row_h = 0, y + row_h, 0
        places.append((number, name, x, y, cv))
        x += cv.w
        row_h = max(row_h, cv.h)
    sheet = Canvas(width, y + row_h)
    for _n, _name, px, py, cv in places:
        sheet.blit(cv, px, py)
    return sheet, [(n, name, px, py, cv.w, cv.h) for n, name, px, py, cv in places]


def save(cv, path, pal):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    cv.image(pal).save(path, optimize=False)


def _placed(cv, x, y):
    """Screen rectangle of a shape's drawn pixels with its hotspot at (x, y),
    after the loader has trimmed its transparent margins."""
    box = cv.mask().bbox()
    if box is None:
        return None
    x0, y0, x1, y1 = box
    hx, hy = cv.w >> 1, cv.h >> 1
    return x - hx + x0, y - hy + y0, x - hx + x1, y - hy + y1


def check(sheets):
    """The rules the game's code puts on its art; a failure stops the run."""
    shapes = {n: cv for _s, _w, cells in sheets for n, _name, cv in cells}
    problems = []
    wanted = ([10, 11] + list(range(20, 30)) + [50, 51, 52] + list(range(100, 105))
              + [150, 151, 152] + list(range(200, 208)) + list(range(220, 228)) + [240]
              + list(range(300, 316)) + [500, 501, 520, 521, 540, 541, 600])
    for n in wanted:
        if n not in shapes or shapes[n].mask().bbox() is None:
            problems.append(f"shape {n} missing or empty")
    for n, cv in shapes.items():
        if cv.w * cv.h + 8 >= 65536:
            problems.append(f"shape {n} too large for one block")
    # the status strip is restored on lines 0..9 only
    for n, y in [(20 + d, 6) for d in range(10)] + [(50, 5), (51, 5), (52, 5)]:
        _x0, y0, _x1, y1 = _placed(shapes[n], 100, y)
        if y0 < 0 or y1 > 9:
            problems.append(f"shape {n} leaves the status strip: lines {y0}..{y1}")
    # wave marks must not run into the next one
    for n, step in ((50, 7), (51, 10), (52, 12)):
        x0, _y0, x1, _y1 = _placed(shapes[n], 0, 5)
        if x1 - x0 + 1 > step - 1:
            problems.append(f"wave mark {n} wider than its spacing {step}")
    # pointers: after trimming, the tip must be the top-left pixel
    for n in (10, 11):
        cv = shapes[n]
        x0, y0, _x1, _y1 = cv.mask().bbox()
        if cv.get(x0, y0) == 0:
            problems.append(f"pointer {n} has no pixel at its top-left corner")
    for n in range(100, 105):
        if (shapes[n].w, shapes[n].h) != (90, 22):
            problems.append(f"button {n} is not 90x22")
    # a bucket of about 44 pixels, at most 20 rows, under a solid eraser
    eraser = shapes[240]
    for n in range(200, 208):
        x0, y0, x1, y1 = _placed(shapes[n], 0, 0)
        if y1 - y0 + 1 > 20 or not 42 <= x1 - x0 + 1 <= 48:
            problems.append(f"bucket {n} is {x1 - x0 + 1}x{y1 - y0 + 1}")
    ex0, ey0, ex1, ey1 = _placed(eraser, 0, 0)
    if len(set(eraser.px) - {0}) != 1 or eraser.mask().points() and \
            len(eraser.mask().points()) != (ex1 - ex0 + 1) * (ey1 - ey0 + 1):
        problems.append("bucket eraser is not one solid block")
    for n in list(range(200, 208)) + list(range(220, 228)):
        x0, y0, x1, y1 = _placed(shapes[n], 0, 0)
        if x0 < ex0 or y0 < ey0 or x1 > ex1 or y1 > ey1:
            problems.append(f"bucket eraser does not cover shape {n}")
    # the top bucket's eraser must stay clear of the taunt text (lines 96..103)
    if 139 + ey0 <= 103:
        problems.append("bucket eraser reaches the taunt line")
    # the explosion hides the bomb under it, whatever the frame; sparks of
    # the fuse may fly clear, they look like embers of the blast
    boom = shapes[600]
    embers = set(range(c("fire", 0), c("fire", 15) + 1)) | {WHITE}
    for n in range(300, 316):
        b = shapes[n]
        for x, y in b.mask(lambda v: v and v not in embers).points():
            bx = x - (b.w >> 1) + (boom.w >> 1)
            by = y - (b.h >> 1) + (boom.h >> 1)
            if boom.get(bx, by) == 0:
                problems.append(f"explosion leaves bomb {n} showing at {x - (b.w >> 1)},{y - (b.h >> 1)}")
                break
    if problems:
        raise SystemExit("art check failed:\n  " + "\n  ".join(problems))


def main():
    pal = to_png_bytes(master6())
    art = os.path.join(ROOT, "assets", "art")
    lines = [
        "# Shapes of the art list \"fp\": NUMBER SHEET X Y W H NAME",
        "# The game puts each shape's hotspot at the centre of its rectangle",
        "# (W/2, H/2, rounded down), so every sprite is drawn around that point.",
        "# Written by tools/art/make_art.py.",
    ]
    rows = []
    sheets = sprite_sheets()
    check(sheets)
    for sheet_name, width, cells in sheets:
        sheet, rects = pack(width, cells)
        save(sheet, os.path.join(art, sheet_name), pal)
        for n, name, x, y, w, h in rects:
            rows.append((n, f"{n} {sheet_name} {x} {y} {w} {h} {name}"))
    lines += [text for _n, text in sorted(rows)]
    with open(os.path.join(art, "fp.manifest"), "w") as f:
        f.write("\n".join(lines) + "\n")

    pics = os.path.join(ROOT, "assets", "pictures")
    for name, cv in (("zemo.png", pictures.logo()),
                     ("fptitle.png", pictures.title()),
                     ("fpplay.png", pictures.playfield())):
        save(cv, os.path.join(pics, name), pal)

    if "-v" in sys.argv:
        for name, first, last in layout():
            print(f"{first:3d}-{last:3d} {name}")


if __name__ == "__main__":
    main()
