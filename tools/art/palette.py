# SPDX-License-Identifier: GPL-3.0-or-later
"""The master palette shared by the title picture, the play field and every
sprite sheet.

Colours are given as 6-bit DAC values (0..63), which is what the VGA takes;
they are written to the PNG files as 8-bit values that shift back exactly
(v << 2 | v >> 4), so nothing is lost on the way to the pictures.

Entries 0..15 are the sixteen standard VGA colours: the game prints its texts
in them, over whatever picture is on the screen.
"""

VGA16 = [
    (0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42),
    (42, 0, 0), (42, 0, 42), (42, 21, 0), (42, 42, 42),
    (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63),
    (63, 21, 21), (63, 21, 63), (63, 63, 21), (63, 63, 63),
]


def _ramp(keys, n):
    """n colours spread evenly along the polyline through the key colours."""
    out = []
    segs = len(keys) - 1
    for i in range(n):
        t = i * segs / (n - 1) if n > 1 else 0
        k = min(int(t), segs - 1)
        f = t - k
        a, b = keys[k], keys[k + 1]
        out.append(tuple(int(round(a[c] + (b[c] - a[c]) * f)) for c in range(3)))
    return out


# name, first index, colours.  Sprites and pictures refer to colours by ramp
# name and step, so the layout can change without touching the drawings.
_LAYOUT = [
    # 16: pure black for outlines (index 0 is transparent in sprites), then
    # neutral greys up to white.
    ("grey", 16, _ramp([(0, 0, 0), (63, 63, 63)], 16)),
    # Night sky: deep navy at the zenith down to a warm glow at the horizon.
    ("sky", 32, _ramp([(1, 1, 6), (4, 5, 16), (11, 8, 25), (22, 11, 30),
                       (38, 17, 30), (52, 30, 28), (60, 46, 30)], 16)),
    # Skin: shadow to highlight.
    ("skin", 48, _ramp([(26, 12, 8), (44, 24, 15), (56, 38, 27), (62, 52, 42)], 8)),
    # Warm browns: boots, hair, wood.
    ("brown", 56, _ramp([(8, 4, 2), (22, 12, 5), (38, 23, 10), (52, 38, 22)], 8)),
    # Reds: the buckets' paint, the bomber's mask band and nose.
    ("red", 64, _ramp([(12, 1, 3), (30, 3, 5), (48, 8, 8), (60, 20, 14),
                       (63, 42, 36), (63, 56, 52)], 16)),
    # Fire: ember red through orange and yellow to white heat.
    ("fire", 80, _ramp([(24, 4, 2), (46, 12, 2), (60, 28, 2), (63, 44, 6),
                        (63, 58, 18), (63, 63, 48)], 16)),
    # Water: deep blue to foam.
    ("water", 96, _ramp([(2, 6, 22), (6, 18, 44), (10, 36, 58), (24, 52, 63),
                         (50, 62, 63)], 16)),
    # Steel: cool blue-greys for hoops, rivets, the bombs' iron.
    ("steel", 112, _ramp([(3, 4, 8), (12, 14, 22), (26, 30, 38), (42, 46, 52),
                          (60, 62, 63)], 16)),
    # Girder paint: dark rust up to pale primer.
    ("rust", 128, _ramp([(12, 4, 3), (28, 10, 5), (44, 20, 8), (56, 34, 16),
                         (62, 50, 34)], 16)),
    # Greens: the play button, grass.
    ("green", 144, _ramp([(2, 10, 4), (6, 26, 8), (14, 42, 12), (32, 56, 22),
                          (54, 63, 44)], 16)),
    # Violets: distant buildings, the hall-of-fame button.
    ("violet", 160, _ramp([(6, 3, 12), (16, 8, 28), (30, 16, 44), (44, 30, 56),
                           (58, 50, 63)], 16)),
    # Slate: the city's silhouettes, darkest first.
    ("slate", 176, _ramp([(3, 3, 9), (7, 7, 16), (12, 12, 24), (20, 20, 32)], 8)),
    # Lit windows: dim amber to bright.
    ("window", 184, _ramp([(30, 20, 6), (46, 34, 10), (60, 50, 22), (63, 62, 44)], 8)),
    # Gold: the title lettering and score digits.
    ("gold", 192, _ramp([(22, 6, 2), (44, 16, 2), (60, 32, 4), (63, 48, 8),
                         (63, 60, 24), (63, 63, 52)], 16)),
    # Teal: the help button.
    ("teal", 208, _ramp([(1, 10, 12), (3, 24, 28), (8, 38, 42), (28, 54, 56),
                         (52, 63, 63)], 16)),
    # Blue: the game-mode button and the logo.
    ("blue", 224, _ramp([(2, 4, 16), (5, 12, 36), (12, 24, 54), (30, 42, 62),
                         (52, 58, 63)], 16)),
]

RAMPS = {name: (first, len(cols)) for name, first, cols in _LAYOUT}


def c(name, step):
    """Palette index of step `step` of ramp `name` (negative counts from the top)."""
    first, n = RAMPS[name]
    if step < 0:
        step += n
    if not 0 <= step < n:
        raise ValueError(f"{name}[{step}] outside its ramp of {n}")
    return first + step


BLACK = 16          # opaque black, for outlines inside sprites
WHITE = c("grey", 15)


def master6():
    """The 256 entries as 6-bit (r, g, b)."""
    pal = list(VGA16) + [(0, 0, 0)] * 240
    for _name, first, cols in _LAYOUT:
        for i, col in enumerate(cols):
            pal[first + i] = col
    return pal


def to_png_bytes(pal6):
    """768 bytes of 8-bit components for a PNG palette."""
    out = bytearray()
    for col in pal6:
        for v in col:
            out.append((v << 2) | (v >> 4))
    return bytes(out)


def layout():
    """(name, first, last) of every ramp, for documentation."""
    return [(name, first, first + len(cols) - 1) for name, first, cols in _LAYOUT]
