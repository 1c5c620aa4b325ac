# SPDX-License-Identifier: GPL-3.0-or-later
# xvfb.sh -- the start that the window tests written as scripts share,
# sourced once they have set $tools (the programs they need besides Xvfb)
# and $logs (the files of $work that a failure shows).  Skips the test
# (status 77) when a program is missing; makes $work, removed at the end
# together with the processes in $game, $wm and $xvfb; defines `fail`;
# starts a private Xvfb and exports its DISPLAY; window_manager starts
# openbox on it.
for tool in Xvfb $tools; do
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
  for f in $logs xvfb.log; do [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }; done
  exit 1
}

# -noreset: a server that resets as its last client leaves refuses the
# next window for a moment.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# Starts openbox on it (its messages in $work/wm.log) and waits until it
# manages the screen.
window_manager() {
  openbox >"$work/wm.log" 2>&1 &
  wm=$!
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
}

# Waits up to 60 s until the debug log FILE names the title screen's
# opening sound (effect 10 or 15, asked for just before its fade-in), then
# the fade's 18 steps and a margin: on a loaded machine the logo can take
# far longer than its seven seconds, and keys pressed before the title
# takes them are flushed.
wait_title() {
  for _ in $(seq 600); do
    grep -qE 'sfx_play\(1[05]\)' "$1" 2>/dev/null && { sleep 3; return 0; }
    sleep 0.1
  done
  fail "the title screen did not open (no opening sound in $1)"
}
