#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a player handles it, under Xvfb with a window manager:
#   - its size and place are remembered: moved and resized by xdotool, it
#     opens there again next time;
#   - Alt+Pause stops the whole machine and says "Paused" in the title
#     bar: the debug log, which names the tick of every sound, gets no line
#     while paused, and the first tick after it follows the last one before
#     as if no time had passed; the session, recorded, plays back headless
#     to the same debug log;
#   - with --pause-on-focus-loss, the window paused while another has the
#     focus, and goes on when it is back;
#   - a screenshot is named in the title bar for a few seconds.
#
#   window_xvfb_test.sh FIZZPOP DATA
set -u
exe=$1
data=$2
tools="openbox xdotool xprop"
logs="out wm.log"
. "$(dirname "$0")/../../../support/xvfb.sh"
window_manager
mkdir "$work/home" "$work/headless"

# Starts the game with these options; its window in $win.
start() {
  _DEBUG=5 SDL_AUDIODRIVER=dummy "$exe" --data "$data" --home "$work/home" "$@" >"$work/out" 2>&1 &
  game=$!
  win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
  [ -n "$win" ] || fail "no window"
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null
}
# The window manager closes the window (Alt+F4), which ends the game.
quit() {
  xdotool windowactivate --sync "$win" 2>/dev/null
  xdotool key alt+F4
  for _ in $(seq 300); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "the game did not end when its window was closed"
  wait "$game" || fail "the game ended with status $?"
  game=
}
title() { xdotool getwindowname "$win"; }
geometry() { xdotool getwindowgeometry "$win" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p; s/.*Geometry: //p' | tr '\n' ' '; }
# The ticks of the debug log's sound lines, one a line.
ticks() { sed -n 's/.* at tick \([0-9]*\).*/\1/p' "$work/home/debug.out"; }

# --- size and place
start --window --scale 2
sleep 2
xdotool windowsize --sync "$win" 700 530
xdotool windowmove --sync "$win" 120 90
sleep 1
left=$(geometry)
quit
grep -q '^size 700 530$' "$work/home/window.cfg" || fail "size not kept: $(cat "$work/home/window.cfg")"
start
sleep 2
[ "$(geometry)" = "$left" ] || fail "the window opened at $(geometry), not at $left where it was left"
echo "size and place: left at $left, opened there again"

# --- a screenshot named in the title bar, for a few seconds
xdotool key ctrl+F5
sleep 1
[ "$(title)" = "Fizzpop - saved fizzpop0001.png" ] || fail "title after Ctrl+F5: $(title)"
sleep 5
[ "$(title)" = "Fizzpop" ] || fail "title still $(title) after 6 s"
quit
echo "screenshot: named in the title bar, then gone"

# --- Alt+Pause in a recorded game
rm -f "$work/home/debug.out"
start --window --record "$work/session.rec"
wait_title "$work/home/debug.out"
xdotool mousemove --window "$win" 200 200 key Return
sleep 3
xdotool mousedown 1  # the wave starts: every bomb dropped is a sound with its tick
sleep 4
xdotool key alt+Pause
sleep 0.5
[ "$(title)" = "Fizzpop - Paused" ] || fail "title while paused: $(title)"
before=$(ticks | tail -1)
lines=$(grep -c '' "$work/home/debug.out")
sleep 6  # 109 ticks of the machine, had it run
[ "$(grep -c '' "$work/home/debug.out")" = "$lines" ] || fail "the debug log grew while paused"
xdotool key alt+Pause
sleep 0.5
[ "$(title)" = "Fizzpop" ] || fail "title after the pause: $(title)"
sleep 2
after=$(ticks | awk -v t="$before" '$1 > t { print; exit }')
[ -n "$before" ] && [ -n "$after" ] || fail "no sound logged around the pause"
# Sounds come 42 ticks apart at most; 6.5 s of pause alone would be 118.
[ $((after - before)) -lt 80 ] || fail "tick $before before the pause, $after after it: the clock ran on"
xdotool mouseup 1 key F10
sleep 6  # game over, then the hall of fame
quit
"$exe" --headless --play "$work/session.rec" --data "$data" --home "$work/headless" >"$work/play.out" 2>&1 ||
  fail "the playback ended with status $?"
cmp "$work/home/debug.out" "$work/headless/debug.out" >/dev/null ||
  fail "the debug logs differ: $(diff "$work/home/debug.out" "$work/headless/debug.out" | head -20)"
echo "Alt+Pause: ticks $before and $after on either side, the log still while paused; the recording played back the same"

# --- the focus lost, with --pause-on-focus-loss (remembered)
start --pause-on-focus-loss
sleep 2
xdotool windowminimize --sync "$win"
sleep 1
[ "$(title)" = "Fizzpop - Paused" ] || fail "title without the focus: $(title)"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowmap --sync "$win"
sleep 1
[ "$(title)" = "Fizzpop" ] || fail "title with the focus back: $(title)"
quit
grep -q '^pause-on-focus-loss 1$' "$work/home/window.cfg" || fail "--pause-on-focus-loss not kept"
echo "focus: paused while away, on again when back; the setting kept"
