#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds zlib and libpng for the web build from Debian's own source
# packages: the same versions, with Debian's patches, as the native build
# links, so recordings and screenshots come out byte for byte the same.
# Nothing is fetched but the source packages, through apt from the
# machine's own Debian archives.
#
#   tools/web/libs.sh OUT    ->  OUT/include/{zlib,zconf,png,pngconf,pnglibconf}.h
#                                OUT/lib/{libz,libpng}.a
# Needs emcc (Debian's emscripten) and dpkg-source (dpkg-dev).
set -e
out=$(realpath -m "${1:?usage: libs.sh OUT}")
[ -f "$out/lib/libpng.a" ] && [ -f "$out/lib/libz.a" ] && exit 0
work="$out/src"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" \
  "$out/include" "$out/lib"

# A private source list: the deb-src twins of the machine's entries for
# Debian's main archive (its security archive keeps no sources for all
# versions), so that neither the machine's apt setup nor its package lists
# change.
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\/debian\/\{0,1\}[[:space:]].*\)$/deb-src \1/p' "$f"
  done
} > "$work/apt/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # deb822 stanzas: keep those of Debian's archives, as sources.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /URIs:[^\n]*\/debian\/?(\n|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" \
    > "$work/apt/parts/$(basename "$f")"
done
apt="-o Dir::Etc::SourceList=$work/apt/sources.list -o Dir::Etc::SourceParts=$work/apt/parts
 -o Dir::State::Lists=$work/apt/lists -o Dir::Cache=$work/apt/cache -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get $apt -qq update
cd "$work"
# shellcheck disable=SC2086
apt-get $apt -qq source --download-only zlib libpng1.6
for dsc in zlib_*.dsc libpng1.6_*.dsc; do dpkg-source -q -x "$dsc" >/dev/null; done

flags="-O2"
# zlib: its library sources, as its own Makefile lists them.
cd "$work"/zlib-*/
for c in adler32 crc32 deflate infback inffast inflate inftrees trees zutil \
         compress uncompr gzclose gzlib gzread gzwrite; do
  emcc $flags -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$c.c" -o "$c.o"
done
emar rcs "$out/lib/libz.a" ./*.o
cp zlib.h zconf.h "$out/include/"

# libpng: the library's sources with its default configuration.
cd "$work"/libpng1.6-*/
cp scripts/pnglibconf.h.prebuilt pnglibconf.h
for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset \
         pngtrans pngwio pngwrite pngwtran pngwutil; do
  emcc $flags -DPNG_ARM_NEON_OPT=0 -I"$out/include" -c "$c.c" -o "$c.o"
done
emar rcs "$out/lib/libpng.a" ./*.o
cp png.h pngconf.h pnglibconf.h "$out/include/"
echo "built zlib and libpng for the web into $out"
