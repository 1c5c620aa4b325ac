# SPDX-License-Identifier: GPL-3.0-or-later
"""Small signal-processing kit for the sound generator (standard library only).

Signals are plain lists of floats at RATE samples a second, nominally within
-1..1 before the final scaling.  Everything is deterministic: noise comes
from a random.Random that the caller seeds.
"""
import math

RATE = 11025
NYQUIST = RATE / 2


def n_of(seconds):
    return int(round(seconds * RATE))


def mix_into(dst, src, at=0.0, gain=1.0):
    """Adds src into dst from time `at` (seconds), growing dst as needed."""
    start = n_of(at)
    end = start + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def white(n, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def brown(n, rng, leak=0.995):
    """Integrated white noise: a deep rumble with no runaway drift."""
    out, acc = [], 0.0
    for _ in range(n):
        acc = acc * leak + rng.uniform(-1.0, 1.0) * 0.1
        out.append(acc)
    peak = max(1e-9, max(abs(v) for v in out))
    return [v / peak for v in out]


def envelope(n, points):
    """Piecewise-linear envelope through (seconds, level) points."""
    out = []
    pts = [(n_of(t), lv) for t, lv in points]
    for i in range(n):
        if i <= pts[0][0]:
            out.append(pts[0][1])
            continue
        for (i0, l0), (i1, l1) in zip(pts, pts[1:]):
            if i0 <= i < i1:
                out.append(l0 + (l1 - l0) * (i - i0) / max(1, i1 - i0))
                break
        else:
            out.append(pts[-1][1])
    return out


def decay(n, attack, tau):
    """Fast linear attack, then an exponential fall with time constant tau."""
    a = max(1, n_of(attack))
    out = []
    for i in range(n):
        if i < a:
            out.append(i / a)
        else:
            out.append(math.exp(-(i - a) / (tau * RATE)))
    return out


def shape(x, env):
    return [v * e for v, e in zip(x, env)]


def saturate(x, drive):
    """Soft clipping: lowers the crest factor so a sound is louder for the
    same peak."""
    k = math.tanh(drive)
    return [math.tanh(v * drive) / k for v in x]


class Biquad:
    """Second-order filter after the usual audio-EQ cookbook formulas."""

    def __init__(self, kind, freq, q=0.707, gain_db=0.0):
        self.kind = kind
        self.gain_db = gain_db
        self.z1 = self.z2 = 0.0
        self.set(freq, q)

    def set(self, freq, q=0.707):
        freq = min(max(freq, 10.0), NYQUIST * 0.95)
        w = 2 * math.pi * freq / RATE
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2 * q)
        if self.kind == "lp":
            b0 = b2 = (1 - cw) / 2
            b1 = 1 - cw
        elif self.kind == "hp":
            b0 = b2 = (1 + cw) / 2
            b1 = -(1 + cw)
        elif self.kind == "hs":  # high shelf of gain_db, slope 1
            a = 10 ** (self.gain_db / 40)
            s = 2 * math.sqrt(a) * sw / 2 * math.sqrt(2)
            b0 = a * ((a + 1) + (a - 1) * cw + s)
            b1 = -2 * a * ((a - 1) + (a + 1) * cw)
            b2 = a * ((a + 1) + (a - 1) * cw - s)
            a0 = (a + 1) - (a - 1) * cw + s
            a1 = 2 * ((a - 1) - (a + 1) * cw)
            a2 = (a + 1) - (a - 1) * cw - s
            self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
            self.a1, self.a2 = a1 / a0, a2 / a0
            return
        elif self.kind == "ap":  # all pass: only the phase turns
            b0, b1, b2 = 1 - alpha, -2 * cw, 1 + alpha
        else:  # band pass, 0 dB at the centre
            b0, b1, b2 = alpha, 0.0, -alpha
        a0 = 1 + alpha
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = -2 * cw / a0, (1 - alpha) / a0

    def step(self, v):
        # Transposed direct form II: cheap and stable when retuned on the fly.
        y = self.b0 * v + self.z1
        self.z1 = self.b1 * v - self.a1 * y + self.z2
        self.z2 = self.b2 * v - self.a2 * y
        return y

    def run(self, x):
        return [self.step(v) for v in x]


