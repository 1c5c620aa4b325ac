#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What the crafted recordings cost a playback: each one's size, how the
# program ended and the most memory it held (resident, in KiB), as the
# crafted recordings' test makes and plays them in the build given.
#
#   bench/crafted_recordings.sh [build-folder]
set -e
build=${1:-build}
tests=$PWD/$build/tests/fizzpop_tests
[ -x "$tests" ] || { echo "missing $tests: cmake --build $build" >&2; exit 1; }
"$tests" --gtest_filter='CraftedRecording.EachIsRefusedOrEndsInLittleMemoryAndWritesNothingOutside' |
  grep -E 'bytes: status|FAILED|PASSED'
