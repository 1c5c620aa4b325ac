# SPDX-License-Identifier: GPL-3.0-or-later
"""Falling bombs with a fizzing fuse, the explosion, and the title bombs."""

import math
import random

from canvas import Canvas, Mask, ramp_at, poly_mask, ellipse_mask
from palette import c, BLACK, WHITE

ASPECT = 1.2      # a screen pixel is this much taller than wide

_LIGHT = (-0.55, -0.65, 0.52)


def _sphere_shade(nx, ny):
    """Lambert light and the z of the unit sphere normal with this x and y."""
    nz2 = 1.0 - nx * nx - ny * ny
    nz = math.sqrt(nz2) if nz2 > 0 else 0.0
    lx, ly, lz = _LIGHT
    ln = math.sqrt(lx * lx + ly * ly + lz * lz)
    d = (nx * lx + ny * ly + nz * lz) / ln
    return max(d, 0.0), nz


def _spark(cv, sx, sy, rnd, big=False):
    """A fizzing spark: a hot centre with a few sparks flung out."""
    core = WHITE
    cv.set(sx, sy, core)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        cv.set(sx + dx, sy + dy, c("fire", 13))
    if big or rnd.random() < 0.5:
        for dx, dy in ((1, 1), (-1, -1), (1, -1), (-1, 1)):
            if rnd.random() < 0.6:
                cv.set(sx + dx, sy + dy, c("fire", 9))
    for _ in range(rnd.randint(3, 5)):
        a = rnd.random() * 2 * math.pi
        r = rnd.uniform(2.0, 3.6)
        x = sx + int(round(math.cos(a) * r))
        y = sy + int(round(math.sin(a) * r / ASPECT))
        cv.set(x, y, rnd.choice([c("fire", 15), c("fire", 11), c("fire", 7)]))


def game_bomb(frame):
    """Frame 0..15 of a tumbling bomb: the body keeps its light, the fuse turns
    a sixteenth of a turn per frame, and the spark flickers."""
    w = h = 28
    cx, cy = w >> 1, h >> 1
    cv = Canvas(w, h)
    R = 6.6
    body = Mask(w, h)
    for y in range(h):
        for x in range(w):
            px, py = x - cx, (y - cy) * ASPECT
            if px * px + py * py <= R * R:
                body.add(x, y)
    ang = frame * 2 * math.pi / 16
    ux, uy = math.sin(ang), -math.cos(ang)       # outward, physical units
    vx, vy = -uy, ux                               # across

    def to_px(px, py):
        return (cx + px, cy + py / ASPECT)

    # the iron collar the fuse comes out of
    collar = []
    for a, b in ((-1.8, R - 1.0), (1.8, R - 1.0), (1.8, R + 2.2), (-1.8, R + 2.2)):
        collar.append(to_px(ux * b + vx * a, uy * b + vy * a))
    collar_m = poly_mask(w, h, collar)
    shape = body.union(collar_m)
    cv.fill(shape.dilate(), BLACK)

    def iron(x, y):
        px, py = (x - cx) / R, (y - cy) * ASPECT / R
        d, _nz = _sphere_shade(px, py)
        f = 0.12 + 0.88 * d ** 1.4
        return ramp_at("steel", 1, 8, f, x, y)
    cv.fill(body, iron)
    # glint
    gx, gy = cx - 3, cy - 3
    cv.set(gx, gy, c("steel", 13))
    cv.set(gx + 1, gy, c("steel", 10))
    cv.set(gx, gy + 1, c("steel", 10))
    cv.fill(collar_m.minus(body), c("steel", 9))
    for x, y in collar_m.minus(body).points():
        # lit side of the collar
        if (x - cx) * -0.6 + (y - cy) * -0.8 > 0:
            cv.set(x, y, c("steel", 12))
    # the fuse: a short cord with a kink, then the spark
    pts = []
    for i in range(7):
        t = i / 6
        r = R + 2.2 + t * 5.0
        bend = math.sin(t * math.pi) * 1.6
        px = ux * r + vx * bend
        py = uy * r + vy * bend
        pts.append(to_px(px, py))
    prev = None
    for (x, y) in pts:
        xi, yi = int(round(x)), int(round(y))
        if prev is not None:
            cv.line(prev[0], prev[1], xi, yi, c("brown", 6))
        prev = (xi, yi)
    tip_r = R + 8.3
    sx = int(round(cx + ux * tip_r))
    sy = int(round(cy + uy * tip_r / ASPECT))
    _spark(cv, sx, sy, random.Random(300 + frame))
    return cv