def filt(x, kind, freq, q=0.707):
    return Biquad(kind, freq, q).run(x)


def sweep_filt(x, kind, f_start, f_end, q=0.707, block=32):
    """A filter whose corner glides exponentially from f_start to f_end."""
    bq = Biquad(kind, f_start, q)
    out, n = [], len(x)
    for i, v in enumerate(x):
        if i % block == 0:
            bq.set(f_start * (f_end / f_start) ** (i / max(1, n - 1)), q)
        out.append(bq.step(v))
    return out


def tone(n, freq, partials=((1.0, 1.0),), vibrato=(0.0, 0.0), glide=None,
         taus=None):
    """Additive tone.  partials: (ratio, amplitude) pairs; a partial above
    the Nyquist limit is left out (faded near it) so nothing aliases.
    glide: end frequency for an exponential pitch glide.  taus: per-partial
    decay time constants (seconds), for bell-like tones whose upper partials
    die first."""
    out = [0.0] * n
    vib_rate, vib_depth = vibrato
    phase = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq if glide is None else freq * (glide / freq) ** (i / max(1, n - 1))
        if vib_depth:
            f *= 1 + vib_depth * math.sin(2 * math.pi * vib_rate * t)
        v = 0.0
        for k, (ratio, amp) in enumerate(partials):
            fk = f * ratio
            phase[k] += 2 * math.pi * fk / RATE
            if fk >= NYQUIST * 0.9:
                continue
            edge = min(1.0, (NYQUIST * 0.9 - fk) / 300.0)
            a = amp * edge
            if taus:
                a *= math.exp(-t / taus[k])
            v += a * math.sin(phase[k])
        out[i] = v
    return out


def square_partials(count):
    """Odd harmonics 1/k: a hollow, chip-like square wave."""
    return tuple((k, 1.0 / k) for k in range(1, 2 * count, 2))


def dc_block(x, corner=20.0):
    r = math.exp(-2 * math.pi * corner / RATE)
    out, px, py = [], 0.0, 0.0
    for v in x:
        py = v - px + r * py
        px = v
        out.append(py)
    return out


def fade(x, fade_in, fade_out):
    """Raised-cosine edges so a sound starts and stops without a click."""
    x = list(x)
    n = len(x)
    a, b = min(n, max(1, n_of(fade_in))), min(n, max(1, n_of(fade_out)))
    for i in range(a):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    for i in range(b):
        x[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / b)
    return x


def trim(x, floor_db=-45.0, pad_before=0.005, pad_after=0.03):
    """Cuts the silence around a recording (relative to its own peak)."""
    peak = max(1e-9, max(abs(v) for v in x))
    lim = peak * 10 ** (floor_db / 20)
    first = next(i for i, v in enumerate(x) if abs(v) > lim)
    last = len(x) - 1 - next(i for i, v in enumerate(reversed(x)) if abs(v) > lim)
    return x[max(0, first - n_of(pad_before)):last + 1 + n_of(pad_after)]


def limit(x, ceiling, lookahead=0.003, release=0.06):
    """Peak limiter: the gain falls ahead of each peak so that nothing
    passes ceiling, and recovers over `release` seconds.  Evens out speech
    so a voice seems as loud as the effects at a lower peak."""
    n, la = len(x), max(1, n_of(lookahead))
    need = [min(1.0, ceiling / max(abs(v), 1e-9)) for v in x]
    coef = 1.0 / max(1, n_of(release))
    held, g = [], 1.0
    for i in range(n):
        # The smallest gain needed in the next `la` samples, taken at once,
        # given back slowly.
        want = min(need[i:i + la])
        g = want if want < g else g + (want - g) * coef
        held.append(g)
    # Averaging the gain over the look-ahead keeps it from stepping, and it
    # is still low enough at each peak.
    out, acc = [], 0.0
    for i in range(n):
        acc += held[i] - (held[i - la] if i >= la else 0.0)
        out.append(x[i] * acc / min(la, i + 1))
    return out
