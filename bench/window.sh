# SPDX-License-Identifier: GPL-3.0-or-later
# window.sh -- what the window benchmarks share, sourced at their start
# with $needs naming the programs they run (built ones as paths, installed
# ones as commands).  Checks that they are there, makes a temporary folder
# $work, removed at the end with whatever is left running, starts a
# private Xvfb and exports its DISPLAY.
for p in Xvfb $needs; do
  case $p in
    */*) [ -x "$p" ] || { echo "missing $p: cmake --build $build" >&2; exit 1; } ;;
    *) command -v "$p" >/dev/null || { echo "$p is not installed" >&2; exit 1; } ;;
  esac
done
work=$(mktemp -d)
xvfb=
sweeper=
pid=
trap 'kill $sweeper $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
hz=$(getconf CLK_TCK)

# cpu_ticks PID: the user and system time the process has used, in $hz.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# cpu_ns PID: the time its threads have run, in nanoseconds, to the
# nanosecond (the ticks above are charged whole, which blurs a process that
# runs a fraction of a percent).
cpu_ns() { cat /proc/$1/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%.0f\n", t}'; }

# start NAME COMMAND...: runs the command in the background in a folder of
# its own, $work/NAME, with the game's data when $data names its folder;
# its process id in $pid (ended by the trap when the script stops before
# `measure` ends it), its output in $work/NAME.out and .err.
start() {
  name=$1
  shift
  mkdir -p "$work/$name"
  [ -n "$data" ] && cp "$data"/* "$work/$name/"
  (cd "$work/$name" && exec "$@" >"$work/$name.out" 2>"$work/$name.err") &
  pid=$!
}

# measure NAME SECONDS: the CPU share of one core that $pid takes over that
# time and its peak resident memory; then ends it with SIGTERM.  Sets
# cpu_NAME (percent) and hwm_NAME (KiB).
measure() {
  t0=$(cpu_ns $pid)
  sleep "$2"
  t1=$(cpu_ns $pid)
  cpu=$(echo "$t0 $t1 $2" | awk '{printf "%.2f", ($2 - $1) / 1e7 / $3}')
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  gl=$(grep -c -E '/libGL|/libEGL|_dri\.so' "/proc/$pid/maps" || true)
  kill -TERM $pid
  status=0
  wait $pid || status=$?
  pid=
  printf '%-16s cpu %6s %% of a core   peak RSS %7d KiB   GL libraries %-3s   exit %d\n' \
    "$1" "$cpu" "$hwm" "$([ "$gl" -gt 0 ] && echo yes || echo no)" "$status"
  eval "cpu_$1=$cpu hwm_$1=$hwm"
}

# game_window: the id of the game's window, once it is up.
game_window() {
  for _ in $(seq 300); do
    w=$(xdotool search --name '^Fizzpop$' 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "no game window" >&2
  exit 1
}

# play NAME COMMAND...: starts the game as `start` does and plays: past the
# logo, Enter on the title screen, then the button held and the mouse swept
# from side to side (the sweeper's id in $sweeper) while waves come and go.
play() {
  start "$@"
  w=$(game_window)
  sleep 8
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus "$w" 2>/dev/null || true
  xdotool key Return
  sleep 2
  xdotool mousedown 1
  (
    while :; do
      for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool mousemove_relative -- 24 0; sleep 0.05; done
      for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool mousemove_relative -- -24 0; sleep 0.05; done
    done
  ) &
  sweeper=$!
  sleep 2
}

# played NAME: after `play` and `measure`, stops the sweeper and says what
# the game went through.
played() {
  kill $sweeper 2>/dev/null || true
  sweeper=
  xdotool mouseup 1 2>/dev/null || true
  log=$work/$1/debug.out
  echo "  $1: $(grep -c '^Starting new wave' "$log") waves started, up to wave" \
    "$(grep -o 'wave [0-9]* starting' "$log" | tail -1 | cut -d' ' -f2)," \
    "$(grep -c '^failedwave' "$log") missed; settings file" \
    "$(stat -c %s "$work/$1/fizzpop.cfg" 2>/dev/null || echo 0) bytes"
}
