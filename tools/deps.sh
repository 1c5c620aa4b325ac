#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that one use of the tree needs, when any of
# them is missing.  Sourced by ./play (fizzpop_deps play) and ./runtests
# (fizzpop_deps tests); as a command, `sh tools/deps.sh [--dry-run] WHAT`.
#
#   play   the compiler, CMake and the libraries the game links
#   tests  play's, and what the tests, the benchmarks and the package's
#          checks use (GoogleTest, Google Benchmark, Xvfb, lintian, ...)
#   fuzz   play's, and clang with the compiler-rt of its own version
#   web    play's (the data is made by the native build), and for the
#          browser version (./play --web) Debian's emscripten, and
#          dpkg-dev to unpack the source packages of zlib and libpng that
#          tools/web/libs.sh builds with it
#   webtests  web's, and Debian's chromium with npm's playwright-core
#          (tests/web/package.json), which drive the site in its tests
#
# --dry-run prints the packages that would be installed, with everything
# they bring along, and installs nothing.
FIZZPOP_PLAY_PACKAGES="build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev"
FIZZPOP_TEST_PACKAGES="ccache libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth openbox \
x11-xkb-utils x11-utils xdotool desktop-file-utils appstream groff-base man-db dpkg-dev file lintian"
FIZZPOP_FUZZ_PACKAGES="clang"
FIZZPOP_WEB_PACKAGES="emscripten dpkg-dev nodejs"
FIZZPOP_WEB_TEST_PACKAGES="chromium"

# The packages of the list that are not installed.
fizzpop_missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf ' %s' "$p"
  done
}

# The compiler-rt (sanitizers and libFuzzer) of the installed clang: its
# package is named by clang's major version, and was part of
# libclang-common-N-dev before Debian 12.
fizzpop_compiler_rt() {
  v=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  [ -n "$v" ] || return 1
  for p in "libclang-rt-$v-dev" "libclang-common-$v-dev"; do
    if apt-cache show "$p" >/dev/null 2>&1; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

# Installs the missing ones of the list, asking for sudo when not root.
fizzpop_install() {
  missing=$(fizzpop_missing "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  if [ -n "${FIZZPOP_DRY_RUN:-}" ]; then
    echo "Would install:$missing"
    [ -n "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' 2>/dev/null | head -1)" ] ||
      $sudo apt-get update -qq || return 1
    echo "With what they bring along:"
    apt-get install -s $missing | sed -n 's/^Inst \([^ ]*\) .*/  \1/p'
    return 0
  fi
  echo "Installing:$missing"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

fizzpop_deps() {
  case "$1" in
    play) fizzpop_install $FIZZPOP_PLAY_PACKAGES ;;
    tests) fizzpop_install $FIZZPOP_PLAY_PACKAGES $FIZZPOP_TEST_PACKAGES ;;
    fuzz)
      fizzpop_install $FIZZPOP_PLAY_PACKAGES $FIZZPOP_FUZZ_PACKAGES || return 1
      [ -n "${FIZZPOP_DRY_RUN:-}" ] && ! command -v clang >/dev/null && return 0
      rt=$(fizzpop_compiler_rt) || {
        echo "tools/deps.sh: no compiler-rt package found for $(clang --version | head -1)" >&2
        return 1
      }
      fizzpop_install "$rt"
      ;;
    web) fizzpop_install $FIZZPOP_PLAY_PACKAGES $FIZZPOP_WEB_PACKAGES ;;
    webtests)
      # npm comes with some builds of Node and is a package of its own in Debian.
      npm=""
      command -v npm >/dev/null 2>&1 || npm=npm
      fizzpop_install $FIZZPOP_PLAY_PACKAGES $FIZZPOP_WEB_PACKAGES $FIZZPOP_WEB_TEST_PACKAGES $npm || return 1
      [ -n "${FIZZPOP_DRY_RUN:-}" ] || [ -f tests/web/node_modules/playwright-core/package.json ] ||
        (cd tests/web && npm ci --no-audit --no-fund --silent)
      ;;
    *)
      echo "usage: tools/deps.sh [--dry-run] play|tests|fuzz|web|webtests" >&2
      return 2
      ;;
  esac
}

# Run as a command (not sourced): its arguments say what to install.
case "$0" in
  *deps.sh)
    [ "$1" = "--dry-run" ] && { FIZZPOP_DRY_RUN=1; shift; }
    fizzpop_deps "$@"
    exit $?
    ;;
esac
