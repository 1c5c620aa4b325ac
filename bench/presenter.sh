#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What the window's presenters cost, side by side in one run under a
# private Xvfb, every window 960x720, against the bare SDL programs of
# bench/sdl/sdl_floor.cpp (the renderer's floor, and the window surface's
# with whole frames and with a few moving boxes).  Prints the ratios that
# the window surface presenter (what FIZZPOP_RENDERER=auto takes on X11)
# is held to:
#   - playing (the mouse swept, the button held, waves running): the game's
#     CPU and peak RSS at most 0.4 times the bare renderer program's;
#   - the idle title screen, animations included, over 60 s: under 0.5 % of
#     a core;
#   - from exec to the first present of the logo: under 100 ms;
#   - a full-screen change (a fade step) presented within one refresh.
# The GPU presenter (FIZZPOP_RENDERER=gpu) is measured beside it.
#
#   bench/presenter.sh [build-folder] [seconds]    (default 20 s; idle 60 s)
#
# Needs Xvfb and xdotool (packages xvfb, xdotool) and the build's game, data
# and bench/sdl programs (cmake --build build).
set -e
build=${1:-build}
secs=${2:-20}
game=$PWD/$build/fizzpop
data=$PWD/$build/data
floor=$PWD/$build/bench/sdl/sdl_floor
load=$PWD/$build/bench/sdl/sdl_load
startup=$PWD/$build/bench/sdl/sdl_startup
needs="$game $floor $load $startup xdotool"
. "$(dirname "$0")/window.sh"

echo "Xvfb $DISPLAY (1280x1024x24), windows 960x720, $secs s each, $(nproc) cores"
echo
echo "The bare SDL programs, a 320x200 frame 18.2 times a second:"
for mode in renderer surface sprites; do
  start "floor_$mode" "$floor" "$mode"
  sleep 3
  measure "floor_$mode" "$secs"
done

echo
echo "The game playing (window surface, then GPU renderer):"
for r in surface gpu; do
  play "play_$r" env FIZZPOP_HOST=sdl FIZZPOP_RENDERER=$r _DEBUG=5 "$game"
  measure "play_$r" "$secs"
  played "play_$r"
done

echo
echo "The idle title screen over 60 s (window surface):"
start idle env FIZZPOP_HOST=sdl "$game"
game_window >/dev/null
sleep 10
measure idle 60

echo
echo "From exec to the logo, five starts each (the game's own program with its presents timed):"
for r in auto gpu; do
  for i in 1 2 3 4 5; do
    mkdir -p "$work/start_$r$i"
    cp "$data"/* "$work/start_$r$i/"
    (cd "$work/start_$r$i" &&
      FIZZPOP_RENDERER=$r FIZZPOP_EXEC_NS=$(date +%s%N) exec "$startup" >/dev/null 2>"$work/start_$r$i.err") ||
      true
    # The time taken and the CPU time used, in ms, on one line.
    grep -h -E '^(exec to the first present|CPU time)' "$work/start_$r$i.err" | awk '{printf "%s ", $(NF - 1)} END {print ""}'
  done >"$work/start_$r"
  sort -n "$work/start_$r" | awk -v r=$r '{t[NR] = $1} END {
    if (NR) printf "  %-8s exec to the first present of the logo: median %s ms, best %s, worst %s\n", r, t[int((NR + 1) / 2)], t[1], t[NR]
    else print "  " r ": no present of the logo" }'
  sort -n -k2 "$work/start_$r" | awk '{c[NR] = $2} END {
    if (NR) printf "           CPU time of the program until then: median %s ms, least %s, most %s\n", c[int((NR + 1) / 2)], c[1], c[NR] }'
  grep -h -E '^(presenter|exec to the end|fade-in)' "$work/start_${r}1.err" | sed 's/^/    /'
done
sort -n "$work/start_auto" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}' >"$work/start_median"
sort -n -k2 "$work/start_auto" | awk '{v[NR] = $2} END {print v[int((NR + 1) / 2)]}' >"$work/start_cpu"

echo
echo "Changes to the end of their present (the window surface; 300 each):"
for mode in fade latency; do
  (cd "$work" && FIZZPOP_RENDERER=auto "$load" $mode 2>&1 >/dev/null | grep -v -e '^ALSA' -e '^sdl_load' -e 'no sound') |
    tee "$work/$mode.txt" | sed 's/^/  /'
done
fade_end=$(grep 'to the end' "$work/fade.txt" | sed 's/.*: *//')
fade_late=$(grep 'later than one refresh' "$work/fade.txt" | sed 's/.*: *//')

echo
echo "Ratios and targets:"
echo "$cpu_play_surface $cpu_floor_renderer $hwm_play_surface $hwm_floor_renderer" | awk '{
  printf "  playing, CPU:       game %.2f %% / bare renderer %.2f %% = %.2f (target at most 0.40)\n", $1, $2, $1 / $2
  printf "  playing, peak RSS:  game %d KiB / bare renderer %d KiB = %.2f (target at most 0.40)\n", $3, $4, $3 / $4 }'
echo "$cpu_play_gpu $cpu_floor_renderer $hwm_play_gpu $hwm_floor_renderer" | awk '{
  printf "  (GPU presenter:     CPU %.2f, peak RSS %.2f of the bare renderer)\n", $1 / $2, $3 / $4 }'
echo "$cpu_play_surface $cpu_floor_sprites" | awk '{
  printf "  (window surface:    CPU %.2f of the bare surface program moving six boxes)\n", $1 / $2 }'
echo "  idle title screen:  $cpu_idle % of a core over 60 s (target under 0.5 %)"
echo "  exec to the logo:   $(cat "$work/start_median") ms, median of five (target under 100 ms);" \
  "the program's CPU time until then $(cat "$work/start_cpu") ms"
echo "  a fade step:        from the change to the end of its present $fade_end;" \
  "$fade_late later than one refresh (target within one refresh, 14.29 ms at 70 Hz)"
