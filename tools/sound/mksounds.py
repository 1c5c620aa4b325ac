#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the game's sound sources: assets/sound/*.wav and fpsfx.manifest.

    python3 tools/sound/mksounds.py [OUTDIR]

The effects are synthesized here; the bomber's voice is spoken by espeak-ng
and roughened with sox.  Output is 8-bit unsigned mono at 11025 Hz, the
rate the game mixes at.  The files are committed, so a build needs neither
program; run this again after changing a sound, then listen and look
(`sox F -n stat`, `sox F -n spectrogram -o F.png`).  Random parts are
seeded, so a run with the same espeak-ng and sox gives the same files.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave

sys.dont_write_bytecode = True  # keep the tree free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checksounds  # noqa: E402
from dsp import (RATE, n_of, mix_into, white, brown,  # noqa: E402
                 envelope, decay, shape, saturate, filt, sweep_filt, tone,
                 square_partials, dc_block, fade, trim, limit)

# Peak levels, dB below full scale.  Catch and drop sounds leave room for a
# taunt playing at the same moment (the mixer clamps the sum), and the
# voices sit 6 dB under the loudest effect.
LOUD_DB = -3.0
CATCH_DB = -5.0
JINGLE_DB = -5.5
DROP_DB = -12.0
VOICE_DB = LOUD_DB - 6.0
# Speech peaks far above its average: each voice is limited (by at most
# VOICE_MAX_SQUEEZE_DB) until its loudest stretch is this loud, so that
# 6 dB under the effects' peak it still holds its own next to them, and
# all taunts sound equally loud.
VOICE_LOUD_DB = -18.5
VOICE_MAX_SQUEEZE_DB = 10.0


def finish(x, peak_db, fade_in=0.004, fade_out=0.02):
    """DC blocked, soft edges, peak at peak_db; returns signed 8-bit."""
    x = fade(dc_block(x), fade_in, fade_out)
    peak = max(abs(v) for v in x)
    target = 128.0 * 10 ** (peak_db / 20)
    x = [v * target / peak for v in x]
    # A tail that has sunk under the 8-bit step would only come out as
    # stray one-step blips: end the sound where it gets there.
    end = len(x)
    while end > 1 and abs(x[end - 1]) < 1.5:
        end -= 1
    if end + n_of(0.01) < len(x):
        x = fade(x[:end + n_of(0.01)], 0.0, fade_out)
    # Rounding without dither: quiet stretches stay truly silent.
    return [max(-128, min(127, int(round(v)))) for v in x]


# ---------------------------------------------------------------- effects

def note(freq, secs, partials, tau, vib=(0.0, 0.0), taus=None):
    """One struck note that dies away and ends without a click."""
    n = n_of(secs)
    body = shape(tone(n, freq, partials, vibrato=vib, taus=taus), decay(n, 0.003, tau))
    return fade(body, 0.0, min(0.1, secs / 3))


