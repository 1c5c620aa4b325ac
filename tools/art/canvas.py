# SPDX-License-Identifier: GPL-3.0-or-later
"""Small pixel-drawing kit: an index canvas, boolean masks, dithered ramps.

Everything works on palette indices; nothing is anti-aliased, so what is
drawn is exactly what the game shows.
"""

from PIL import Image, ImageDraw

from palette import c

# 4x4 ordered-dither thresholds, 0..15.
BAYER4 = [
    [0, 8, 2, 10],
    [12, 4, 14, 6],
    [3, 11, 1, 9],
    [15, 7, 13, 5],
]


def dither(x, y, f):
    """Round the fractional ramp position f up or down by the pattern at (x, y)."""
    base = int(f)
    return base + (1 if (f - base) * 16 > BAYER4[y & 3][x & 3] + 0.5 else 0)


class Mask:
    """A set of pixels on a w x h grid."""

    def __init__(self, w, h, bits=None):
        self.w, self.h = w, h
        self.bits = bytearray(w * h) if bits is None else bits

    def __contains__(self, p):
        x, y = p
        return 0 <= x < self.w and 0 <= y < self.h and self.bits[y * self.w + x] != 0

    def add(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.bits[y * self.w + x] = 1

    def points(self):
        w = self.w
        return [(i % w, i // w) for i, b in enumerate(self.bits) if b]

    def copy(self):
        return Mask(self.w, self.h, bytearray(self.bits))

    def union(self, other):
        return Mask(self.w, self.h, bytearray(a | b for a, b in zip(self.bits, other.bits)))

    def minus(self, other):
        return Mask(self.w, self.h, bytearray(a & (1 - b) for a, b in zip(self.bits, other.bits)))

    def shifted(self, dx, dy):
        m = Mask(self.w, self.h)
        for x, y in self.points():
            m.add(x + dx, y + dy)
        return m

    def dilate(self, diag=False):
        m = self.copy()
        nb = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diag:
            nb += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for x, y in self.points():
            for dx, dy in nb:
                m.add(x + dx, y + dy)
        return m

    def erode(self):
        m = Mask(self.w, self.h)
        for x, y in self.points():
            if all((x + dx, y + dy) in self for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                m.add(x, y)
        return m

    def bbox(self):
        pts = self.points()
        if not pts:
            return None
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return min(xs), min(ys), max(xs), max(ys)


def _from_pil(img):
    w, h = img.size
    return Mask(w, h, bytearray(1 if v else 0 for v in img.tobytes()))


def pil_mask(w, h, fn):
    """A mask made by drawing with PIL: fn(draw) draws in colour 1."""
    img = Image.new("L", (w, h), 0)
    fn(ImageDraw.Draw(img))
    return _from_pil(img)


def ellipse_mask(w, h, x0, y0, x1, y1):
    return pil_mask(w, h, lambda d: d.ellipse([x0, y0, x1, y1], fill=1))


def poly_mask(w, h, pts):
    return pil_mask(w, h, lambda d: d.polygon([tuple(p) for p in pts], fill=1))


def stroke_mask(w, h, pts, width):
    """A thick polyline with round caps and joints."""
    def draw(d):
        d.line([tuple(p) for p in pts], fill=1, width=width, joint="curve")
        r = (width - 1) / 2
        for x, y in pts:
            d.ellipse([x - r, y - r, x + r, y + r], fill=1)
    return pil_mask(w, h, draw)


class Canvas:
    """A w x h grid of palette indices; 0 is transparent in sprites."""

    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = bytearray([fill]) * (w * h)

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y * self.w + x]
        return 0

    def set(self, x, y, col):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = col

    def rect(self, x0, y0, x1, y1, col):
        for y in range(max(0, y0), min(self.h - 1, y1) + 1):
            for x in range(max(0, x0), min(self.w - 1, x1) + 1):
                self.px[y * self.w + x] = col

    def hline(self, x0, x1, y, col):
        self.rect(x0, y, x1, y, col)

    def vline(self, x, y0, y1, col):
        self.rect(x, y0, x, y1, col)

    def line(self, x0, y0, x1, y1, col):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, col)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def fill(self, mask, col, dx=0, dy=0):
        """Paint the mask; col is an index or a function (x, y) -> index."""
        for x, y in mask.points():
            v = col(x, y) if callable(col) else col
            if v is not None:
                self.set(x + dx, y + dy, v)

    def mask(self, pred=None):
        """The pixels that are not 0 (or that satisfy pred(index))."""
        bits = bytearray((1 if (pred(v) if pred else v) else 0) for v in self.px)
        return Mask(self.w, self.h, bits)

    def outline(self, col, diag=False):
        """Ring the drawn pixels with col, on transparent pixels only."""
        m = self.mask()
        ring = m.dilate(diag).minus(m)
        self.fill(ring, col)

    def blit(self, src, x, y, key=0):
        for sy in range(src.h):
            for sx in range(src.w):
                v = src.px[sy * src.w + sx]
                if v != key:
                    self.set(x + sx, y + sy, v)

    def crop(self, x, y, w, h):
        out = Canvas(w, h)
        for yy in range(h):
            for xx in range(w):
                out.px[yy * w + xx] = self.get(x + xx, y + yy)
        return out

    def remap(self, table):
        for i, v in enumerate(self.px):
            self.px[i] = table.get(v, v)

    def flipped(self):
        out = Canvas(self.w, self.h)
        for y in range(self.h):
            for x in range(self.w):
                out.px[y * self.w + x] = self.px[y * self.w + self.w - 1 - x]
        return out

    def image(self, pal_bytes):
        img = Image.frombytes("P", (self.w, self.h), bytes(self.px))
        img.putpalette(pal_bytes)
        return img


def ramp_at(ramp, lo, hi, f, x, y):
    """Dithered index on ramp steps lo..hi at position f in 0..1."""
    f = min(max(f, 0.0), 1.0)
    return c(ramp, lo + min(dither(x, y, f * (hi - lo)), hi - lo))
