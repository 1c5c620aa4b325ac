#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the game's sound sources against what the game and mkdata expect.

    python3 tools/sound/checksounds.py [assets/sound]

Reads fpsfx.manifest, checks every WAV it names (8-bit unsigned mono at
11025 Hz, no DC offset, silent first and last samples), the lengths the game
relies on, the level plan, and that the sounds that can start together do
not overflow the mixer: it adds samples as signed bytes and clamps the sum.
Prints one line per sound: length, peak and loudness (the loudest 300 ms,
RMS), both in dB relative to full scale.  Exit status 1 on any failure.
"""
import math
import os
import sys
import wave

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsp import RATE, Biquad  # noqa: E402

# Effect numbers the game plays, and what each one is for.
FIZZ, POP = 20, 21
CATCHES = (FIZZ, POP)
EXPLODE, OPENING, DROP, NEWGAME, BONUS = 10, 15, 30, 35, 40
VOICES = tuple(range(100, 124))
REQUIRED = (EXPLODE, OPENING, FIZZ, POP, DROP, NEWGAME, BONUS) + VOICES

# Longest allowed, in seconds.  Catch and drop sounds repeat every few
# frames.  A miss explodes 41 frames (2.25 s) before the repeated wave can
# taunt, and a taunt's text stays up for about 2.4 s.
MAX_LEN = {FIZZ: 0.4, POP: 0.4, DROP: 0.15, EXPLODE: 2.1, NEWGAME: 1.5,
           BONUS: 1.2, OPENING: 3.0}
MAX_VOICE_LEN = 2.7

LOUDEST_DB = -3.0     # the loudest effect's peak
VOICE_BELOW_DB = 6.0  # voices sit this far below it
LEVEL_TOLERANCE_DB = 0.6


def read_wav8(path):
    """Returns the samples as signed values (0 is silence); raises
    ValueError when the file is not 8-bit unsigned mono at RATE."""
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (1, 1, RATE):
            raise ValueError("%s: want mono, 8-bit, %d Hz; have %d ch, %d-bit, %d Hz"
                             % (path, RATE, w.getnchannels(), 8 * w.getsampwidth(),
                                w.getframerate()))
        data = w.readframes(w.getnframes())
    if not data:
        raise ValueError("%s: no samples" % path)
    return [b - 128 for b in data]


def write_wav8(path, signed):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(bytes(s + 128 for s in signed))


def read_manifest(path):
    """Returns [(number, file, name, cls)], raising ValueError on a bad line."""
    rows = []
    with open(path, encoding="ascii") as f:
        for lineno, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 4 or not parts[0].isdigit() or not parts[3].isdigit():
                raise ValueError("%s:%d: want NUMBER FILE NAME CLASS" % (path, lineno))
            rows.append((int(parts[0]), parts[1], parts[2], int(parts[3])))
    return rows


def db(v):
    return 20 * math.log10(max(v, 1e-9) / 128.0)


def loudness(s, window=0.3, hop=0.05):
    """How loud a sound seems, roughly: the RMS of its loudest stretch after
    the ear's weighting (little below 60 Hz, more above 1.5 kHz)."""
    s = Biquad("hs", 1500, gain_db=4.0).run(Biquad("hp", 60, 0.5).run(s))
    w, h = int(window * RATE), int(hop * RATE)
    if len(s) <= w:
        return math.sqrt(sum(v * v for v in s) / len(s))
    best = 0.0
    for start in range(0, len(s) - w + 1, h):
        best = max(best, sum(v * v for v in s[start:start + w]) / w)
    return math.sqrt(best)


def aligned_sum_peak(a, b):
    """Largest sum when a and b start on the same sample, as the mixer
    does with two effects triggered in one frame."""
    return max(abs(x + y) for x, y in zip(a, b))


def check(folder):
    problems = []
    bad = problems.append
    manifest = os.path.join(folder, "fpsfx.manifest")
    rows = read_manifest(manifest)
    numbers = [r[0] for r in rows]
    for n in sorted(set(numbers)):
        if numbers.count(n) > 1:
            bad("effect %d is listed twice" % n)
    for n in REQUIRED:
        if n not in numbers:
            bad("effect %d is missing" % n)

    sounds = {}
    print("%4s  %-14s %-8s %5s %7s %7s %6s" % ("num", "file", "name", "len s",
                                               "peak dB", "loud dB", "dc"))
    for n, fname, name, cls in rows:
        s = read_wav8(os.path.join(folder, fname))
        sounds[n] = s
        secs = len(s) / RATE
        peak = max(abs(v) for v in s)
        dc = sum(s) / len(s)
        print("%4d  %-14s %-8s %5.2f %7.1f %7.1f %6.2f" % (
            n, fname, name, secs, db(peak), db(loudness(s)), dc))
        if abs(dc) > 1.0:
            bad("%s: DC offset %.2f" % (fname, dc))
        if abs(s[0]) > 1 or abs(s[-1]) > 1:
            bad("%s: does not start and end at silence" % fname)
        limit = MAX_VOICE_LEN if n in VOICES else MAX_LEN.get(n)
        if limit is not None and secs > limit:
            bad("%s: %.2f s, longer than %.2f s" % (fname, secs, limit))
    if problems:
        return problems

    peaks = {n: max(abs(v) for v in s) for n, s in sounds.items()}
    loudest = max(db(p) for n, p in peaks.items() if n not in VOICES)
    if abs(loudest - LOUDEST_DB) > LEVEL_TOLERANCE_DB:
        bad("loudest effect peaks at %.1f dB, want %.1f" % (loudest, LOUDEST_DB))
    for n in VOICES:
        want = loudest - VOICE_BELOW_DB
        if abs(db(peaks[n]) - want) > LEVEL_TOLERANCE_DB:
            bad("voice %d peaks at %.1f dB, want %.1f" % (n, db(peaks[n]), want))

    # A catch can land at any moment of a taunt: their peaks together must
    # fit, positive and negative sides apart.
    hi = lambda n: max(sounds[n])
    lo = lambda n: min(sounds[n])
    for c in CATCHES + (DROP,):
        for v in VOICES:
            if hi(c) + hi(v) > 127 or lo(c) + lo(v) < -128:
                bad("effect %d with voice %d can clip" % (c, v))
    # The catch that earns an extra bucket plays in the same frame as it.
    for c in CATCHES:
        if aligned_sum_peak(sounds[c], sounds[BONUS]) > 127:
            bad("effect %d together with %d clips" % (c, BONUS))
    return problems


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "sound")
    try:
        problems = check(folder)
    except (OSError, ValueError, wave.Error, EOFError) as e:
        problems = [str(e)]
    for p in problems:
        print("FAIL: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
