#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What the SDL host costs, against a bare SDL program that shows the same
# frames: CPU use over a run (default 30 s) and peak memory, then the time
# from a change of the picture to its present.  Runs everything under its
# own Xvfb, one program after the other in the same run.
#
#   bench/sdl_cpu.sh [build-folder] [seconds]
#
# The host takes the presenter FIZZPOP_RENDERER names (auto when unset).
# Needs Xvfb (package xvfb) and the build's bench/sdl programs
# (cmake --build build --target sdl_floor sdl_load).
set -e
build=${1:-build}
secs=${2:-30}
floor=$PWD/$build/bench/sdl/sdl_floor
load=$PWD/$build/bench/sdl/sdl_load
needs="$floor $load"
. "$(dirname "$0")/window.sh"

# run NAME COMMAND...: CPU share of one core after a 3 s warm-up, and the
# peak resident memory of the whole run.
run() {
  name=$1
  start "$@"
  sleep 3
  measure "$name" "$secs"
}

echo "Xvfb $DISPLAY, $secs s each, $(nproc) cores"
run floor "$floor"
run host_busy "$load" busy
run host_idle "$load" idle
echo "$cpu_host_busy $cpu_floor $hwm_host_busy $hwm_floor" |
  awk '{printf "host/floor: cpu %.2fx (target 1.2x)   peak RSS %.2fx (+%d KiB)\n", $1 / $2, $3 / $4, $3 - $4}'
echo "idle host: $cpu_host_idle % of a core (target under 1 %)"
(cd "$work" && "$load" latency 2>&1 >/dev/null | grep -v -e '^ALSA' -e 'no sound') || true
