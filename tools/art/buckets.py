# SPDX-License-Identifier: GPL-3.0-or-later
"""The fire bucket with its rippling water, the splash of a catch, and the
eraser that covers both.

All three share one cell, so they share a centre: the game draws the splash
and erases with the eraser at the bucket's own hotspot.
"""

import math
import random

from canvas import Canvas, Mask, ellipse_mask, poly_mask, ramp_at, stroke_mask
from palette import c, BLACK, WHITE

W, H = 56, 76
CX, CY = W >> 1, H >> 1
TOP = CY - 5            # first row of the rim
BOTTOM = CY + 8         # last row of the foot; with the handle above the rim
                        # and the outline the bucket fills rows CY-10..CY+9
LEFT, RIGHT = CX - 22, CX + 21
SURFACE = TOP + 2       # water line, where a bomb goes in


def _body_masks():
    rim = ellipse_mask(W, H, LEFT, TOP, RIGHT, TOP + 3)
    inner = ellipse_mask(W, H, LEFT + 2, TOP + 1, RIGHT - 2, TOP + 2)
    trunk = poly_mask(W, H, [(LEFT, TOP + 2), (RIGHT, TOP + 2),
                             (RIGHT - 5, BOTTOM - 1), (LEFT + 5, BOTTOM - 1)])
    base = ellipse_mask(W, H, LEFT + 5, BOTTOM - 3, RIGHT - 5, BOTTOM)
    base_half = Mask(W, H)
    for x, y in base.points():
        if y >= BOTTOM - 1:
            base_half.add(x, y)
    body = trunk.union(base_half).minus(rim)
    return rim, inner, body


def _row_span(mask, y):
    xs = [x for x in range(W) if (x, y) in mask]
    return (min(xs), max(xs)) if xs else (0, 0)


def _bow(x, depth):
    """How far a band round the bucket dips at column x (front is lowest)."""
    t = (x - (LEFT + RIGHT) / 2) / ((RIGHT - LEFT) / 2)
    return int(round(depth * math.sqrt(max(0.0, 1 - t * t))))


def bucket(frame):
    """Frame 0..7: the bucket stands still, light runs across its water."""
    cv = Canvas(W, H)
    rim, inner, body = _body_masks()
    whole = rim.union(body)
    cv.fill(whole.dilate(), BLACK)

    def lit(x, y, mask=whole):
        l, r = _row_span(mask, y)
        u = (x - l) / max(r - l, 1)
        return 1.0 - abs(u - 0.3) * 1.45

    # painted body, lit from the left like a cylinder
    cv.fill(body, lambda x, y: ramp_at("red", 3, 9, lit(x, y), x, y))
    # a highlight streak down the lit side
    for y in range(TOP + 4, BOTTOM):
        l, r = _row_span(body, y)
        x = l + int(round((r - l) * 0.2))
        cv.set(x, y, c("red", 11))
        cv.set(x + 1, y, c("red", 10))
    # iron hoop round the foot
    for x in range(LEFT, RIGHT + 1):
        yy = BOTTOM - 5 + _bow(x, 1.6)
        for dy in (0, 1):
            if (x, yy + dy) in body:
                cv.set(x, yy + dy, ramp_at("steel", 4, 12, lit(x, yy + dy) - 0.2 * dy, x, yy + dy))
    # the wire handle, standing up over the opening from two lugs
    handle = Mask(W, H)
    prev = None
    for x in range(LEFT + 1, RIGHT):
        t = (x - CX + 0.5) / ((RIGHT - LEFT - 2) / 2)
        y = TOP + 1 - int(round(5 * math.sqrt(max(0.0, 1 - t * t))))
        handle.add(x, y)
        if prev is not None and abs(prev - y) > 1:
            step = 1 if y > prev else -1
            for yy in range(prev + step, y, step):
                handle.add(x - (1 if step > 0 else 0), yy)
        prev = y
    # the rim: the near edge catches the light, the far edge is in shade
    ring = rim.minus(inner)
    for x, y in ring.points():
        near = y >= TOP + 2
        cv.set(x, y, c("steel", (13 if lit(x, y) > 0.3 else 10) if near else 7))
    # water up to the rim, with light running across it
    for x, y in inner.points():
        wave = math.sin(x * 0.42 - frame * 2 * math.pi / 8 + y * 1.9)
        step = 6 if y == TOP + 1 else 8
        if wave > 0.75:
            step = 14 if y == TOP + 2 else 12
        elif wave < -0.6:
            step = 4
        cv.set(x, y, c("water", step))
    # the handle: bright wire over a dark shadow line, black against the sky
    for x, y in handle.points():
        if cv.get(x, y - 1) == 0 and (x, y - 1) not in handle:
            cv.set(x, y - 1, BLACK)
    for x, y in handle.points():
        if (x, y + 1) not in handle and (x, y + 1) not in rim:
            cv.set(x, y + 1, c("steel", 2))
    for x, y in handle.points():
        cv.set(x, y, c("steel", 13 if x < CX + 6 else 10))
    for lx in (LEFT + 1, RIGHT - 2):
        cv.rect(lx, TOP + 1, lx + 1, TOP + 2, c("steel", 9))
        cv.set(lx, TOP + 1, c("steel", 14))
    return cv


