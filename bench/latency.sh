#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From the mouse (or a key) to the picture, side by side in one run on one
# private Xvfb, every window 960x720: the kit in bench/latency/ (xlat, an
# XTest + DAMAGE probe) against its floors (a bare Xlib window, a bare SDL2
# window surface), the DOSBox anchor showing its mouse driver's cursor in
# mode 13h, and the game:
#   dialog_surface, dialog_gpu   the exit dialog's cursor (Esc on the title
#                                screen), drawn at every poll of its loop
#   title_surface, title_gpu     the title screen's pointer, moved once a
#                                pass of its loop, a pass a tick
#   buckets                      the buckets on the play screen before its
#                                wave starts (relative moves; one frame a tick)
#   keys                         Esc on the title screen (the exit dialog
#                                opens) and N (it closes), at the centre
# The targets run one at a time in ROUNDS rounds, the order reversed every
# other round, so that a drifting load hits all alike.  Prints the kit's
# summary and the ratios: the dialog's cursor against DOSBox's (median at
# most 0.5 times, 95th percentile no worse), the title's and the buckets'
# against the game's frame (one BIOS tick, 54.93 ms), and the load average
# of the machine around the run.
#
#   bench/latency.sh [build-folder]
#   N=samples per target (300) ROUNDS=2 TARGETS="..." BEFORE=an older
#   fizzpop binary (its dialog and title measured beside, as before_*)
#
# Needs Xvfb, xdotool, xwininfo, dosbox, nasm, a C compiler, the X11,
# XDamage, XFixes and XTest headers and sdl2-config (the DOSBox anchor is
# left out, and said so, when dosbox or nasm is missing).
set -u
build=${1:-build}
KIT=$(cd "$(dirname "$0")/latency" && pwd)
FIZZ=$PWD/$build/fizzpop
DATA=$PWD/$build/data
BEFORE=${BEFORE:-}
N=${N:-300}
ROUNDS=${ROUNDS:-2}
TARGETS=${TARGETS:-"floor floor_sdl dosbox dialog_surface dialog_gpu title_surface title_gpu buckets keys"}
[ -n "$BEFORE" ] && TARGETS="$TARGETS before_dialog before_title"
[ -x "$FIZZ" ] || { echo "missing $FIZZ: cmake --build $build" >&2; exit 1; }
if ! command -v dosbox >/dev/null || ! command -v nasm >/dev/null; then
  echo "dosbox or nasm is not installed: the DOSBox anchor is left out"
  TARGETS=$(echo "$TARGETS" | tr ' ' '\n' | grep -vx dosbox | tr '\n' ' ')
fi
PER=$(((N + ROUNDS - 1) / ROUNDS))
OUT=$(mktemp -d)
mkdir -p "$OUT/bin" "$OUT/dos" "$OUT/dbhome"

XPID=
TPID=
cleanup() {
  [ -n "$TPID" ] && kill "$TPID" 2>/dev/null
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  rm -rf "$OUT"
}
trap cleanup EXIT INT TERM

cc -O2 -o "$OUT/bin/xlat" "$KIT/xlat.c" -lX11 -lXdamage -lXfixes -lXtst -lm || exit 1
cc -O2 -o "$OUT/bin/floor" "$KIT/floor.c" -lX11 || exit 1
cc -O2 -o "$OUT/bin/floor_sdl" "$KIT/floor_sdl.c" $(sdl2-config --cflags --libs) || exit 1
case " $TARGETS " in *" dosbox "*) nasm -f bin -o "$OUT/dos/MOUSE13.COM" "$KIT/mouse13.asm" || exit 1 ;; esac

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$OUT/display" 2>"$OUT/xvfb.log" &
XPID=$!
for _ in $(seq 50); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$OUT/display")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# wait_title LOG: until the debug log names the title screen's opening
# sound (its fade-in follows), then the fade and a margin.
wait_title() {
  for _ in $(seq 600); do
    grep -qE 'sfx_play\(1[05]\)' "$1" 2>/dev/null && { sleep 3; return 0; }
    sleep 0.1
  done
  return 1
}

