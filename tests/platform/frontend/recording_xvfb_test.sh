#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A session played in the window and played back headless.  Under Xvfb,
# xdotool plays a short game (Enter on the title screen, the button held
# and the mouse swept, clicks, a key, F10, a name for the hall of fame,
# Esc, Y and a key for the goodbye screen); the game records it with --record, and keeps the game's own
# recording in replays/ when it entered the table.  Played back headless in a
# folder of its own, the recording must give the same debug log, line for
# line with the same tick numbers, and the same files, byte for byte.
#
#   recording_xvfb_test.sh FIZZPOP DATA
set -u
exe=$1
data=$2
tools="xdotool"
logs="out play.out"
. "$(dirname "$0")/../../support/xvfb.sh"

mkdir "$work/window" "$work/headless"
head -c 9200 /dev/zero >"$work/window/fpc.dat"  # a table of the old form, every score 0
_DEBUG=5 SDL_AUDIODRIVER=dummy "$exe" --data "$data" --home "$work/window" --window \
  --record "$work/session.rec" >"$work/out" 2>&1 &
game=$!
win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null
xdotool mousemove --window "$win" 200 150
wait_title "$work/window/debug.out"
xdotool mousemove --window "$win" 260 200 key Return
sleep 3
xdotool mousedown 1
for sweep in 1 2 3 4 5 6; do
  for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- 30 0; sleep 0.06; done
  for _ in 1 2 3 4 5 6 7 8; do xdotool mousemove_relative -- -30 0; sleep 0.06; done
done
xdotool mouseup 1
sleep 0.5
xdotool click 1 key b
sleep 1
xdotool mousedown 1
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- -20 0; sleep 0.05; done
xdotool mouseup 1 key F10
sleep 6  # game over, then the hall of fame
# A name, if the score made the table (an empty one: any catch does); if
# it did not, T leaves the table and Enter starts another game.
xdotool type --delay 150 "Tom"
xdotool key Return
sleep 3
[ -n "$(ls "$work/window/replays" 2>/dev/null)" ] && { xdotool key Escape; sleep 2; }  # leaves the table
xdotool key Escape  # the exit dialog, on the title screen or in play
sleep 2
xdotool key y
sleep 3
xdotool key Return  # the goodbye screen
for _ in $(seq 300); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the game did not end after Esc and Y"
wait "$game" || fail "the game ended with status $?"
game=
[ -s "$work/session.rec" ] || fail "no recording"
grep -q '^initwave' "$work/window/debug.out" || fail "no wave was played"

"$exe" --headless --play "$work/session.rec" --data "$data" --home "$work/headless" >"$work/play.out" 2>&1 ||
  fail "the playback ended with status $?"
cmp "$work/window/debug.out" "$work/headless/debug.out" >/dev/null ||
  fail "the debug logs differ: $(diff "$work/window/debug.out" "$work/headless/debug.out" | head -20)"
for f in $(cd "$work/window" && ls); do
  [ -d "$work/window/$f" ] && continue  # replays/: kept by the recorded session only
  [ "$f" = window.cfg ] && continue    # the window's own, not the game's
  cmp "$work/window/$f" "$work/headless/$f" || fail "$f differs"
done
replay=$(ls "$work/window/replays"/*.rec 2>/dev/null | head -1)
if [ -n "$replay" ]; then
  "$exe" --headless --play "$replay" --data "$data" >"$work/play.out" 2>&1 || fail "the replay ended with status $?"
fi
echo "window session of $(stat -c %s "$work/session.rec") bytes, $(grep -c '' "$work/window/debug.out") log lines: played back the same"
