#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A French player's keys in the window.  Under Xvfb with a window manager
# (a bare Xvfb keeps its US keymap whatever setxkbmap says) and the layout
# set to fr, xdotool presses the keys that type c, a, q and y there (and
# Enter for the goodbye screen).  The game must take them as C (fine
# mouse), A (quick mouse: the US Q key's place), Q (the exit dialog: the US
# A key's place) and Y (yes), and save the quick sensitivity at exit.  Going by position instead, the a key
# would have opened the dialog and the sensitivity would stay fine.
#
#   layout_xvfb_test.sh FIZZPOP DATA
set -u
exe=$1
data=$2
tools="openbox setxkbmap xdotool xprop"
logs="out wm.log"
. "$(dirname "$0")/../../../support/xvfb.sh"
window_manager
setxkbmap fr || fail "setxkbmap fr"

_DEBUG=5 SDL_AUDIODRIVER=dummy "$exe" --data "$data" --home "$work" --window >"$work/out" 2>&1 &
game=$!
win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowactivate --sync "$win" 2>/dev/null || true
wait_title "$work/debug.out"
for k in c a q y Return; do
  xdotool key --clearmodifiers "$k"
  sleep 1
done
for _ in $(seq 300); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the game did not end after q and y"
wait "$game" || fail "the game ended with status $?"
game=
sens=$(od -An -tu1 -j80 -N1 "$work/fizzpop.cfg" | tr -d ' ')
[ "$sens" = 0 ] || fail "mouse sensitivity $sens, not 0 (quick): the a key did not reach the game as A"
echo "fr: c, a, q and y reached the game as C, A, Q and Y"
