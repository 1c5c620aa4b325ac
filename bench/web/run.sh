#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The web version's benchmark, everything in one run: builds the site, then
# measures it beside a bare canvas page and DOSBox in WebAssembly, each page
# in its own fresh headless Chromium at a 960x720 canvas, and prints the
# figures and the ratios against the targets (measure.js).
#
#   bench/web/run.sh [measure.js options]     e.g. --secs 20 --play-secs 60,
#                                             --rounds 5, or --playwright-mouse
set -e
cd "$(dirname "$0")/../.."
. tools/deps.sh
fizzpop_deps webtests
fizzpop_install nasm
tools/web/build.sh --target fizzpop_site fizzpop_bench_plain fizzpop_bench_asyncify
cd bench/web
# Installed again when what is there is not what package.json pins.
npm ls --silent >/dev/null 2>&1 || npm ci --no-audit --no-fund --silent
FIZZPOP_BENCH_PLAIN="$PWD/../../build-web/bench-plain/fizzpop.js" \
FIZZPOP_BENCH_ASYNCIFY="$PWD/../../build-web/bench-asyncify/fizzpop.js" CHROMIUM=/usr/bin/chromium \
  exec node measure.js --game ../../build-web/site --out ../../build-web/bench "$@"
