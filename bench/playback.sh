#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# How fast a recording plays back headless, and how big a played minute is.
#
#   bench/playback.sh [build-folder] [window-seconds]
#
# First a ten-minute game played headless by a script (the mouse swept and
# the button clicked, and the cheat menu giving the buckets back now and
# then, so that the game lasts) with --record; its playback with
# --headless --play is timed, best of three.  Then, where Xvfb and xdotool
# are installed, a game played in the window by xdotool for about
# window-seconds (120) with --record, the mouse moved in uneven steps as a
# hand moves it and the buckets given back now and then: the size of a
# played minute in the window, and its playback timed the same way.  Needs the build's game and data.
set -e
build=${1:-build}
secs=${2:-120}
game=$PWD/$build/fizzpop
data=$PWD/$build/data
[ -x "$game" ] || { echo "missing $game: cmake --build $build" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
player=
trap 'kill $player $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM

now() { date +%s.%N; }

# timed FILE: the best of three headless playbacks of FILE, in seconds.
timed() {
  best=
  for _ in 1 2 3; do
    rm -rf "$work/again" && mkdir "$work/again"
    t0=$(now)
    "$game" --headless --play "$1" --data "$data" --home "$work/again" >/dev/null
    t1=$(now)
    best=$(echo "$t0 $t1 ${best:-999}" | awk '{d = $2 - $1; print (d < $3) ? d : $3}')
  done
  echo "$best"
}

# The headless game: 10920 ticks are ten minutes.
awk 'BEGIN {
  print "wait 130\nkey enter\nwait 30"
  for (t = 160; t < 11090; ) {
    print "mouse down left"
    for (w = 12; w >= -12; w -= 24) for (i = 0; i < 12; i++) { print "mouse move " w " 0\nwait 1"; t++ }
    print "mouse up left"
    if (++n % 2 == 0) { print "down lalt\ndown f3\nwait 2\nup f3\nup lalt\nwait 5\nkey 1\nwait 3"; t += 10 }
  }
  print "key f10\nwait 100\nkey esc\nwait 20\nkey esc\nwait 20\nkey y\nwait 60\nkey enter\nwait 40"
}' >"$work/ten.script"
mkdir "$work/headless"
t0=$(now)
"$game" --script "$work/ten.script" --data "$data" --home "$work/headless" --record "$work/ten.rec" >/dev/null
t1=$(now)
size=$(stat -c %s "$work/ten.rec")
echo "headless: a ten-minute game ran in $(echo "$t0 $t1" | awk '{printf "%.2f", $2 - $1}') s;" \
  "its recording is $size bytes ($(echo "$size" | awk '{printf "%.0f", $1 / 10}') bytes a minute)"
echo "headless: playback of the ten-minute game: $(timed "$work/ten.rec" | awk '{printf "%.3f", $1}') s (best of 3)"

for c in Xvfb xdotool; do
  command -v $c >/dev/null || { echo "window: skipped, $c is not installed"; exit 0; }
done
. "$(dirname "$0")/window.sh"
mkdir "$work/window"
started=$(now)
_DEBUG=5 SDL_AUDIODRIVER=dummy "$game" --data "$data" --home "$work/window" --window --record "$work/window.rec" \
  >"$work/window.out" 2>&1 &
player=$!
win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
xdotool windowfocus "$win" 2>/dev/null || true
sleep 9
xdotool mousemove --window "$win" 260 200 key Return
sleep 2
# A hand's motion is never as even as a script's: steps of 1 to 40 pixels
# across and -3 to 3 down, so that the packing has no easy pattern; 20
# steps a second, a click every 24.
awk -v n="$((secs * 30))" 'BEGIN {
  srand(7)
  for (i = 0; i < n; i++) {
    way = (int(i / 12) % 2) ? -1 : 1
    print way * (1 + int(rand() * 40)), int(rand() * 7) - 3
  }
}' >"$work/moves"
xdotool mousedown 1
end=$(echo "$(now) $secs" | awk '{printf "%.3f", $1 + $2}')
i=0
while read -r dx dy; do
  xdotool mousemove_relative -- "$dx" "$dy"
  i=$((i + 1))
  [ $((i % 24)) = 0 ] && xdotool mouseup 1 mousedown 1
  # Now and then the cheat menu gives the buckets back, so that the game
  # lasts as long as the run (the score then counts for nothing).
  if [ $((i % 240)) = 0 ]; then
    xdotool keydown alt key F3 keyup alt
    sleep 0.3
    xdotool key 1
  fi
  [ "$(echo "$(now) $end" | awk '{print ($1 >= $2)}')" = 1 ] && break
  sleep 0.03
done <"$work/moves"
xdotool mouseup 1
kill -TERM $player
wait $player || true
player=
minutes=$(echo "$started $(now)" | awk '{print ($2 - $1) / 60}')
size=$(stat -c %s "$work/window.rec")
waves=$(grep -c '^initwave' "$work/window/debug.out" 2>/dev/null || echo 0)
echo "window: $(echo "$minutes" | awk '{printf "%.2f", $1}') minutes ($i moves of the mouse," \
  "$waves waves) recorded in $size bytes: $(echo "$size $minutes" | awk '{printf "%.0f", $1 / $2}') bytes a minute"
t=$(timed "$work/window.rec")
echo "window: its playback took $(echo "$t" | awk '{printf "%.3f", $1}') s," \
  "$(echo "$t $minutes" | awk '{printf "%.3f", $1 / $2 * 10}') s for ten minutes at that rate"
