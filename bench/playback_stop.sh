#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# How soon a signal ends a playback caught in the worst place: the sound
# card catching up, sample by sample, with a wait ten days late (the
# tests' stuck_playback_driver, which hands the machine such points
# directly; the reader refuses them in a file).  Each of SIGTERM, SIGINT
# and SIGHUP, runs times: the fastest, the median and the slowest end, in
# milliseconds from the signal to the process's end.
#
#   bench/playback_stop.sh [build-folder] [runs]
set -e
build=${1:-build}
runs=${2:-20}
driver=$PWD/$build/tests/stuck_playback_driver
[ -x "$driver" ] || { echo "missing $driver: cmake --build $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for sig in TERM INT HUP; do
  : >"$work/times"
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -f "$work/said"
    TMPDIR=$work "$driver" >"$work/said" &
    pid=$!
    while ! grep -q "catching up" "$work/said" 2>/dev/null; do sleep 0.01; done
    sleep 0.3
    t0=$(date +%s%N)
    kill -"$sig" "$pid"
    wait "$pid" || true
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000)) >>"$work/times"
    i=$((i + 1))
  done
  left=$(find "$work" -maxdepth 1 -name 'fizzpop-play-*' | wc -l)
  sort -n "$work/times" | awk -v sig="$sig" -v left="$left" '
    { t[NR] = $1 / 1000 }
    END { printf "SIG%s: %d runs, fastest %.1f ms, median %.1f ms, slowest %.1f ms, folders left %d\n",
          sig, NR, t[1], t[int((NR + 1) / 2)], t[NR], left }'
done