# game TARGET ROUND EXE RENDERER: the game on its title screen in a folder
# of its own; sets TPID and WIN.
game() {
  local h=$OUT/home-$1-$2
  mkdir -p "$h"
  cp "$DATA"/* "$h/"
  (cd "$h" && _DEBUG=5 SDL_AUDIODRIVER=dummy exec "$3" --window --scale 3 --renderer "$4" \
    --data "$h" --home "$h") >"$OUT/$1-$2.log" 2>&1 &
  TPID=$!
  WIN=
  wait_title "$h/debug.out" || return
  WIN=$(xdotool search --pid "$TPID" 2>/dev/null | head -1)
}

# probe TARGET ROUND ARGS...: the kit's probe on $WIN, its samples in raw_TARGET_rROUND.tsv.
probe() {
  local t=$1 r=$2
  shift 2
  "$OUT/bin/xlat" -n "$PER" -w 5 -t 500 -s "$seed" -l "$t" -o "$OUT/raw_${t}_r$r.tsv" "$@" "$WIN" \
    >"$OUT/xlat_${t}_r$r.txt" 2>&1
  seed=$((seed + 1))
  grep SUMMARY "$OUT/xlat_${t}_r$r.txt" || tail -3 "$OUT/xlat_${t}_r$r.txt"
}

run_target() {
  local t=$1 r=$2
  WIN=
  case $t in
    floor)
      "$OUT/bin/floor" >"$OUT/$t-$r.log" 2>&1 &
      TPID=$!
      sleep 1
      WIN=$(xdotool search --name '^latency-floor$' | head -1)
      [ -n "$WIN" ] && probe "$t" "$r" -c ;;
    floor_sdl)
      SDL_AUDIODRIVER=dummy "$OUT/bin/floor_sdl" >"$OUT/$t-$r.log" 2>&1 &
      TPID=$!
      sleep 1
      WIN=$(xdotool search --name '^latency-floor-sdl$' | head -1)
      [ -n "$WIN" ] && probe "$t" "$r" -c ;;
    dosbox)
      (cd "$OUT/dos" && HOME=$OUT/dbhome exec dosbox -conf "$KIT/dosbox.conf") >"$OUT/$t-$r.log" 2>&1 &
      TPID=$!
      sleep 4
      WIN=$(xdotool search --name '^DOSBox' | head -1)
      [ -n "$WIN" ] && probe "$t" "$r" -c ;;
    dialog_* | before_dialog)
      local exe=$FIZZ renderer=${t#dialog_}
      [ "$t" = before_dialog ] && exe=$BEFORE renderer=surface
      game "$t" "$r" "$exe" "$renderer"
      if [ -n "$WIN" ]; then
        xdotool key --window "$WIN" Escape
        sleep 1
        probe "$t" "$r" -c
      fi ;;
    title_* | before_title)
      local exe=$FIZZ renderer=${t#title_}
      [ "$t" = before_title ] && exe=$BEFORE renderer=surface
      game "$t" "$r" "$exe" "$renderer"
      [ -n "$WIN" ] && probe "$t" "$r" -c ;;
    buckets)
      game "$t" "$r" "$FIZZ" surface
      if [ -n "$WIN" ]; then
        xdotool key --window "$WIN" Return
        sleep 3
        probe "$t" "$r" -B -d 60
      fi ;;
    keys)
      game "$t" "$r" "$FIZZ" surface
      [ -n "$WIN" ] && probe "$t" "$r" -k Escape,n -c -b -40,-20,40,20 ;;
  esac
  [ -z "$WIN" ] && echo "$t: no window" | tee -a "$OUT/errors.txt"
  kill "$TPID" 2>/dev/null
  wait "$TPID" 2>/dev/null
  TPID=
  sleep 0.5
}

echo "Xvfb $DISPLAY, windows 960x720, $N samples a target in $ROUNDS rounds, $(nproc) cores," \
  "load average $load_before at the start"
seed=1
for r in $(seq "$ROUNDS"); do
  order=$TARGETS
  [ $((r % 2)) = 0 ] && order=$(echo $TARGETS | tr ' ' '\n' | tac | tr '\n' ' ')
  for t in $order; do run_target "$t" "$r"; done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo
python3 "$KIT/analyze.py" "$OUT"/raw_*.tsv | tee "$OUT/report.txt"
echo

# The ratios, from the raw samples.
python3 - "$load_before" "$load_after" "$OUT"/raw_*.tsv <<'EOF'
import sys, math, collections
load_before, load_after = sys.argv[1], sys.argv[2]
TICK = 65536 / 1193182 * 1000
lat = collections.defaultdict(list)
for path in sys.argv[3:]:
    with open(path) as f:
        hdr = f.readline().rstrip("\n").split("\t")
        for line in f:
            v = dict(zip(hdr, line.rstrip("\n").split("\t")))
            if v["lat_ms"] != "NA":
                lat[v["label"]].append(float(v["lat_ms"]))
def pct(s, p):
    s = sorted(s)
    return s[max(0, min(len(s) - 1, math.ceil(p / 100 * len(s)) - 1))] if s else float("nan")
def med(t): return pct(lat[t], 50)
def p95(t): return pct(lat[t], 95)
print("Ratios (load average %s at the start, %s at the end):" % (load_before, load_after))
if lat["dosbox"]:
    print("  DOSBox's cursor: median %.2f ms, 95th percentile %.2f ms" % (med("dosbox"), p95("dosbox")))
    for t in ("dialog_surface", "dialog_gpu", "before_dialog"):
        if lat[t]:
            a, b = med(t) / med("dosbox"), p95(t) / p95("dosbox")
            ok = "" if t.startswith("before") else "  [%s]" % ("met" if a <= 0.5 and b <= 1 else "NOT met")
            print("  %-15s median %6.2f ms = %.2f x DOSBox's (target at most 0.50), 95th percentile %6.2f ms"
                  " = %.2f x (target at most 1.00)%s" % (t, med(t), a, p95(t), b, ok))
for t in ("floor", "floor_sdl"):
    if lat[t]:
        print("  %-15s median %6.2f ms, 95th percentile %6.2f ms (the floor)" % (t, med(t), p95(t)))
print("  The game's frame: one BIOS tick, %.2f ms; a loop paced by it answers in 0 to one frame" % TICK)
for t in ("title_surface", "title_gpu", "before_title", "buckets"):
    if lat[t]:
        s = lat[t]
        over = sum(1 for x in s if x > TICK + 5)
        print("  %-15s median %6.2f ms = %.2f frames, 95th percentile %6.2f ms = %.2f frames, max %.2f ms;"
              " %d of %d later than a frame and 5 ms" % (t, med(t), med(t) / TICK, p95(t), p95(t) / TICK,
                                                         max(s), over, len(s)))
for t in sorted(lat):
    if t.startswith("keys:"):
        print("  %-15s median %6.2f ms = %.2f frames, 95th percentile %6.2f ms" % (
            t, med(t), med(t) / TICK, p95(t)))
EOF
[ -s "$OUT/errors.txt" ] && cat "$OUT/errors.txt"
exit 0
