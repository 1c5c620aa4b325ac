# SPDX-License-Identifier: GPL-3.0-or-later
"""The bomber: a burly rogue in a bowler hat, a domino mask and a striped
jersey, with a red nose and a handlebar moustache.

Three poses (walking, dropping, gloating), each in two outfits: the second
outfit is worn in every other pair of waves.
"""

from canvas import Canvas, Mask, stroke_mask, ellipse_mask, poly_mask
from palette import c, BLACK, WHITE

W, H = 44, 40
CX, CY = W >> 1, H >> 1     # the game puts this point on line 43

OUTFITS = [
    {   # black and white jersey, red scarf
        "X": c("grey", 3), "x": c("grey", 1), "W": c("grey", 14), "w": c("grey", 10),
        "L": c("red", 8), "l": c("red", 4), "R": c("red", 7),
        "D": c("blue", 4), "d": c("blue", 6),
    },
    {   # red and white jersey, yellow scarf, purple trousers
        "X": c("red", 6), "x": c("red", 3), "W": c("grey", 14), "w": c("grey", 10),
        "L": c("gold", 11), "l": c("gold", 7), "R": c("gold", 9),
        "D": c("violet", 4), "d": c("violet", 6),
    },
]

COMMON = {
    "K": c("grey", 3), "k": c("grey", 7),
    "S": c("skin", 5), "s": c("skin", 3), "h": c("skin", 7),
    "M": c("grey", 1), "E": WHITE, "P": BLACK,
    "N": c("red", 9), "n": c("red", 13),
    "B": c("brown", 1), "b": c("brown", 3),
    "T": WHITE, "m": c("red", 2),
    "G": c("grey", 15), "g": c("grey", 10),
    "O": c("brown", 2), "o": c("brown", 4),
    "Y": c("brown", 1), "y": c("gold", 12),
    "#": BLACK,
}

# 18 columns; column 9 sits on the bomber's centre line.
HEADS = {
    "grin": [
        ".....KKKKKKKK.....",
        "....KkkKKKKKKK....",
        "....KkKKKKKKKK....",
        "....RRRRRRRRRR....",
        "..KKKKKKKKKKKKKK..",
        "...hhSSSSSSSSSs...",
        "..MMMMMMMMMMMMMMMM",
        "..MMEPMMMMMEPMMM.M",
        "...MMMMShMMMMMM.M.",
        "...sSSSShSSSSSs...",
        "..B.SSSnNnSSS.B...",
        "..BBBBBBBBBBBBB...",
        "...sSmTTTTTTmSs...",
        "....sSSmmmmSSs....",
        "......bbbbbb......",
    ],
    "down": [
        ".....KKKKKKKK.....",
        "....KkkKKKKKKK....",
        "....KkKKKKKKKK....",
        "....RRRRRRRRRR....",
        "..KKKKKKKKKKKKKK..",
        "...hhSSSSSSSSSs...",
        "..MMMMMMMMMMMMMMMM",
        "..MMEEMMMMMEEMMM.M",
        "...MEPMShMMEPMM.M.",
        "...sSSSShSSSSSs...",
        "..B.SSSnNnSSS.B...",
        "..BBBBBBBBBBBBB...",
        "...sSSmTTTTmSSs...",
        "....sSSSmmSSSs....",
        "......bbbbbb......",
    ],
    "laugh": [
        ".....KKKKKKKK.....",
        "....KkkKKKKKKK....",
        "....KkKKKKKKKK....",
        "....RRRRRRRRRR....",
        "..KKKKKKKKKKKKKK..",
        "...hhSSSSSSSSSs...",
        "..MMMMMMMMMMMMMMMM",
        "..MPMPMMMMMPMPMM.M",
        "...MMMMShMMMMMM.M.",
        "..B.SSSShSSSS.B...",
        "..BBBBSnNnSBBBB...",
        "...sBBBBBBBBBs....",
        "...smTTTTTTTms....",
        "....smmmNNmmms....",
        ".....bmmmmmmb.....",
    ],
}


def _layer(cv, mask, colour):
    """Draw a part over what is there, ringed with black so it stands apart."""
    cv.fill(mask.dilate().minus(mask), BLACK)
    cv.fill(mask, colour)


