# SPDX-License-Identifier: GPL-3.0-or-later
"""The three full-screen pictures: our start-up logo, the title screen and
the play field. All use the master palette."""

import math
import random

import bombs
from canvas import (Canvas, Mask, dither, ramp_at, ellipse_mask, poly_mask,
                    stroke_mask)
from font import draw_text, text_points, text_width
from palette import c, BLACK, WHITE

SW, SH = 320, 200


# ---------------------------------------------------------------- scenery

def night_sky(cv, y0, y1, f0, f1):
    """Vertical gradient of the sky ramp between rows y0 and y1 inclusive."""
    for y in range(y0, y1 + 1):
        f = f0 + (f1 - f0) * (y - y0) / max(y1 - y0, 1)
        for x in range(SW):
            cv.set(x, y, c("sky", min(dither(x, y, f), 15)))


def stars(cv, seed, y0, y1, count, avoid=None):
    rnd = random.Random(seed)
    for _ in range(count):
        x = rnd.randrange(2, SW - 2)
        y = rnd.randrange(y0, y1)
        if avoid and avoid(x, y):
            continue
        r = rnd.random()
        if r < 0.08:
            cv.set(x, y, WHITE)
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                cv.set(x + dx, y + dy, c("steel", 8))
        elif r < 0.35:
            cv.set(x, y, c("steel", 12))
        else:
            cv.set(x, y, c("steel", rnd.choice((6, 7, 9))))


def moon(cv, mx, my, r):
    """A full moon lit from the left, with a faint halo."""
    halo = ellipse_mask(SW, SH, mx - r - 5, my - (r + 5) / 1.2, mx + r + 5, my + (r + 5) / 1.2)
    for x, y in halo.points():
        if (x + y) & 1 == 0:
            v = cv.get(x, y)
            if c("sky", 0) <= v < c("sky", 15):
                cv.set(x, y, v + 1)
    disc = ellipse_mask(SW, SH, mx - r, my - r / 1.2, mx + r, my + r / 1.2)
    for x, y in disc.points():
        dx, dy = (x - mx) / r, (y - my) * 1.2 / r
        f = 0.9 - 0.45 * max(0.0, dx * 0.7 - dy * 0.2 + 0.15)
        cv.set(x, y, ramp_at("window", 4, 7, f, x, y))
    rnd = random.Random(77)
    for _ in range(6):
        ang = rnd.random() * 2 * math.pi
        d = rnd.uniform(0.15, 0.7) * r
        cx, cy = mx + math.cos(ang) * d, my + math.sin(ang) * d / 1.2
        cr = rnd.uniform(1.2, 2.6)
        crater = ellipse_mask(SW, SH, cx - cr, cy - cr / 1.2, cx + cr, cy + cr / 1.2)
        for x, y in crater.points():
            if (x, y) in disc:
                cv.set(x, y, c("window", 3) if (x - cx) < 0 else c("window", 5))


def skyline(cv, seed, base, y_top, y_bottom, ramp_steps, window_chance, lit=True):
    """A row of building silhouettes standing on row `base`."""
    rnd = random.Random(seed)
    x = -rnd.randrange(0, 10)
    while x < SW:
        bw = rnd.randrange(14, 34)
        top = rnd.randrange(y_top, y_bottom)
        col = c("slate", rnd.choice(ramp_steps))
        cv.rect(x, top, x + bw - 1, base, col)
        # roof details: a step, an antenna or a water tank
        kind = rnd.random()
        if kind < 0.25 and bw > 18:
            cv.rect(x + 3, top - 4, x + bw - 4, top - 1, col)
        elif kind < 0.4:
            ax = x + rnd.randrange(3, bw - 3)
            cv.vline(ax, top - rnd.randrange(5, 10), top - 1, col)
        elif kind < 0.5 and bw > 16:
            tx = x + rnd.randrange(2, bw - 10)
            cv.rect(tx, top - 6, tx + 7, top - 3, col)
            cv.vline(tx + 1, top - 2, top - 1, col)
            cv.vline(tx + 6, top - 2, top - 1, col)
        # the window grid, a few of them lit
        if lit:
            for wy in range(top + 3, base - 2, 4):
                for wx in range(x + 2, x + bw - 3, 4):
                    if rnd.random() < window_chance:
                        cv.set(wx, wy, c("window", rnd.choice((0, 0, 1, 2))))
                        cv.set(wx + 1, wy, c("window", rnd.choice((0, 1))))
        x += bw + rnd.randrange(0, 3)


