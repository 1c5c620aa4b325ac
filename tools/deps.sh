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
