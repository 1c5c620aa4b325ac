#!/bin/sh
# Installs the Debian packages the build, the game and the tests need, when
# any of them is missing.  Sourced by ./play and ./runtests.
FIZZPOP_PACKAGES="build-essential cmake ninja-build ccache pkg-config libsdl2-dev libx11-dev libpng-dev \
libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth \
openbox x11-xkb-utils x11-utils xdotool desktop-file-utils appstream groff-base man-db dpkg-dev file"

fizzpop_deps() {
  missing=""
  for p in $FIZZPOP_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

# The web version (./play --web): Debian's emscripten, and dpkg-dev to
# unpack the source packages of zlib and libpng that tools/web/libs.sh
# builds with it.  Its tests add Debian's chromium, driven by npm's
# playwright-core (tests/web/package.json), and npm itself where Node
# came without it.
FIZZPOP_WEB_PACKAGES="emscripten dpkg-dev nodejs"
FIZZPOP_WEB_TEST_PACKAGES="chromium"

fizzpop_web_deps() {
  saved_packages=$FIZZPOP_PACKAGES
  FIZZPOP_PACKAGES="$FIZZPOP_WEB_PACKAGES $*"
  web_status=0
  fizzpop_deps || web_status=$?
  FIZZPOP_PACKAGES=$saved_packages
  return $web_status
}

fizzpop_web_test_deps() {
  npm=""
  command -v npm >/dev/null 2>&1 || npm=npm
  fizzpop_web_deps $FIZZPOP_WEB_TEST_PACKAGES $npm || return 1
  [ -f tests/web/node_modules/playwright-core/package.json ] ||
    (cd tests/web && npm ci --no-audit --no-fund --silent)
}