# height of the jets and half-width of the spray in steps 0..7
_SPRAY = [(7, 9), (14, 12), (19, 15), (21, 17), (17, 18), (10, 18), (5, 16), (0, 0)]


def splash(k):
    """Step k (0..7) of the splash of a catch: jets of water thrown up out
    of the bucket, flying drops, and a puff of steam from the doused fuse."""
    cv = Canvas(W, H)
    ht, hw = _SPRAY[k]
    base = TOP + 2                 # stays inside the water, off the front rim
    edge = c("water", 3)
    if ht:
        rnd = random.Random(221)
        sheet = Mask(W, H)
        jets = 7
        for j in range(jets):
            t = j / (jets - 1)
            x = CX - hw + t * 2 * hw
            prof = 1.0 - abs(t - 0.5) * 1.2
            h = ht * prof * rnd.uniform(0.75, 1.05)
            lean = (t - 0.5) * 6 * (k / 4 + 0.4)
            top = (x + lean, base - h)
            sheet = sheet.union(stroke_mask(W, H, [(x * 0.7 + CX * 0.3, base), top],
                                            3 if 0 < j < jets - 1 else 2))
            if k >= 2:
                # a bead breaking off the head of the jet
                bx, by = int(round(top[0] + lean * 0.3)), int(round(top[1] - 3))
                sheet.add(bx, by)
                sheet.add(bx + 1, by)
                sheet.add(bx, by - 1)
        mound = poly_mask(W, H, [(CX - hw * 0.8, base), (CX - hw * 0.4, base - ht * 0.35),
                                 (CX + hw * 0.4, base - ht * 0.35), (CX + hw * 0.8, base)])
        sheet = sheet.union(mound)
        keep = Mask(W, H)
        for x, y in sheet.points():
            if y <= base:
                keep.add(x, y)
        sheet = keep
        ring = sheet.dilate().minus(sheet)
        for x, y in ring.points():
            if y <= base:
                cv.set(x, y, edge)

        def water(x, y):
            f = 0.35 + 0.65 * (base - y) / max(ht, 1)
            return ramp_at("water", 10, 14, f, x, y)
        cv.fill(sheet, water)
        for x, y in sheet.points():
            if (x, y - 1) not in sheet:
                cv.set(x, y, WHITE)
    # drops: thrown up and out in step 0, falling under their weight since
    rnd = random.Random(220)
    drops = []
    for i in range(18):
        side = -1 if i % 2 else 1
        vx = side * rnd.uniform(1.0, 3.8)
        vy = -rnd.uniform(3.0, 6.5)
        x0 = CX + side * rnd.uniform(2, 10)
        drops.append((x0, vx, vy, rnd.random() < 0.5))
    t = k + 1.3
    for x0, vx, vy, big in drops:
        x = x0 + vx * t
        y = base + vy * t + 0.55 * t * t
        if y > BOTTOM + 4 or not 1 <= x < W - 2:
            continue
        xi, yi = int(round(x)), int(round(y))
        cv.set(xi, yi, WHITE if big else c("water", 13))
        if big and k < 6:
            cv.set(xi, yi + 1, c("water", 10))
    # steam rises from the middle once the spray has fallen back
    if k >= 3:
        age = k - 3
        for j, (ox, oy, r) in enumerate(((-3, 0, 3.0), (3, -2, 2.6), (0, -5, 2.4))):
            rr = r + age * 0.5
            px = CX + ox + (age if j == 1 else -age // 2)
            py = base - 8 - age * 3 + oy
            m = ellipse_mask(W, H, px - rr, py - rr / 1.2, px + rr, py + rr / 1.2)
            for x, y in m.points():
                if age >= 3 and (x + y) & 1:
                    continue
                cv.set(x, y, c("grey", 14 - age - (1 if y > py else 0)))
    return cv


def eraser(frames):
    """A solid block over everything the bucket and its splash ever cover."""
    m = Mask(W, H)
    for f in frames:
        m = m.union(f.mask())
    x0, y0, x1, y1 = m.bbox()
    cv = Canvas(W, H)
    cv.rect(x0, y0, x1, y1, BLACK)
    return cv