# ---------------------------------------------------------------- play field

def _girder_h(cv, y0, x0, x1):
    """A riveted I-beam, 10 rows high, along row y0."""
    for x in range(x0, x1 + 1):
        cv.set(x, y0, c("rust", 13))
        cv.set(x, y0 + 1, c("rust", 11))
        cv.set(x, y0 + 2, c("rust", 5))
        for y in range(y0 + 3, y0 + 7):
            cv.set(x, y, c("rust", 7 if (y == y0 + 3) else 8 - (dither(x, y, 0.5) & 1)))
        cv.set(x, y0 + 7, c("rust", 4))
        cv.set(x, y0 + 8, c("rust", 9))
        cv.set(x, y0 + 9, c("rust", 3))
    for x in range(x0 + 6, x1 - 2, 12):
        for ry in (y0 + 4,):
            cv.set(x, ry, c("rust", 12))
            cv.set(x + 1, ry, c("rust", 10))
            cv.set(x, ry + 1, c("rust", 6))
            cv.set(x + 1, ry + 1, c("rust", 3))


def _girder_v(cv, x0, y0, y1):
    """An upright beam 8 pixels wide: two flanges and the web between."""
    for y in range(y0, y1 + 1):
        cols = [c("rust", 3), c("rust", 12), c("rust", 9), c("rust", 5),
                c("rust", 6), c("rust", 5), c("rust", 9), c("rust", 2)]
        for i, col in enumerate(cols):
            cv.set(x0 + i, y, col)
        if (y - y0) % 14 == 7:
            cv.set(x0 + 3, y, c("rust", 12))
            cv.set(x0 + 4, y, c("rust", 10))
            cv.set(x0 + 3, y + 1, c("rust", 7))
            cv.set(x0 + 4, y + 1, c("rust", 2))


