# window.sh -- what the window benchmarks share; sourced once $work (a
# temporary folder) is made and the caller's trap is set.  Starts a private
# Xvfb, its process id in $xvfb for that trap, and exports its DISPLAY.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$work/display")
export DISPLAY
hz=$(getconf CLK_TCK)

# cpu_ticks PID: the user and system time the process has used, in $hz.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
