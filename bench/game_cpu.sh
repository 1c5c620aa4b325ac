#!/bin/sh
# What the game costs in a window: CPU use over a played minute (the mouse
# sweeping the buckets from side to side, the button held, waves running),
# next to a bare SDL program that shows a changing picture at the same frame
# rate, and on the idle title screen.  Runs everything under its own Xvfb.
#
#   bench/game_cpu.sh [build-folder] [seconds]
#
# Needs Xvfb and xdotool (packages xvfb, xdotool) and the build's game, data
# and bench/sdl programs (cmake --build build).
set -e
build=${1:-build}
secs=${2:-60}
game=$PWD/$build/fizzpop
data=$PWD/$build/data
floor=$PWD/$build/bench/sdl/sdl_floor
for p in "$game" "$floor"; do
  [ -x "$p" ] || { echo "missing $p: cmake --build $build" >&2; exit 1; }
done
for c in Xvfb xdotool; do
  command -v $c >/dev/null || { echo "$c is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
sweeper=
trap 'kill $sweeper $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/window.sh"

# start NAME COMMAND...: runs it in a folder of its own with the game's data.
start() {
  name=$1
  shift
  mkdir -p "$work/$name"
  cp "$data"/* "$work/$name/"
  (cd "$work/$name" && exec "$@" >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
}

# measure NAME: CPU share of one core of $pid over $secs seconds.
measure() {
  t0=$(cpu_ticks $pid)
  sleep "$secs"
  t1=$(cpu_ticks $pid)
  cpu=$(echo "$t0 $t1 $hz $secs" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / $4}')
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill -TERM $pid
  status=0
  wait $pid || status=$?
  printf '%-12s cpu %6s %% of a core   peak RSS %6d KiB   exit %d\n' "$1" "$cpu" "$hwm" "$status"
  eval "cpu_$1=$cpu"
}

# The game's window, once it is up.
window() {
  for _ in $(seq 100); do
    w=$(xdotool search --name '^Fizzpop$' 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "no game window" >&2
  exit 1
}

echo "Xvfb $DISPLAY, $secs s each, $(nproc) cores"

start floor "$floor"
sleep 3
measure floor

# A played minute: past the logo, Enter on the title screen, then the
# button held and the mouse swept while waves come and go.
start playing env FIZZPOP_HOST=sdl _DEBUG=5 "$game"
w=$(window)
sleep 8
xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
xdotool key Return
sleep 2
xdotool mousedown 1
(
  while :; do
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool mousemove_relative -- 24 0; sleep 0.05; done
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool mousemove_relative -- -24 0; sleep 0.05; done
  done
) &
sweeper=$!
sleep 2
measure playing
kill $sweeper 2>/dev/null || true
sweeper=
log=$work/playing/debug.out
echo "played: $(grep -c '^Starting new wave' "$log") waves started, up to wave" \
  "$(grep -o 'wave [0-9]* starting' "$log" | tail -1 | cut -d' ' -f2)," \
  "$(grep -c '^failedwave' "$log") missed; settings file $(stat -c %s "$work/playing/fizzpop.cfg" 2>/dev/null || echo 0) bytes"

# The title screen with nobody there.  Every 12 to 24 seconds the bomber
# speaks up and a bomb zooms for 2.5 s, which the window shows at the full
# frame rate; the seconds between are sampled too.
start idle env FIZZPOP_HOST=sdl "$game"
window >/dev/null
sleep 10
: >"$work/idle.each"
(
  prev=$(cpu_ticks $pid)
  while sleep 1; do
    cur=$(cpu_ticks $pid 2>/dev/null) || break
    echo $((cur - prev)) >>"$work/idle.each"
    prev=$cur
  done
) &
sampler=$!
measure idle
kill $sampler 2>/dev/null || true
sort -n "$work/idle.each" | awk -v hz="$hz" '{v[NR] = $1} END {
  if (NR) printf "idle, second by second: median %.2f %%, quietest %.2f %%, busiest %.2f %% of a core\n",
    v[int((NR + 1) / 2)] * 100 / hz, v[1] * 100 / hz, v[NR] * 100 / hz }'

echo "$cpu_playing $cpu_floor" | awk '{printf "playing/floor: cpu %.2fx (target 1.2x)\n", $1 / $2}'
echo "idle title screen: $cpu_idle % of a core over $secs s, animations included (target under 1 %)"