def explode(rng):
    """A bomb hitting the ground: crack, boom, rolling rumble, debris."""
    total = n_of(1.8)
    out = [0.0] * total
    # The crack: a few milliseconds of bright noise.
    crack = shape(filt(white(n_of(0.05), rng), "hp", 900),
                  decay(n_of(0.05), 0.001, 0.008))
    mix_into(out, crack, 0.0, 0.9)
    # The boom: noise whose brightness falls away quickly.
    n = n_of(1.2)
    body = sweep_filt(white(n, rng), "lp", 2400, 120, q=0.9)
    body = sweep_filt(body, "lp", 2400, 120, q=0.6)
    mix_into(out, fade(shape(body, decay(n, 0.004, 0.28)), 0.0, 0.1), 0.0, 2.2)
    # A falling thump underneath gives it weight.
    n = n_of(0.5)
    thump = tone(n, 110, ((1.0, 1.0), (2.0, 0.3)), glide=38)
    mix_into(out, fade(shape(thump, decay(n, 0.003, 0.12)), 0.0, 0.05), 0.0, 0.8)
    # The rumble rolls on and dies slowly.
    n = n_of(1.75)
    rumble = filt(filt(brown(n, rng), "lp", 320), "hp", 40)
    wobble = filt(white(n, rng), "lp", 6)
    wmax = max(abs(v) for v in wobble)
    rumble = [v * (0.75 + 0.25 * w / wmax) for v, w in zip(rumble, wobble)]
    env = envelope(n, [(0, 0), (0.03, 1.0), (0.6, 0.7), (1.75, 0)])
    env = [e * e for e in env]
    mix_into(out, shape(rumble, env), 0.02, 1.5)
    # Debris: sparse ticks and pebbles, thinning out.
    t = 0.08
    while t < 1.3:
        n = n_of(0.012)
        tick = shape(filt(white(n, rng), "bp", rng.uniform(700, 3000), 3),
                     decay(n, 0.0005, 0.003))
        mix_into(out, tick, t, rng.uniform(0.2, 0.6) * (1.3 - t))
        t += rng.expovariate(1 / (0.015 + 0.05 * t))
    return finish(saturate(out, 1.3), LOUD_DB, fade_out=0.15)


def opening(rng):
    """The title's special opening: a match strikes, a fuse fizzes, a bomb
    goes pop and a bright chord rings out."""
    out = [0.0] * n_of(2.6)
    # Match strike: a short scratchy burst.
    n = n_of(0.09)
    strike = shape(filt(white(n, rng), "bp", 2600, 1.2),
                   envelope(n, [(0, 0), (0.01, 1), (0.03, 0.5), (0.09, 0)]))
    mix_into(out, strike, 0.02, 0.8)
    # The fuse: hiss that crackles and grows as it burns down.
    n = n_of(0.95)
    hiss = filt(filt(white(n, rng), "hp", 2500), "lp", 5000)
    flicker = filt(white(n, rng), "lp", 35)
    fmax = max(abs(v) for v in flicker)
    env = envelope(n, [(0, 0), (0.08, 0.35), (0.85, 0.8), (0.95, 0.2)])
    fuse = [h * e * (0.6 + 0.4 * f / fmax) for h, e, f in zip(hiss, env, flicker)]
    mix_into(out, fuse, 0.1, 0.55)
    t = 0.15
    while t < 1.0:
        n = n_of(0.006)
        spark = shape(filt(white(n, rng), "hp", 3000), decay(n, 0.0003, 0.0015))
        mix_into(out, spark, t, rng.uniform(0.2, 0.6))
        t += rng.expovariate(1 / 0.03)
    # The pop: a short, punchy burst and a thump.
    n = n_of(0.45)
    bang = sweep_filt(white(n, rng), "lp", 4000, 200, q=0.8)
    mix_into(out, shape(bang, decay(n, 0.002, 0.07)), 1.05, 1.6)
    n = n_of(0.25)
    mix_into(out, shape(tone(n, 160, glide=60), decay(n, 0.002, 0.06)), 1.05, 0.8)
    # The chord: bell-like tones of C major, struck one after another.
    bell = ((1.0, 1.0), (2.0, 0.45), (3.0, 0.2), (4.2, 0.12))
    taus = (0.6, 0.35, 0.2, 0.1)
    for k, f in enumerate((523.25, 659.25, 783.99, 1046.5)):
        ring = note(f, 1.45 - 0.04 * k, bell, 0.9, vib=(5.5, 0.003), taus=taus)
        mix_into(out, ring, 1.08 + 0.04 * k, 0.32)
    return finish(saturate(out, 1.2), LOUD_DB, fade_out=0.2)


