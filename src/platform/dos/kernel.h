// SPDX-License-Identifier: GPL-3.0-or-later
// dos/kernel.h -- the inside of DOS (its kernel) and its run-time library, for the
// machine's own use: interrupt 21h, the program's folder (the player
// folder over the data folder), file streams, the console, the far heap
// and the run-time pieces.  What the game calls of them is platform/dos.h.
//
// Called by machine.cpp, which resets them and wires the program's end to
// the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// ------------------------------------------------------- interrupt 21h
void dos_reset();
void dos_break_pressed();  // Ctrl-Break reached DOS's own handler

// ------------------------------------------------------------ the overlay
// The program's DOS current folder: the player folder over the data folder
// (overlay.cpp).  Absolute names are the host's own and pass through.  A
// relative name is read from the player folder when it is there, else
// from the data folder; it is written, renamed, made and deleted in the
// player folder only.  "" for a folder is the host's current folder; when
// both are the same, names pass through as they are.  Without a player
// folder at all (can_write false) nothing relative can be written.
// player_path is the player folder as an absolute path, for the hosts.
void overlay_reset(const std::string& data, const std::string& player, bool can_write,
                   const std::string& player_path);
std::string overlay_read(const std::string& name);
// Where a relative name is read from, as overlay_read, without telling the
// recorder.
std::string overlay_where(const std::string& name);
// The player folder's path for name; "" when there is none.
std::string overlay_write(const std::string& name);
// As overlay_write, for a file about to be written from empty: what it held
// before no longer matters (to a recording of the session).
std::string overlay_replace(const std::string& name);
// As overlay_write, for a file opened to be changed in place: the data
// folder's copy is copied into the player folder first.
std::string overlay_update(const std::string& name);
// The player folder as an absolute path; "" when there is none.
std::string overlay_player_path();
// The folders a relative name is looked up in, in order.
std::vector<std::string> overlay_folders();
// A file a playback made outside its player folder (a temporary file),
// which it may write where it is.
void overlay_own(const std::string& path);
// The machine's own output file of that name (the printer's, a serial
// port's), opened to append to; null when it cannot be.
FILE* overlay_append(const std::string& name);

// ------------------------------------------------------- files on the host
// Closes every stream dos_fopen opened that the last program left open.
void files_reset();
// Writes all n bytes to fd; false when the host would not take them.
bool files_write_all(int fd, const void* data, size_t n);

// --------------------------------------------------------- replacing files
// Writes bytes as the host's file at path, whole, as the saves of
// dos_fcreate_beside and dos_freplace do: a new file beside it, flushed to
// the disk, then renamed over it (an old file's permissions kept, a link
// kept and the file it names replaced).  False with errno set, path left
// as it was.
bool replace_whole(const std::string& path, const void* bytes, size_t size);

// ------------------------------------------------------------ the heap, conio
void farheap_reset(uint32_t conv_kb);
// Whether a block did not fit since the reset; *kb: what was free then.
bool farheap_refused(uint32_t* kb);
void conio_reset();
// Code page 437 to UTF-8, for text dumps (NUL shows as a blank).
std::string conio_utf8(const std::string& s);

// ------------------------------------------------------------ the run-time
// The program's DOS environment, its path (argument zero), the printer's
// file, the host folder a playback makes its temporary files in, and
// whether dos_exit throws DosExit (machine.h) instead of ending the process.
void runtime_configure(const std::map<std::string, std::string>& env, const std::string& argv0,
                       const std::string& printer, const std::string& playback_tmp, bool trap);
// A line for standard error after the final text screen at exit.
void runtime_exit_note(const std::string& note);
// The program's close handler, and whether dos_exit is running.
void runtime_close();
bool runtime_exiting();
// Ends the process now, without the at-exit list (a stopped playback).
[[noreturn]] void runtime_end(int status);
