#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# spdx.sh -- the SPDX licence identifier on the first lines of every source
# file: puts it where it is missing, or with --check lists the files that
# lack it (status 1 when any does).  Run it again after a merge.
#
#   tools/spdx.sh [--check] [ROOT]
#
# The source files are the code, scripts and build files under src/,
# tests/, bench/, fuzz/, tools/ and dist/, and the scripts at the top.  The
# test fixtures (folders named *_fixture, fuzz/corpus), the npm packages
# that the web tests and benchmark install (node_modules), the game's assets
# and other data files are no source files.  The code is GPL-3.0-or-later;
# a file that also draws one of the game's fonts adds CC-BY-SA-4.0, and the
# desktop entry and the metainfo are CC0-1.0, as software centres ask.
set -eu
check=
[ "${1:-}" = "--check" ] && { check=1; shift; }
root=${1:-$(dirname "$0")/..}
cd "$root"

files() {
  for f in CMakeLists.txt play runtests .ci/run; do [ -f "$f" ] && echo "$f"; done
  find src tests bench fuzz tools dist \( -name '*_fixture' -o -path fuzz/corpus -o -name node_modules \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.sh' -o -name '*.py' -o -name '*.cmake' \
    -o -name CMakeLists.txt -o -name '*.desktop' -o -name '*.xml.in' -o -name '*.6' \
    -o -name '*.bash-completion' \) -print | sort
}

licence() {
  case $1 in
    src/platform/host/font8x16.cpp | src/text/fonts_builtin.cpp | tools/art/font.py)
      echo "GPL-3.0-or-later AND CC-BY-SA-4.0" ;;
    *.desktop | *.xml.in) echo "CC0-1.0" ;;
    *) echo "GPL-3.0-or-later" ;;
  esac
}

# The identifier as a comment of the file's kind.
comment() {
  tag="SPDX-License-Identifier: $(licence "$1")"
  case $1 in
    *.cpp | *.h | *.c) echo "// $tag" ;;
    *.xml.in) echo "<!-- $tag -->" ;;
    *.6) echo ".\\\" $tag" ;;
    *) echo "# $tag" ;;
  esac
}

missing=0
for f in $(files); do
  head -n 3 "$f" | grep -q 'SPDX-License-Identifier:' && continue
  if [ -n "$check" ]; then
    echo "no SPDX-License-Identifier in the first lines of $f"
    missing=1
    continue
  fi
  line=$(comment "$f")
  # After a #! line or an XML declaration, which must stay first.
  if head -n 1 "$f" | grep -q '^#!\|^<?xml'; then
    { head -n 1 "$f"; echo "$line"; tail -n +2 "$f"; } >"$f.spdx"
  else
    { echo "$line"; cat "$f"; } >"$f.spdx"
  fi
  chmod --reference="$f" "$f.spdx"
  mv "$f.spdx" "$f"
  echo "$f: $line"
done
exit $missing
