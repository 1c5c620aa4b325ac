#!/bin/sh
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
for tool in Xvfb openbox setxkbmap xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb= wm= game=
cleanup() {
  for p in $game $wm $xvfb; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  for f in out wm.log xvfb.log; do [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }; done
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
setxkbmap fr || fail "setxkbmap fr"

SDL_AUDIODRIVER=dummy "$exe" --data "$data" --home "$work" --window >"$work/out" 2>&1 &
game=$!
win=$(timeout 20 xdotool search --sync --name '^Fizzpop$' | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowactivate --sync "$win" 2>/dev/null || true
sleep 9  # the logo, then the title screen's fade-in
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