def _status_strip(cv):
    for x in range(SW):
        cv.set(x, 0, c("steel", 11))
        for y in range(1, 9):
            cv.set(x, y, c("steel", 5 + (dither(x, y, 0.35) & 1)))
        cv.set(x, 9, c("steel", 1))
    # sunken slots for the wave tally and the score
    for x0, x1 in ((3, 100), (103, 201)):
        cv.rect(x0, 1, x1, 9, c("steel", 0))
        cv.hline(x0, x1, 1, BLACK)
        cv.vline(x0, 1, 9, BLACK)
        cv.vline(x1 + 1, 1, 9, c("steel", 9))
    name = "FIZZPOP!"
    draw_text(cv, 261 - text_width(name) // 2, 1, name, c("gold", 11), shadow=c("steel", 1))
    for x in (207, 313):
        cv.set(x, 4, c("steel", 12))
        cv.set(x + 1, 4, c("steel", 9))
        cv.set(x, 5, c("steel", 3))
        cv.set(x + 1, 5, c("steel", 2))


def playfield():
    cv = Canvas(SW, SH)
    night_sky(cv, 10, 199, 0.0, 11.5)
    moon_xy = (262, 36, 13)
    stars(cv, 11, 12, 130, 150,
          avoid=lambda x, y: (x - moon_xy[0]) ** 2 + ((y - moon_xy[1]) * 1.2) ** 2 < 22 ** 2)
    moon(cv, *moon_xy)
    skyline(cv, 5, 189, 128, 150, (2, 3), 0.10, lit=True)
    skyline(cv, 9, 189, 150, 172, (0, 1), 0.16, lit=True)
    # the street
    for x in range(SW):
        cv.set(x, 190, c("grey", 9))
        cv.set(x, 191, c("grey", 6))
        for y in range(192, 200):
            cv.set(x, y, c("grey", 2 + (dither(x, y, 0.3 + (y - 192) * 0.02) & 1)))
    rnd = random.Random(190)
    for _ in range(80):
        cv.set(rnd.randrange(SW), rnd.randrange(193, 200), c("grey", 5))
    for x in range(24, SW, 48):
        cv.hline(x, x + 19, 196, c("window", 1))
    # the frame the bomber walks on
    _girder_v(cv, 0, 62, 199)
    _girder_v(cv, 312, 62, 199)
    _girder_h(cv, 62, 0, 319)
    for gx, sgn in ((8, 1), (311, -1)):
        for i in range(9):
            for j in range(9 - i):
                cv.set(gx + sgn * j, 72 + i, c("rust", 6 if j < 8 - i else 11))
    _status_strip(cv)
    return cv


# ---------------------------------------------------------------- title

def _title_glyphs():
    """Skeletons of the letters F I Z Z P (bomb) P ! in a box of height 44."""
    g = {}
    h = 44
    m = 5
    g["F"] = (30, [[(m, h - m), (m, m), (27, m)], [(m, 21), (21, 21)]])
    g["I"] = (11, [[(5, m), (5, h - m)]])
    g["Z"] = (31, [[(m, m), (26, m), (m, h - m), (26, h - m)]])
    bowl = [(m, h - m), (m, m), (17, m)]
    for i in range(0, 13):
        a = -math.pi / 2 + i * math.pi / 12
        bowl.append((17 + math.cos(a) * 9, 14 + math.sin(a) * 9))
    bowl.append((m, 23))
    g["P"] = (30, [bowl])
    g["!"] = (11, [[(5, m), (5, 28)]])
    return g, h


def _title_logo(cv, top):
    g, gh = _title_glyphs()
    order = ["F", "I", "Z", "Z", "P", "O", "P", "!"]
    widths = {"O": 36}
    gap = 4
    total = sum(widths.get(ch, g.get(ch, (0,))[0]) for ch in order) + gap * (len(order) - 1)
    x = (SW - total) // 2
    letters = Mask(SW, SH)
    bomb_at = None
    bounce = [0, -2, 1, -1, 2, 0, -2, 1]
    stroke = 10
    for i, ch in enumerate(order):
        w = widths.get(ch, g.get(ch, (0,))[0])
        y = top + bounce[i]
        if ch == "O":
            bomb_at = (x + w / 2, y + gh / 2 + 3, w)
        else:
            for path in g[ch][1]:
                pts = [(x + px, y + py) for px, py in path]
                letters = letters.union(stroke_mask(SW, SH, pts, stroke))
            if ch == "!":
                dot = ellipse_mask(SW, SH, x, y + 33, x + 10, y + 42)
                letters = letters.union(dot)
        x += w + gap
    # deep extrusion down and to the right, then a heavy outline round it all
    depth = Mask(SW, SH)
    for d in range(1, 5):
        depth = depth.union(letters.shifted(d, d))
    depth = depth.minus(letters)
    solid = letters.union(depth)
    cv.fill(solid.dilate(diag=True).dilate(), BLACK)
    cv.fill(depth, lambda x, y: c("fire", 2 + (dither(x, y, 0.5) & 1)))
    ys = [p[1] for p in letters.points()]
    y0, y1 = min(ys), max(ys)

    def gold(x, y):
        f = 1.0 - (y - y0) / max(y1 - y0, 1)
        return ramp_at("gold", 6, 14, f, x, y)
    cv.fill(letters, gold)
    for x, y in letters.points():
        if (x, y - 1) not in letters or (x - 1, y) not in letters:
            cv.set(x, y, c("gold", 15))
        elif (x, y + 1) not in letters or (x + 1, y) not in letters:
            cv.set(x, y, c("gold", 4))
    # the O is a bomb with its fuse alight
    bx, by, bw = bomb_at
    r = bw / 2 - 1
    ball = ellipse_mask(SW, SH, bx - r, by - r / 1.2, bx + r, by + r / 1.2)
    bdepth = Mask(SW, SH)
    for d in range(1, 5):
        bdepth = bdepth.union(ball.shifted(d, d))
    bdepth = bdepth.minus(ball)
    cv.fill(ball.union(bdepth).dilate(diag=True).dilate(), BLACK)
    cv.fill(bdepth.minus(letters), c("steel", 1))

    def iron(x, y):
        d, _ = bombs._sphere_shade((x - bx) / r, (y - by) * 1.2 / r)
        return ramp_at("steel", 2, 11, 0.1 + 0.9 * d ** 1.3, x, y)
    cv.fill(ball, iron)
    gx, gy = int(bx - r * 0.45), int(by - r * 0.4)
    for dx, dy, s in ((0, 0, 15), (1, 0, 13), (0, 1, 13), (2, 0, 11), (-1, 1, 11), (1, 1, 12)):
        cv.set(gx + dx, gy + dy, c("steel", s))
    cx0, cy0 = int(bx + r * 0.45), int(by - r / 1.2 * 0.82)
    collar = poly_mask(SW, SH, [(cx0 - 3, cy0 + 1), (cx0 + 2, cy0 - 3), (cx0 + 6, cy0 + 1), (cx0 + 1, cy0 + 5)])
    cv.fill(collar.dilate(), BLACK)
    cv.fill(collar, c("steel", 9))
    fuse = [(cx0 + 3, cy0 - 2), (cx0 + 6, cy0 - 6), (cx0 + 10, cy0 - 8), (cx0 + 13, cy0 - 7)]
    fm = stroke_mask(SW, SH, fuse, 2)
    cv.fill(fm.dilate(), BLACK)
    cv.fill(fm, c("brown", 6))
    sx, sy = cx0 + 15, cy0 - 8
    rnd = random.Random(5)
    for _ in range(26):
        a = rnd.random() * 2 * math.pi
        rr = rnd.uniform(1.5, 7.5)
        x = int(round(sx + math.cos(a) * rr))
        y = int(round(sy + math.sin(a) * rr / 1.2))
        cv.set(x, y, rnd.choice((c("fire", 15), c("fire", 12), c("fire", 9), c("fire", 6))))
    for dx, dy in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
        cv.set(sx + dx, sy + dy, WHITE)
    for k in range(2, 6):
        for dx, dy in ((k, 0), (-k, 0), (0, k - 1), (0, -(k - 1))):
            if k < 5 or (dx, dy) in ((5, 0), (-5, 0)):
                cv.set(sx + dx, sy + dy, c("fire", 15 - k * 2))


def _bucket_stack(cv, x, y):
    """Three fire buckets stacked, as the player holds them."""
    import buckets
    for i in range(3):
        b = buckets.bucket(i * 3)
        cv.blit(b, x - buckets.CX, y + i * 20 - buckets.CY)


def title():
    cv = Canvas(SW, SH)
    night_sky(cv, 0, 199, 0.0, 12.0)
    stars(cv, 21, 2, 150, 190)
    moon(cv, 290, 92, 12)
    skyline(cv, 31, 199, 150, 170, (2, 3), 0.10)
    skyline(cv, 37, 199, 168, 185, (0, 1), 0.14)
    for x in range(SW):
        for y in range(186, 200):
            cv.set(x, y, c("slate", 0))
    # the bomber, gloating on a rooftop to the right of the buttons
    import bomber
    roof_x0, roof_x1, roof_y = 266, 309, 169
    cv.rect(roof_x0, roof_y, roof_x1, 199, c("slate", 1))
    cv.hline(roof_x0 - 1, roof_x1 + 1, roof_y, c("slate", 4))
    cv.hline(roof_x0 - 1, roof_x1 + 1, roof_y + 1, c("slate", 2))
    rnd = random.Random(169)
    for wy in range(roof_y + 5, 197, 5):
        for wx in range(roof_x0 + 3, roof_x1 - 3, 6):
            if rnd.random() < 0.35:
                cv.rect(wx, wy, wx + 2, wy + 1, c("window", rnd.choice((0, 1, 2))))
    b = bomber.bomber("gloat", 0)
    cv.blit(b, 288 - b.w // 2, roof_y - 39)
    _title_logo(cv, 8)
    # a stack of buckets waiting in the free corner under the buttons
    _bucket_stack(cv, 38, 131)
    b = bombs.game_bomb(1)
    cv.blit(b, 34 - b.w // 2, 112 - b.h // 2)
    return cv


# ---------------------------------------------------------------- logo

def logo():
    cv = Canvas(SW, SH)
    # a dark field with a soft blue glow behind the emblem
    for y in range(SH):
        for x in range(SW):
            d = math.sqrt(((x - 160) / 160) ** 2 + ((y - 82) / 110) ** 2)
            f = max(0.0, 1.0 - d) * 2.2
            cv.set(x, y, c("blue", min(dither(x, y, f), 3)) if f > 0.05 else c("blue", 0))
    cx, cy = 160, 78
    # the emblem: a drop of water with a spark at its shoulder, in a gold ring
    ring_o = ellipse_mask(SW, SH, cx - 34, cy - 34 / 1.2, cx + 34, cy + 34 / 1.2)
    ring_i = ellipse_mask(SW, SH, cx - 29, cy - 29 / 1.2, cx + 29, cy + 29 / 1.2)
    ring = ring_o.minus(ring_i)
    cv.fill(ring_o.dilate(), BLACK)
    cv.fill(ring, lambda x, y: ramp_at("gold", 6, 13, 1 - (y - cy + 28) / 56, x, y))
    cv.fill(ring_i, c("blue", 1))
    drop = []
    for i in range(0, 25):
        a = math.pi * (i / 24)
        drop.append((cx + math.cos(a) * 15, cy + 6 + math.sin(a) * 15 / 1.2))
    drop.append((cx, cy - 22))
    dm = poly_mask(SW, SH, drop)
    cv.fill(dm.dilate(), BLACK)

    def water(x, y):
        dx, dy = (x - cx) / 15, (y - cy - 4) / 18
        f = 0.85 - 0.55 * (dx * 0.6 + dy * 0.5 + 0.3)
        return ramp_at("water", 4, 13, f, x, y)
    cv.fill(dm, water)
    for dx, dy in ((-7, 2), (-8, 3), (-8, 4), (-7, 5), (-6, 1)):
        cv.set(cx + dx, cy + dy, WHITE)
    sx, sy = cx + 20, cy - 16
    for k in range(0, 7):
        col = WHITE if k < 2 else c("fire", 15 - k * 2)
        for dx, dy in ((k, 0), (-k, 0), (0, k * 5 // 6), (0, -(k * 5 // 6))):
            cv.set(sx + dx, sy + dy, col)
    for dx, dy in ((1, 1), (-1, -1), (1, -1), (-1, 1), (2, 2), (-2, -2), (2, -2), (-2, 2)):
        cv.set(sx + dx, sy + dy, c("fire", 12))
    # the crew's name, set large
    name = "FIZZPOP CREW"
    pts = text_points(name, bold=True)
    tw = text_width(name, True) * 2
    tx, ty = (SW - tw) // 2, 124
    big = Mask(SW, SH)
    for px, py in pts:
        for ax in range(2):
            for ay in range(2):
                big.add(tx + px * 2 + ax, ty + py * 2 + ay)
    cv.fill(big.shifted(2, 2), c("blue", 0))
    cv.fill(big.dilate(), BLACK)
    cv.fill(big, lambda x, y: ramp_at("blue", 9, 15, 1 - (y - ty) / 13, x, y))
    sub = "PRESENTS"
    draw_text(cv, (SW - text_width(sub)) // 2, 150, sub, c("grey", 10))
    return cv