def fizz(rng):
    """A caught bomb's fuse doused: a short bubbling hiss."""
    n = n_of(0.30)
    hiss = filt(filt(white(n, rng), "hp", 2200), "bp", 4200, 0.8)
    bubbles = filt(white(n, rng), "lp", 60)
    bmax = max(abs(v) for v in bubbles)
    env = envelope(n, [(0, 0), (0.006, 1.0), (0.06, 0.7), (0.3, 0)])
    out = [h * e * (0.55 + 0.45 * b / bmax) for h, e, b in zip(hiss, env, bubbles)]
    # A little "plip" of water at the very start.
    m = n_of(0.05)
    plip = shape(tone(m, 700, glide=1300), decay(m, 0.002, 0.012))
    mix_into(out, plip, 0.0, 0.35)
    return finish(saturate(out, 2.5), CATCH_DB, fade_out=0.03)


def pop(rng):
    """A caught bomb going pop like a cork: a snap and a hollow "pok"."""
    n = n_of(0.12)
    out = [0.0] * n
    m = n_of(0.008)
    mix_into(out, shape(filt(white(m, rng), "hp", 1500), decay(m, 0.0003, 0.0015)), 0.0, 0.8)
    m = n_of(0.09)
    body = tone(m, 1250, ((1.0, 1.0), (2.0, 0.15)), glide=520)
    mix_into(out, shape(body, decay(m, 0.0015, 0.022)), 0.002, 1.0)
    hollow = filt(shape(white(m, rng), decay(m, 0.001, 0.01)), "bp", 650, 8)
    mix_into(out, hollow, 0.002, 2.5)
    return finish(saturate(out, 1.5), CATCH_DB, fade_out=0.02)


def drop(rng):
    """The bomber letting a bomb go: a dry latch click."""
    n = n_of(0.06)
    out = [0.0] * n
    m = n_of(0.03)
    for at, freq, gain in ((0.0, 2300, 1.0), (0.007, 1250, 0.7)):
        ring = filt(shape(white(m, rng), decay(m, 0.0002, 0.002)), "bp", freq, 6)
        mix_into(out, ring, at, gain)
    return finish(out, DROP_DB, fade_in=0.001, fade_out=0.01)


def newgame(rng):
    """A new game: a quick rising call to arms."""
    out = [0.0] * n_of(1.0)
    sq = square_partials(5)
    for k, f in enumerate((392.0, 523.25, 659.25, 783.99)):
        mix_into(out, note(f, 0.16, sq, 0.09), 0.085 * k, 0.55)
    last = note(1046.5, 0.62, sq, 0.3, vib=(6.0, 0.006))
    mix_into(out, last, 0.34, 0.6)
    mix_into(out, note(523.25, 0.62, sq, 0.3), 0.34, 0.3)
    return finish(out, JINGLE_DB, fade_out=0.05)


def bonus(rng):
    """An extra bucket: a bright glockenspiel run ending on a sparkle."""
    out = [0.0] * n_of(0.95)
    glock = ((1.0, 1.0), (2.76, 0.3), (5.4, 0.1))
    taus = (0.35, 0.08, 0.03)

    def bell(freq, secs):
        return note(freq, secs, glock, 0.3, taus=taus)

    for k, f in enumerate((1046.5, 1318.5, 1568.0)):
        mix_into(out, bell(f, 0.3), 0.06 * k, 0.5)
    for f in (2093.0, 2637.0):
        mix_into(out, bell(f, 0.75), 0.18, 0.4)
    # A shimmer of fast alternation over the last chord.
    for k in range(6):
        mix_into(out, bell(3136.0 if k % 2 else 2637.0, 0.12), 0.26 + 0.05 * k,
                 0.15 * (1 - k / 6))
    return finish(out, JINGLE_DB, fade_out=0.08)


# ------------------------------------------------------------------ voices

