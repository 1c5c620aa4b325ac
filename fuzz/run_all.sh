#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the fuzz targets one after the other, each until it has made RUNS
# executions or run SECONDS, whichever comes first, and prints one line of
# figures per target.  Each target's corpus grows in BUILD/corpus/NAME
# (seeded from fuzz/corpus/NAME), its findings go to BUILD/findings/NAME/
# and its whole output to BUILD/fuzz-NAME.log.
#
#   fuzz/run_all.sh BUILD SECONDS RUNS [NAME...]
#
# BUILD is a build folder configured with -DFIZZPOP_FUZZ=ON (see README).
# The status is 0 when no target found anything.
set -u
[ $# -ge 3 ] || { echo "usage: fuzz/run_all.sh BUILD SECONDS RUNS [NAME...]" >&2; exit 2; }
src=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
runs=$3
shift 3
all="cfg_load hiscs_read joy_loadcal filevue_load artlist_load picture_load lzss_decode font_fnt
font_vtf db_load blaster_line script recfile_read playback"
[ $# -gt 0 ] && all="$*"

# NAME -> dictionary and longest input
settings() {
  case $1 in
    cfg_load) echo "cfg.dict 1024" ;;
    hiscs_read) echo "hiscs.dict 20100" ;;
    artlist_load) echo "artlist.dict 4096" ;;
    picture_load) echo "picture.dict 20000" ;;
    font_fnt) echo "font_fnt.dict 4096" ;;
    font_vtf) echo "font_vtf.dict 4096" ;;
    db_load) echo "db.dict 4096" ;;
    blaster_line) echo "blaster.dict 256" ;;
    script) echo "script.dict 4096" ;;
    recfile_read | playback) echo "recording.dict 16384" ;;
    *) echo "- 4096" ;;
  esac
}

targets=""
for name in $all; do targets="$targets fuzz_$name"; done
cmake --build "$build" --target $targets >/dev/null || exit 1
failed=0
for name in $all; do
  set -- $(settings "$name")
  dict=$1 max_len=$2
  corpus=$build/corpus/$name findings=$build/findings/$name log=$build/fuzz-$name.log
  mkdir -p "$corpus" "$findings"
  [ -d "$src/corpus/$name" ] && cp -n "$src/corpus/$name"/* "$corpus"/ 2>/dev/null
  dict_arg=""
  [ "$dict" != "-" ] && dict_arg="-dict=$src/$dict"
  start=$(date +%s)
  "$build/fuzz/fuzz_$name" $dict_arg -max_len="$max_len" -max_total_time="$seconds" -runs="$runs" \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  status=$?
  took=$(($(date +%s) - start))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.*\(cov: [0-9]* ft: [0-9]*\).*/\1/p')
  units=$(ls "$corpus" | wc -l)
  found=$(ls "$findings" | wc -l)
  echo "fuzz_$name: ${execs:-0} executions in ${took} s, $cov, corpus $units files, findings $found, status $status"
  [ "$status" -eq 0 ] && [ "$found" -eq 0 ] || failed=1
done
exit $failed
