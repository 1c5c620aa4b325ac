// SPDX-License-Identifier: GPL-3.0-or-later
// pathlist.h -- finding data files along a list of directories.
//
// A list is a text of directories separated by ';', as an environment
// variable holds it ("c:\fonts;d:\vtx"), optionally wrapped whole in double
// quotes.  Paths are DOS paths: path_fix turns every '/' into a backslash,
// merges runs of backslashes and folds to lower case, and the strings these
// functions return keep those rules.
//
// On the host, file names are case-sensitive and separated by '/', so a
// folded DOS path would miss "Fonts/Big.vtf".  Every file operation that
// takes such a path (the opens here and in the font loaders, the directory
// making of path_mkdirs) goes through path_fopen or dos_hostpath, which
// read a backslash as a separator and match each name regardless of case.
// The strings stay DOS-shaped; only the host lookup differs.
//
// Lists and paths are cut silently at 129 characters.
#pragma once

#include <cstddef>
#include <cstdio>

// Starts walking a list (copied; one list at a time).
void pathlist_start(const char* list);
// The next directory of the list ("" for an empty entry), or null at the end.
char* pathlist_next();

// Normalises a DOS path in place (see above).
void path_fix(char* path);
// out := dir + "/" + name, normalised; out holds cap bytes.
void path_join(char* out, size_t cap, const char* dir, const char* name);
// Creates every directory along path, shortest first; failures are ignored.
void path_mkdirs(const char* path);

// name itself if it opens; else the first dir\tail along the list (tail is
// name from its last backslash) that opens, or the last one tried.  The
// result may be a static buffer that the next call overwrites.
const char* path_find(const char* name, const char* list);
// path_find along the list in an environment variable (none if unset).
const char* path_find_env(const char* name, const char* var);

// Opens a DOS path on the host (dos_fopen modes).
FILE* path_fopen(const char* name, const char* mode);
