#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The module order: which folder of the source may include which.
#
#   tests/module_order.sh SRC [LIST]
#
# LIST (SRC/module_order.txt unless given) has three kinds of lines; "#"
# starts a comment:
#   FOLDER [DOOR...]     a module, from the top of the order down; a file
#                        belongs to the longest folder of the list that
#                        holds it.  Doors are the only headers by which the
#                        module reaches the folders under the doors' own
#                        folder (the machine, platform/), besides its own.
#   <HEADER> PLACE...    an outside header (a "*" stands for any text) that
#                        only these folders or files include.
#   FILE -> HEADER       an include allowed against the order.
# Every include of every .cpp and .h below SRC is checked; each one that
# breaks a rule is named, and the status is 1:
#   - a module that names doors includes another header under their folder;
#   - a folder includes one that the list puts above it, and the list has
#     no exception for that file and header (a door that some module names
#     is a contract, which the folders under its own folder may include
#     wherever they stand: the machine's layers implement them);
#   - an outside header is included anywhere but its places;
#   - a folder is missing from the list, or an exception is no longer used.
# Quoted includes of files at the top of SRC (main.cpp, the program that
# puts everything together) are not checked; their outside headers are.
src=${1:?source folder}
list=${2:-$src/module_order.txt}
if [ ! -r "$list" ]; then
  echo "no module order: $list"
  exit 2
fi
case $list in /*) ;; *) list=$PWD/$list ;; esac
LC_ALL=C
export LC_ALL
cd "$src" || exit 2

find . -type f \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort | while read -r file; do
  sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/q \1/p' \
         -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/a \1/p' "$file" |
    while read -r kind header; do echo "$file $kind $header"; done
done | awk -v list="$list" '
function report(text) { print text; bad = 1 }
function broken(text) { print list ": " text; bad = 2; exit 2 }
# Reports the keys of a small array in sorted order, each through its message.
function report_sorted(a, message,    k, i, j, m, keys) {
  m = 0
  for (k in a) keys[++m] = k
  for (i = 2; i <= m; i++)
    for (j = i; j > 1 && keys[j - 1] > keys[j]; j--) { k = keys[j]; keys[j] = keys[j - 1]; keys[j - 1] = k }
  for (i = 1; i <= m; i++) report(keys[i] message)
}
function dir_of(path) { return sub(/\/[^\/]*$/, "", path) ? path : "" }
# Whether path is place itself or lies under the folder place.
function within(path, place) { return path == place || index(path, place "/") == 1 }
# The module of a path: the longest listed folder that holds it ("" none).
function module_of(path,    d) {
  for (d = dir_of(path); d != ""; d = dir_of(d))
    if (d in rank) return d
  return ""
}
# A glob with "*" as a regular expression that matches the whole text.
function glob_re(g) {
  gsub(/[.+?(){}|^$\[\]\\]/, "\\\\&", g)
  gsub(/\*/, ".*", g)
  return "^" g "$"
}
BEGIN {
  n = 0; outside = 0
  while ((getline line < list) > 0) {
    sub(/#.*/, "", line)
    count = split(line, w, " ")
    if (count == 0) continue
    if (count == 3 && w[2] == "->") {
      allowed[w[1] " " w[3]] = 0
    } else if (w[1] ~ /^<.*>$/) {
      if (count < 2) broken("an outside header without its places: " line)
      outside++
      pattern[outside] = substr(w[1], 2, length(w[1]) - 2)
      places[outside] = ""
      for (i = 2; i <= count; i++) places[outside] = places[outside] (i > 2 ? " " : "") w[i]
    } else if (w[1] !~ /\.h$/ && w[1] !~ /->/) {
      name[++n] = w[1]
      for (i = 2; i <= count; i++) {
        if (w[i] !~ /\.h$/) broken("a door that is no header: " w[i] " in " line)
        door[w[1] " " w[i]] = 1
        doors[w[1]] = doors[w[1]] (i > 2 ? ", " : "") w[i]
        contract[w[i]] = 1
        # What the doors lead into: the shallowest folder that holds one.
        d = dir_of(w[i])
        if (!(w[1] in reach) || length(d) < length(reach[w[1]])) reach[w[1]] = d
      }
    } else {
      broken("a line that is neither a folder, an outside header nor FILE -> HEADER: " line)
    }
  }
  close(list)
  if (n == 0) broken("no folders")
  for (i = 1; i <= n; i++) rank[name[i]] = n - i  # the last line is the bottom
}
{
  file = $1; kind = $2; header = $3
  for (i = 1; i <= outside; i++) {
    if (header !~ glob_re(pattern[i])) continue
    m = split(places[i], p, " ")
    ok = 0
    for (j = 1; j <= m && !ok; j++) ok = within(file, p[j])
    shown = kind == "q" ? "\"" header "\"" : "<" header ">"
    where = places[i]
    gsub(/ /, ", ", where)
    if (!ok) report(file " includes " shown ": only " where " may")
  }
  if (kind != "q") next
  if (index(file, "/") == 0) next  # the program itself
  folder = module_of(file)
  if (folder == "") { f = file; sub(/\/.*/, "", f); missing[f] = 1; next }
  path = index(header, "/") ? header : dir_of(file) "/" header
  target = module_of(path)
  if (target == folder) next
  if (target == "") { t = path; sub(/\/.*/, "", t); missing[t] = 1; next }
  if (folder in reach && within(path, reach[folder])) {
    if (!((folder " " header) in door))
      report(file " includes " header ": " folder " reaches " reach[folder] " only through " doors[folder])
    next
  }
  if (header in contract && within(folder, dir_of(header))) next
  if (rank[target] > rank[folder]) {
    if ((file " " header) in allowed) allowed[file " " header] = 1
    else report(file " includes " header ": " target " is above " folder " in the module order")
  }
}
END {
  if (bad == 2) exit 2
  report_sorted(missing, ": a folder that the module order does not place")
  for (e in allowed) if (!allowed[e]) { k = e; sub(/ /, " -> ", k); unused[k] = 1 }
  report_sorted(unused, ": an exception that no include needs any more")
  exit bad ? 1 : 0
}'
