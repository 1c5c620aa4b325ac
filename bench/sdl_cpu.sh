#!/bin/sh
# What the SDL host costs, against a bare SDL program that shows the same
# frames: CPU use over a run (default 30 s) and peak memory, then the time
# from a change of the picture to its present.  Runs everything under its
# own Xvfb, one program after the other in the same run.
#
#   bench/sdl_cpu.sh [build-folder] [seconds]
#
# Needs Xvfb (package xvfb) and the build's bench/sdl programs
# (cmake --build build --target sdl_floor sdl_load).
set -e
build=${1:-build}
secs=${2:-30}
floor=$build/bench/sdl/sdl_floor
load=$build/bench/sdl/sdl_load
for p in "$floor" "$load"; do
  [ -x "$p" ] || { echo "missing $p: cmake --build $build --target sdl_floor sdl_load" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM
. "$(dirname "$0")/window.sh"

# measure NAME COMMAND...: CPU share of one core after a 3 s warm-up, and
# the peak resident memory of the whole run.
measure() {
  name=$1
  shift
  (cd "$work" && exec "$@" >/dev/null 2>"$work/$name.err") &
  pid=$!
  sleep 3
  t0=$(cpu_ticks $pid)
  sleep "$secs"
  t1=$(cpu_ticks $pid)
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill -TERM $pid
  status=0
  wait $pid || status=$?
  cpu=$(echo "$t0 $t1 $hz $secs" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / $4}')
  printf '%-22s cpu %6s %% of a core   peak RSS %6d KiB   exit %d\n' "$name" "$cpu" "$hwm" "$status"
  eval "cpu_$name=$cpu hwm_$name=$hwm"
}

echo "Xvfb $DISPLAY, $secs s each, $(nproc) cores"
measure floor "$PWD/$floor"
measure host_busy "$PWD/$load" busy
measure host_idle "$PWD/$load" idle
echo "$cpu_host_busy $cpu_floor $hwm_host_busy $hwm_floor" |
  awk '{printf "host/floor: cpu %.2fx (target 1.2x)   peak RSS %.2fx (+%d KiB)\n", $1 / $2, $3 / $4, $3 - $4}'
echo "idle host: $cpu_host_idle % of a core (target under 1 %)"
(cd "$work" && "$OLDPWD/$load" latency 2>&1 >/dev/null | grep -v '^ALSA') || true
