#!/bin/sh
# The module order: which folder of the source may include which.
#
#   tests/module_order.sh SRC [LIST]
#
# LIST (SRC/module_order.txt unless given) names the folders from the top
# down, one a line, then the includes allowed against that order as lines
# "FILE -> HEADER"; "#" starts a comment.  Every quoted include of every
# .cpp and .h below SRC is checked; each one that breaks a rule is named,
# and the status is 1:
#   - a game folder includes a platform header other than platform/dos.h;
#   - a platform file includes a game header;
#   - a folder includes one that the list puts above it, and the list has
#     no exception for that file and header;
#   - a folder is missing from the list, or an exception is no longer used.
# Files at the top of SRC are the program itself and are not checked.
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
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
    while read -r header; do echo "$file $header"; done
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
BEGIN {
  n = 0
  while ((getline line < list) > 0) {
    sub(/#.*/, "", line)
    count = split(line, w, " ")
    if (count == 0) continue
    if (count == 3 && w[2] == "->") {
      allowed[w[1] " " w[3]] = 0
    } else if (count == 1) {
      name[++n] = w[1]
    } else {
      broken("a line that is neither a folder nor FILE -> HEADER: " line)
    }
  }
  close(list)
  if (n == 0) broken("no folders")
  for (i = 1; i <= n; i++) rank[name[i]] = n - i  # the last line is the bottom
  if (!("platform" in rank)) broken("platform is not in the order")
}
{
  file = $1; header = $2
  folder = file
  if (sub(/\/.*/, "", folder) == 0) next  # the program itself
  target = header
  if (sub(/\/.*/, "", target) == 0) target = folder  # beside the file
  if (!(folder in rank)) { missing[folder] = 1; next }
  if (target == folder) next
  if (!(target in rank)) { missing[target] = 1; next }
  if (folder == "platform") {
    report(file " includes " header ": the machine knows no game module")
  } else if (target == "platform") {
    if (header != "platform/dos.h")
      report(file " includes " header ": game modules reach the machine through platform/dos.h only")
  } else if (rank[target] > rank[folder]) {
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
