#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What the game costs in a window: CPU use over a played minute (the mouse
# sweeping the buckets from side to side, the button held, waves running),
# next to a bare SDL program that shows a changing picture at the same frame
# rate, and on the idle title screen.  Runs everything under its own Xvfb.
# The game takes the presenter FIZZPOP_RENDERER names (auto when unset).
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
needs="$game $floor xdotool"
. "$(dirname "$0")/window.sh"

echo "Xvfb $DISPLAY, $secs s each, $(nproc) cores"

start floor "$floor"
sleep 3
measure floor "$secs"

play playing env FIZZPOP_HOST=sdl _DEBUG=5 "$game"
measure playing "$secs"
played playing

# The title screen with nobody there.  Every 12 to 24 seconds the bomber
# speaks up and a bomb zooms for 2.5 s, which the window shows at the full
# frame rate; the seconds between are sampled too.
start idle env FIZZPOP_HOST=sdl "$game"
game_window >/dev/null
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
measure idle "$secs"
kill $sampler 2>/dev/null || true
sort -n "$work/idle.each" | awk -v hz="$hz" '{v[NR] = $1} END {
  if (NR) printf "idle, second by second: median %.2f %%, quietest %.2f %%, busiest %.2f %% of a core\n",
    v[int((NR + 1) / 2)] * 100 / hz, v[1] * 100 / hz, v[NR] * 100 / hz }'

echo "$cpu_playing $cpu_floor" | awk '{printf "playing/floor: cpu %.2fx (target 1.2x)\n", $1 / $2}'
echo "idle title screen: $cpu_idle % of a core over $secs s, animations included (target under 1 %)"