# What the bomber says, in the order of the game's taunt table (taunt n is
# effect 100 + n), as the game prints it and as espeak-ng is told to say it.
# Shouted words go up in pitch and volume; the laughs are written out so
# that the synthesizer laughs instead of spelling them.
LOUD = '<prosody pitch="+25%" volume="+40%">'
SLOW = '<prosody rate="80%">'
END = '</prosody>'
TAUNTS = [
    ("No more Mr. Nice Guy...", SLOW + "No more Mister Nice Guy..." + END),
    ("Now I'll get you!", "Now I'll get you!"),
    ("I've got you now!", "I've got you now!"),
    ("You're dead meat, pal.", "You're dead meat, pal."),
    ("Hahahah!", "Ha ha ha haah!"),
    ("I'm INSANE!!!  HAHAHA!", "I'm " + LOUD + "insane!" + END + " Ha ha haa!"),
    ("YOU WILL DIE!", LOUD + "You will die!" + END),
    ("DIE, MORTAL!!", LOUD + "Die, mortal!" + END),
    ("Smoke this bomb...", SLOW + "Smoke this bomb..." + END),
    ("Try and catch THIS...", "Try and catch " + LOUD + "this!" + END),
    ("Eat my shorts!", "Eat my shorts!"),
    ("I WILL GET YOU!!!", LOUD + "I will get you!" + END),
    ("Getting tired yet?", "Getting tired yet?"),
    ("Fizzpop!  I LOVE BOMBS!", "Fizzpop! " + LOUD + "I love bombs!" + END),
    ("FIRE FIRE FIRE!!!", LOUD + "Fire, fire, fire!" + END),
    ("Now I'm ticked off...", "Now I'm ticked off..."),
    ("I am the God of Hellfire!", "I am the God of " + LOUD + "Hellfire!" + END),
    ("You make me SO angry!!", "You make me " + LOUD + "so angry!" + END),
    ("Stop catching my bombs!", "Stop catching my bombs!"),
    # Phonemes for a drawn-out cry; the space before the closing tag keeps
    # the synthesizer from reading the tag aloud.
    ("Aaaaaargh!", '<prosody pitch="+25%" volume="+40%" rate="60%">'
                   "[['A::@g]] " + END),
    ("You've been lucky so far!", "You've been lucky so far!"),
    ("I will destroy you now...", SLOW + "I will destroy you now..." + END),
    ("All right, you're dead!", "All right, you're dead!"),
    ("Aaaaa-HA HA HA!", "Aaaah " + LOUD + "ha ha ha!" + END),
]

# A deep, slow, British-sounding voice; low amplitude so the shouted words
# do not clip inside the synthesizer.
ESPEAK = ["espeak-ng", "-m", "-v", "en-gb+m3", "-s", "135", "-p", "22", "-a", "55"]
# A growl an octave down, mixed under the voice, makes it bigger.
SUB_CHAIN = ["pitch", "-1200", "lowpass", "900", "vol", "0.45"]
# Grit, a metallic doubling, a little room, and even levels; then the
# game's rate.
VOICE_CHAIN = ["highpass", "90", "overdrive", "6", "echo", "0.8", "0.8", "30", "0.3",
               "reverb", "20", "50", "40", "compand", "0.01,0.2",
               "6:-60,-60,-30,-16,0,-6", "-3", "rate", "-v", str(RATE)]


