"""The fire bucket with its rippling water, the splash of a catch, and the
eraser that covers both.

All three share one cell, so they share a centre: the game draws the splash
and erases with the eraser at the bucket's own hotspot.
"""

import math
import random

from canvas import Canvas, Mask, ellipse_mask, poly_mask, ramp_at
from palette import c, BLACK, WHITE

W, H = 56, 76
CX, CY = W >> 1, H >> 1
TOP = CY - 9            # first row of the rim; the bucket is 18 rows plus outline
BOTTOM = CY + 8
LEFT, RIGHT = CX - 22, CX + 21
SURFACE = TOP + 2       # water line, where a bomb goes in


def _body_masks():
    rim = ellipse_mask(W, H, LEFT, TOP, RIGHT, TOP + 5)
    inner = ellipse_mask(W, H, LEFT + 2, TOP + 1, RIGHT - 2, TOP + 4)
    trunk = poly_mask(W, H, [(LEFT, TOP + 3), (RIGHT, TOP + 3),
                             (RIGHT - 4, BOTTOM - 2), (LEFT + 4, BOTTOM - 2)])
    base = ellipse_mask(W, H, LEFT + 4, BOTTOM - 4, RIGHT - 4, BOTTOM)
    base_half = Mask(W, H)
    for x, y in base.points():
        if y >= BOTTOM - 2:
            base_half.add(x, y)
    body = trunk.union(base_half).minus(rim)
    return rim, inner, body


def _row_span(mask, y):
    xs = [x for x in range(W) if (x, y) in mask]
    return (min(xs), max(xs)) if xs else (0, 0)


def bucket(frame):
    """Frame 0..7: the bucket stands still, light runs across its water."""
    cv = Canvas(W, H)
    rim, inner, body = _body_masks()
    whole = rim.union(body)
    cv.fill(whole.dilate(), BLACK)

    # painted body, lit from the left like a cylinder
    def paint(x, y):
        l, r = _row_span(whole, y)
        u = (x - l) / max(r - l, 1)
        f = 1.0 - abs(u - 0.3) * 1.45
        return ramp_at("red", 3, 9, f, x, y)
    cv.fill(body, paint)
    # two iron hoops that bow with the bucket's curve
    for base_y, bow in ((TOP + 6, 2.2), (BOTTOM - 4, 1.6)):
        for x in range(LEFT, RIGHT + 1):
            t = (x - (LEFT + RIGHT) / 2) / ((RIGHT - LEFT) / 2)
            yy = base_y + int(round(bow * math.sqrt(max(0.0, 1 - t * t))))
            for dy in (0, 1):
                if (x, yy + dy) in body:
                    l, r = _row_span(whole, yy + dy)
                    u = (x - l) / max(r - l, 1)
                    f = 1.0 - abs(u - 0.3) * 1.5
                    cv.set(x, yy + dy, ramp_at("steel", 5, 12, f - 0.15 * dy, x, yy + dy))
    # a highlight streak down the lit side
    for y in range(TOP + 4, BOTTOM - 1):
        l, r = _row_span(body, y)
        x = l + int(round((r - l) * 0.22))
        if cv.get(x, y) in range(c("red", 0), c("red", 15) + 1):
            cv.set(x, y, c("red", 11))
    # the rim: the near edge catches the light, the far edge is in shade
    ring = rim.minus(inner)
    for x, y in ring.points():
        near = y >= TOP + 3
        cv.set(x, y, c("steel", 13 if near else 8))
    cv.set(LEFT + 6, TOP + 4, WHITE)
    cv.set(LEFT + 7, TOP + 4, WHITE)
    # water, a little below the rim: the far wall shows as a dark band
    for x, y in inner.points():
        if y == TOP + 1:
            cv.set(x, y, c("steel", 4))
        else:
            wave = math.sin(x * 0.42 - frame * 2 * math.pi / 8 + y * 1.3)
            step = 8 if y == TOP + 2 else 7
            if wave > 0.8:
                step = 14 if y == TOP + 3 else 12
            elif wave < -0.55:
                step = 5
            cv.set(x, y, c("water", step))
    return cv


def _splash_rows(k):
    """Height and half-width of the water crown in step k (0..7)."""
    return [(5, 8), (11, 11), (16, 13), (18, 15), (15, 16), (9, 16), (4, 14), (0, 0)][k]


def splash(k):
    """Step k (0..7) of the splash of a catch: a crown of water, flying drops
    and a puff of steam from the doused fuse."""
    cv = Canvas(W, H)
    ht, hw = _splash_rows(k)
    edge = c("water", 3)
    if ht:
        pts = [(CX - hw, SURFACE + 1)]
        spikes = 5
        for i in range(spikes * 2 + 1):
            t = i / (spikes * 2)
            x = CX - hw + t * 2 * hw
            taper = 1.0 - abs(t - 0.5) * 1.1
            y = SURFACE - ht * taper * (1.0 if i % 2 else 0.55)
            pts.append((x, y))
        pts.append((CX + hw, SURFACE + 1))
        crown = poly_mask(W, H, pts)
        cv.fill(crown.dilate(), edge)

        def water(x, y):
            # light at the edges of the sheet, deeper blue inside it
            u = abs(x - CX) / max(hw, 1)
            f = 0.55 + 0.45 * u - (SURFACE - y) / max(ht, 1) * 0.15
            return ramp_at("water", 9, 14, f, x, y)
        cv.fill(crown, water)
        for x, y in crown.points():
            if (x, y - 1) not in crown:
                cv.set(x, y, WHITE)
    # drops: thrown up and out in step 0, falling under their weight since
    rnd = random.Random(220)
    drops = []
    for i in range(16):
        side = -1 if i % 2 else 1
        vx = side * rnd.uniform(1.2, 3.6)
        vy = -rnd.uniform(3.0, 6.2)
        x0 = CX + side * rnd.uniform(2, 9)
        drops.append((x0, vx, vy, rnd.random() < 0.5))
    t = k + 1.3
    for x0, vx, vy, big in drops:
        x = x0 + vx * t
        y = SURFACE + vy * t + 0.55 * t * t
        if y > BOTTOM + 4 or not 1 <= x < W - 2:
            continue
        xi, yi = int(round(x)), int(round(y))
        cv.set(xi, yi, WHITE if big else c("water", 13))
        if big and k < 6:
            cv.set(xi, yi + 1, c("water", 11))
            cv.set(xi + 1, yi, c("water", 12))
    # steam rises from the middle once the crown has fallen back
    if k >= 3:
        age = k - 3
        for j, (ox, oy, r) in enumerate(((-3, 0, 3.0), (3, -2, 2.6), (0, -5, 2.4))):
            rr = r + age * 0.5
            px = CX + ox + (age if j == 1 else -age // 2)
            py = SURFACE - 6 - age * 3 + oy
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