def explosion():
    """A fireball big enough to hide a bomb in any of its frames, fuse and all."""
    w, h = 46, 40
    cx, cy = w >> 1, h >> 1
    cv = Canvas(w, h)
    rnd = random.Random(600)
    n = 16
    outer = [rnd.uniform(17.0, 21.5) for _ in range(n)]
    inner = [rnd.uniform(12.5, 14.0) for _ in range(n)]
    rot = rnd.random()

    def star(scale, jitter):
        pts = []
        for i in range(n):
            for k, rr in ((0, outer[i]), (1, inner[i])):
                a = (i + k * 0.5 + rot + jitter) * 2 * math.pi / n
                r = rr * scale
                pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r / ASPECT))
        return poly_mask(w, h, pts)

    layers = [
        (star(1.0, 0.0), c("fire", 1)),
        (star(0.86, 0.25), c("fire", 5)),
        (star(0.68, 0.1), c("fire", 9)),
        (star(0.48, 0.35), c("fire", 12)),
        (star(0.27, 0.2), c("fire", 15)),
    ]
    outline = layers[0][0].dilate()
    cv.fill(outline, c("red", 1))
    for m, col in layers:
        cv.fill(m, col)
    # a few hot fragments thrown clear
    for _ in range(12):
        a = rnd.random() * 2 * math.pi
        r = rnd.uniform(19.0, 23.0)
        x = int(round(cx + math.cos(a) * r))
        y = int(round(cy + math.sin(a) * r / ASPECT))
        if cv.get(x, y) == 0:
            cv.set(x, y, rnd.choice([c("fire", 12), c("fire", 8), c("grey", 5)]))
    # dither the seams between the layers so the ball glows rather than bands
    snap = Canvas(w, h)
    snap.px[:] = cv.px
    for y in range(h):
        for x in range(w):
            v = snap.get(x, y)
            if v == 0:
                continue
            below = snap.get(x, y + 1)
            if below and below != v and (x + y) & 1 and v >= c("fire", 0) and below >= c("fire", 0):
                cv.set(x, y, below)
    return cv


def title_bomb(kind):
    """A big bomb for the title screen. The screen stretches it about 1.25
    times wider than high, which the 1.2 pixel aspect cancels: drawn round
    here, it shows round."""
    w = h = 32
    cv = Canvas(w, h)
    bx, by, R = 14.5, 18.0, 11.5
    body = Mask(w, h)
    for y in range(h):
        for x in range(w):
            if (x - bx) ** 2 + (y - by) ** 2 <= R * R:
                body.add(x, y)
    collar = poly_mask(w, h, [(18, 4), (24, 9), (21, 12), (15, 7)])
    cv.fill(body.union(collar).dilate(), BLACK)
    dark, light = (1, 8) if kind != 2 else (0, 6)
    ramp = "steel" if kind != 2 else "red"

    def shade(x, y):
        d, _ = _sphere_shade((x - bx) / R, (y - by) / R)
        f = 0.1 + 0.9 * d ** 1.3
        return ramp_at(ramp, dark, light, f, x, y)
    cv.fill(body, shade)
    cv.fill(collar.minus(body), c("steel", 10))
    cv.set(19, 5, c("steel", 13))
    cv.set(20, 6, c("steel", 13))
    # glint
    for (x, y, s) in ((8, 11, 14), (9, 10, 12), (7, 12, 11), (9, 11, 11), (10, 10, 9), (8, 13, 9)):
        if (x, y) in body:
            cv.set(x, y, c(ramp, min(s if ramp == "steel" else s - 2, 15)))
    # fuse
    fuse = [(22, 6), (24, 4), (25, 2), (27, 2)]
    for (x0, y0), (x1, y1) in zip(fuse, fuse[1:]):
        cv.line(x0, y0, x1, y1, c("brown", 7))
    rnd = random.Random(150 + kind)
    _spark(cv, 28, 2, rnd, big=True)
    cv.set(29, 0, c("fire", 15))
    cv.set(30, 4, c("fire", 11))
    cv.set(26, 0, c("fire", 9))
    if kind == 1:
        # an angry face
        for ex in (10, 17):
            cv.rect(ex, 15, ex + 3, 18, WHITE)
            cv.rect(ex + 1, 16, ex + 2, 18, BLACK)
        cv.line(9, 13, 13, 15, BLACK)
        cv.line(9, 14, 13, 16, BLACK)
        cv.line(21, 13, 17, 15, BLACK)
        cv.line(21, 14, 17, 16, BLACK)
        cv.hline(9, 21, 22, BLACK)
        cv.rect(10, 23, 20, 24, WHITE)
        for x in (12, 15, 18):
            cv.set(x, 23, c("grey", 10))
            cv.set(x, 24, c("grey", 10))
        cv.hline(10, 20, 25, BLACK)
        cv.set(9, 21, BLACK)
        cv.set(21, 21, BLACK)
    elif kind == 2:
        # skull and crossbones
        bone = c("grey", 14)
        cv.line(7, 20, 21, 28, bone)
        cv.line(7, 28, 21, 20, bone)
        cv.line(8, 20, 22, 28, bone)
        cv.line(8, 28, 22, 20, bone)
        skull = ellipse_mask(w, h, 9, 11, 20, 21)
        cv.fill(skull.dilate(), c("red", 1))
        cv.fill(skull, bone)
        cv.rect(11, 21, 18, 23, bone)
        cv.rect(11, 15, 13, 17, BLACK)
        cv.rect(16, 15, 18, 17, BLACK)
        cv.set(14, 19, BLACK)
        cv.set(15, 19, BLACK)
        for x in (12, 14, 16):
            cv.set(x, 23, c("grey", 8))
    return cv