def read_wav16(path):
    """Samples of a 16-bit mono WAV as floats in -1..1, and its rate."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit("mksounds: %s is not 16-bit mono" % path)
        rate, raw = w.getframerate(), w.readframes(w.getnframes())
    return [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768.0
            for i in range(0, len(raw), 2)], rate


def voice(spoken, tmp):
    raw, sub, out = (os.path.join(tmp, f) for f in ("raw.wav", "sub.wav", "out.wav"))
    subprocess.run(ESPEAK + ["-w", raw, "<speak>" + spoken + "</speak>"], check=True)
    if max(abs(v) for v in read_wav16(raw)[0]) > 0.97:
        sys.exit("mksounds: espeak-ng clips %r; lower its -a" % spoken)
    # -R: the same dither on every run, so the files only change when a
    # sound is changed.
    subprocess.run(["sox", "-R", raw, sub] + SUB_CHAIN, check=True)
    subprocess.run(["sox", "-R", "-m", raw, sub, "-b", "16", out] + VOICE_CHAIN, check=True)
    x, rate = read_wav16(out)
    if rate != RATE:
        sys.exit("mksounds: sox gave %d Hz" % rate)
    x = trim(x)
    # All-pass stages smear each sharp glottal pulse over a few
    # milliseconds: the ear hears no change, but the peaks drop, so the
    # limiter has less to do.
    for freq in (150, 300, 450, 700, 1100, 1700):
        x = filt(x, "ap", freq, 1.0)
    peak = max(abs(v) for v in x)
    x = [v / peak for v in x]
    # Squeeze each line just enough to reach the common loudness.
    lo, hi = 0.0, VOICE_MAX_SQUEEZE_DB
    for _ in range(8):
        mid = (lo + hi) / 2
        s = finish(limit(x, 10 ** (-mid / 20)), VOICE_DB, fade_in=0.005, fade_out=0.04)
        lo, hi = (lo, mid) if checksounds.db(checksounds.loudness(s)) > VOICE_LOUD_DB else (mid, hi)
    return finish(limit(x, 10 ** (-hi / 20)), VOICE_DB, fade_in=0.005, fade_out=0.04)


# ---------------------------------------------------------------- manifest

# Load classes: the database puts higher classes into memory first (smallest
# first within a class) and drops what fits nowhere, so the sounds heard all
# through play come first and the long, rare ones last.
CLASSES = """\
# Load classes: higher loads first; what does not fit is dropped.
#   3  heard all through play: explosion, catches, the drop click
#   2  game events: new game, extra bucket
#   1  the bomber's voice
#   0  the title's special opening (every fourth title screen only)
"""

EFFECTS = [
    # number, file stem, name, class, maker
    (10, "explode", "explode", 3, explode),
    (15, "opening", "opening", 0, opening),
    (20, "fizz", "fizz", 3, fizz),
    (21, "pop", "pop", 3, pop),
    (30, "drop", "drop", 3, drop),
    (35, "newgame", "newgame", 2, newgame),
    (40, "bonus", "bonus", 2, bonus),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "sound")
    os.makedirs(outdir, exist_ok=True)
    for tool in ("espeak-ng", "sox"):
        if not shutil.which(tool):
            sys.exit("mksounds: %s is needed (apt-get install %s)" % (tool, tool))

    lines = ["# Sound effects of the game, for mkdata: one record a line,",
             "#     NUMBER FILE NAME CLASS",
             "# NUMBER is the effect number the game plays, FILE a WAV file beside",
             "# this one (8-bit unsigned mono, 11025 Hz), NAME one word, CLASS the",
             "# load class below.  '#' starts a comment, also after a record.",
             "# Written by tools/sound/mksounds.py: change the sounds there.",
             "#"] + CLASSES.splitlines() + [""]
    for number, stem, name, cls, maker in EFFECTS:
        rng = random.Random(number)
        checksounds.write_wav8(os.path.join(outdir, stem + ".wav"), maker(rng))
        lines.append("%-4d %-14s %-9s %d" % (number, stem + ".wav", name, cls))
    lines.append("")
    lines.append("# The bomber's voice: taunt n is effect 100 + n.")
    with tempfile.TemporaryDirectory(prefix="mksounds.") as tmp:
        for n, (shown, spoken) in enumerate(TAUNTS):
            stem = "taunt%02d" % n
            checksounds.write_wav8(os.path.join(outdir, stem + ".wav"), voice(spoken, tmp))
            lines.append("%-4d %-14s %-9s %d  # %s" % (100 + n, stem + ".wav", stem, 1, shown))
    with open(os.path.join(outdir, "fpsfx.manifest"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")

    problems = checksounds.check(outdir)
    for p in problems:
        print("FAIL: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