def _ascii(cv, rows, x0, y0, pal):
    m = Mask(W, H)
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                m.add(x0 + x, y0 + y)
    cv.fill(m.dilate().minus(m), BLACK)
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != ".":
                cv.set(x0 + x, y0 + y, pal[ch])


def _striped(pal, lit_left=True):
    def col(x, y):
        dark = (y // 2) % 2 == 1
        shade = x > CX + 5 if lit_left else False
        if dark:
            return pal["x"] if shade else pal["X"]
        return pal["w"] if shade else pal["W"]
    return col


def _glove(cv, x, y, pal):
    m = ellipse_mask(W, H, x - 2, y - 2, x + 2, y + 1)
    _layer(cv, m, pal["G"])
    cv.set(x + 1, y + 1, pal["g"])
    cv.set(x + 2, y, pal["g"])
    cv.set(x - 1, y - 1, WHITE)


def _arm(cv, pts, pal):
    m = stroke_mask(W, H, pts, 4)
    _layer(cv, m, _striped(pal, lit_left=False))


def _torso(cv, pal):
    top = 17
    m = poly_mask(W, H, [(14, top), (29, top), (31, top + 2), (30, top + 10),
                         (28, top + 12), (15, top + 12), (13, top + 10), (12, top + 2)])
    _layer(cv, m, _striped(pal))
    # scarf knotted at the throat
    scarf = poly_mask(W, H, [(17, top - 1), (26, top - 1), (24, top + 2), (19, top + 2)])
    cv.fill(scarf, pal["L"])
    cv.set(21, top + 3, pal["L"])
    cv.set(22, top + 3, pal["l"])
    cv.set(21, top + 4, pal["l"])
    # belt and buckle
    cv.hline(14, 29, top + 12, pal["Y"])
    cv.rect(20, top + 11, 23, top + 13, pal["y"])
    cv.rect(21, top + 12, 22, top + 12, pal["Y"])


def _legs(cv, pal, pose):
    if pose == "walk":
        left = poly_mask(W, H, [(15, 30), (21, 30), (20, 35), (15, 35)])
        right = poly_mask(W, H, [(22, 30), (28, 30), (31, 33), (27, 35), (24, 33)])
        boots = [((12, 35), (20, 37)), ((27, 33), (33, 35))]
    elif pose == "drop":
        left = poly_mask(W, H, [(15, 30), (21, 30), (19, 35), (13, 35)])
        right = poly_mask(W, H, [(22, 30), (28, 30), (30, 35), (24, 35)])
        boots = [((10, 35), (18, 37)), ((25, 35), (33, 37))]
    else:
        left = poly_mask(W, H, [(15, 30), (21, 30), (16, 35), (11, 35)])
        right = poly_mask(W, H, [(22, 30), (28, 30), (32, 35), (27, 35)])
        boots = [((8, 35), (16, 37)), ((27, 35), (35, 37))]
    for m in (left, right):
        _layer(cv, m, lambda x, y: pal["d"] if x < CX - 4 else pal["D"])
    for (x0, y0), (x1, y1) in boots:
        bm = poly_mask(W, H, [(x0 + 1, y0), (x1 - 1, y0), (x1, y0 + 1),
                              (x1, y1), (x0, y1), (x0, y0 + 1)])
        _layer(cv, bm, pal["O"])
        cv.hline(x0 + 1, x1 - 2, y0, pal["o"])


def bomber(pose, outfit):
    cv = Canvas(W, H)
    pal = dict(COMMON)
    pal.update(OUTFITS[outfit])
    _legs(cv, pal, pose)
    _torso(cv, pal)
    if pose == "walk":
        head = "grin"
        arms = [([(13, 19), (10, 24), (9, 28)], (9, 29)),
                ([(30, 19), (34, 22), (36, 25)], (37, 26))]
    elif pose == "drop":
        head = "down"
        arms = [([(13, 19), (12, 24), (17, 28)], (18, 29)),
                ([(30, 19), (31, 24), (26, 28)], (25, 29))]
    else:
        head = "laugh"
        arms = [([(13, 19), (8, 16), (7, 11)], (7, 9)),
                ([(30, 19), (35, 16), (36, 11)], (36, 9))]
    _ascii(cv, HEADS[head], CX - 9, 2, pal)
    for pts, hand in arms:
        _arm(cv, pts, pal)
        _glove(cv, hand[0], hand[1], pal)
    return cv
