#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web version: the site in build-web/site/ (index.html and the
# files it loads, the data packed in; nothing else) and the program for
# Node in build-web/node/.  The data comes from the native build's data
# folder (build/data), zlib and libpng from tools/web/libs.sh.  Extra
# arguments go to the build (--target fizzpop_site).
set -e
cd "$(dirname "$0")/../.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target fizzpop_data
tools/web/libs.sh build-web/libs
# Emscripten's links need Debian's acorn; emcmake's Node flag for running
# tests is one that Node 20 refuses, and nothing here runs that way.
export NODE_PATH=/usr/share/nodejs
if [ ! -f build-web/build.ninja ]; then
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DFIZZPOP_WEB_DATA="$PWD/build/data" -DFIZZPOP_WEB_LIBS="$PWD/build-web/libs" >/dev/null
fi
cmake --build build-web "$@"
