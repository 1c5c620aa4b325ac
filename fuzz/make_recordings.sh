#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the seed recordings of the recording targets (fuzz/corpus/
# recfile_read, which fuzz/corpus/playback names too): short sessions of
# this build's game, headless and in a window under Xvfb (played by
# xdotool), each once in a fresh player folder and once in one that holds
# the player's files of an earlier game.
#
#   fuzz/make_recordings.sh BUILD
set -eu
build=$(cd "$1" && pwd)
game=$build/fizzpop
data=$build/data
out=$(cd "$(dirname "$0")" && pwd)/corpus/recfile_read
mkdir -p "$out"
work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export TZ=UTC FIZZPOP_EPOCH=946728000

# A game with a name in the table, to leave player's files behind.
mkdir "$work/files"
head -c 9200 /dev/zero >"$work/files/fpc.dat"
printf 'wait 130\nkey enter\nwait 30\nmouse down left\nwait 200\nkey f10\nwait 60\ntype "Seed\\n"\nwait 30\nquit\n' >"$work/game.script"
"$game" --data "$data" --home "$work/files" --script "$work/game.script" >/dev/null

headless() {  # NAME HOME: the title screen, the hall of fame, the audio menu, a game begun
  printf 'wait 130\nkey h\nwait 20\nkey esc\nwait 20\nkey f5\nwait 10\nkey 2\nwait 30\nkey enter\nwait 30\nmouse move 40 0\nwait 2\nclick left\nwait 20\nkey esc\nwait 10\nkey y\nwait 30\nkey space\nwait 10\n' >"$work/s"
  _DEBUG=5 "$game" --data "$data" --home "$2" --script "$work/s" --record "$out/$1" >/dev/null
}
mkdir "$work/h1" && headless headless_fresh "$work/h1"
cp -r "$work/files" "$work/h2" && headless headless_with_files "$work/h2"

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
  window() {  # NAME HOME
    SDL_AUDIODRIVER=dummy "$game" --data "$data" --home "$2" --window --record "$out/$1" >/dev/null 2>&1 &
    pid=$!
    win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
    xdotool windowfocus "$win" 2>/dev/null || true
    sleep 9  # the logo, the title's fade-in
    xdotool key h; sleep 1.5; xdotool key Escape; sleep 1
    xdotool mousemove --window "$win" 300 200 key Return; sleep 2
    xdotool mousedown 1; for _ in 1 2 3 4 5 6; do xdotool mousemove_relative -- 25 0; sleep 0.07; done
    xdotool mouseup 1; sleep 0.5
    xdotool key Escape; sleep 1; xdotool key y; sleep 2; xdotool key Return
    wait "$pid"
  }
  mkdir "$work/w1" && window window_fresh "$work/w1"
  cp -r "$work/files" "$work/w2" && window window_with_files "$work/w2"
else
  echo "no Xvfb or xdotool: the window's seeds are not made" >&2
fi
ls -l "$out"
