// SPDX-License-Identifier: GPL-3.0-or-later
// dos.h -- the machine as the game sees it.
//
// Everything a game module may call to reach the PC underneath: I/O ports,
// software interrupts, the interrupt vector table, the interrupt flag, the
// 1 MiB real-mode address space and its far heap, and the pieces of the DOS
// run-time library the game was written against.  Called by every module in
// game/, input/, graphics/, text/, halloffame/, sound/, resources/ and diag/.
//
// Interrupts (keyboard, sound card) are delivered only on entry to one of
// these calls, while the interrupt flag is set and the line is unmasked at
// the interrupt controller; a handler never runs in the middle of a plain
// C++ statement of game code.
//
// Names that would clash with the host's C library carry a dos_ prefix.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- I/O ports
// Reads of a port no device owns return FFh; writes to it are ignored.
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// -------------------------------------------------------- software interrupts
struct WordRegs {
  uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct ByteRegs {
  uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
// The registers of an int86 call: r.x.ax, r.h.ah, ... plus the segment
// registers that the BIOS and driver calls take (ES:DX for a DAC table).
struct Regs {
  union {
    WordRegs x;
    ByteRegs h;
  };
  uint16_t es, ds;
  Regs() : x{}, es(0), ds(0) {}
};

// Calls whatever handler vector n holds: BIOS video 10h, keyboard 16h, time
// 1Ah, DOS 21h, the mouse driver 33h, the EMS driver 67h.  A vector that is
// null or points at an IRET does nothing.
void int86(uint8_t n, Regs& r);

// ------------------------------------------------------- interrupt vectors
// A vector as the table stores it: a far address.
struct IntVec {
  uint16_t off = 0, seg = 0;
  bool null() const { return off == 0 && seg == 0; }
  bool operator==(const IntVec& o) const { return off == o.off && seg == o.seg; }
};

// A hardware or software interrupt handler of ours.  It runs with the
// interrupt flag clear and must end a hardware interrupt with its own
// end-of-interrupt write to the controller.
using isr_t = void (*)();

IntVec getvect(uint8_t n);
void setvect(uint8_t n, IntVec v);
// Installs one of our handlers; the machine gives it a far address of its
// own, so getvect afterwards returns that address and a later setvect with
// it installs the same handler again.
void setvect(uint8_t n, isr_t handler);
// Calls the handler at a far address as an interrupt would (chaining to a
// previous handler).  Does nothing for a null address or an IRET.
void chainvect(IntVec v);

// The interrupt flag.
void disable();
void enable();

// ------------------------------------------------------------- low memory
// Far pointers are plain pointers into the machine's 1 MiB address space:
// conventional memory, the BIOS data area at 0040:0000, VGA memory at
// A000:0000, colour text at B800:0000, monochrome text at B000:0000, the EMS
// page frame at E000:0000.
void* MK_FP(uint16_t seg, uint16_t off);
// Segment and offset of a pointer into that space, normalised so that the
// offset is below 16.  Undefined for pointers elsewhere.
uint16_t FP_SEG(const void* p);
uint16_t FP_OFF(const void* p);
// The 20-bit physical address of a pointer into that space.
uint32_t FP_LINEAR(const void* p);

// ------------------------------------------------------------- far heap
// Blocks come from the conventional memory of the address space, so their
// pointers have physical addresses (a DMA buffer can be one).  A request
// larger than what is free returns null.  Blocks start on a paragraph
// boundary.
void* farmalloc(uint32_t size);
void* farcalloc(uint32_t count, uint32_t size);
void* farrealloc(void* block, uint32_t size);
void farfree(void* block);
// Free bytes above the highest allocated block.
uint32_t farcoreleft();
// The room a block of the far heap gives each of the program's own
// pointers kept there: 8 bytes on every host (32-bit WebAssembly
// included), so that the heap is laid out, and free memory counted, the
// same wherever the program runs, and a recording plays the same.
constexpr uint32_t FAR_PTR_BYTES = 8;
static_assert(sizeof(void*) <= FAR_PTR_BYTES);

// ------------------------------------------------- text console (conio)
// These write the 80x25 colour text screen at B800:0000 in text mode.
// Columns and rows count from 1.  cprintf, cputs and putch write at the
// cursor in the current attribute; '\n' starts a new line, '\r' returns to
// column 1, and the screen scrolls at the bottom.
void textattr(uint8_t attr);
void clrscr();
void gotoxy(int col, int row);
int wherex();
int wherey();
int cprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* s);
int putch(int c);

// Keyboard through DOS: kbhit says whether a key is waiting; getch takes
// one without echo and waits for it.  An extended key reads as 0 (or E0h
// for a grey key) followed by its scan code.
int kbhit();
int getch();

// ------------------------------------------------------- standard output
// Standard output is the text screen, as on DOS ('\n' moves to the start of
// the next line).  Whatever the text screen shows when the program ends is
// also written to the host's standard output.
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int dos_vprintf(const char* fmt, va_list ap);
int dos_puts(const char* s);  // with a newline, like puts
int dos_putchar(int c);

// ----------------------------------------------------------- PC speaker
void sound(unsigned hz);
void nosound();

// Busy-waits the given milliseconds of machine time (interrupts run).
void delay(unsigned ms);

// ------------------------------------------------------- C run-time pieces
// The run-time library's generator: 15-bit values 0..32767, the same
// sequence on every host for the same seed.
constexpr int DOS_RAND_MAX = 32767;
int dos_rand();
void dos_srand(unsigned seed);

// Calendar time of the machine in seconds since 1970 (the host's local time
// zone applies when it is broken down with localtime).
int32_t dos_time(int32_t* out = nullptr);

// The machine's DOS environment: the host environment plus the settings of
// the emulated hardware (BLASTER when a card is present and it is not set).
const char* dos_getenv(const char* name);

// Opens a host file.  Mode letters as on DOS: 't' (the default) is a text
// stream (a written '\n' becomes CR LF, CR LF reads back as '\n', a Ctrl-Z
// ends the input), 'b' is binary.  Returns an ordinary stdio stream, or
// null with errno set.  Opening never waits (a FIFO with no one at its
// other end fails), and only a regular file opens for reading: a folder,
// a FIFO, a socket or a device under the name fails with EISDIR or
// DOS_ENOTFILE.
FILE* dos_fopen(const char* name, const char* mode);

// Error numbers of the file calls: the host's errno values, and two of the
// machine's own: a name that is there but is no file, and a write refused
// because there is no player folder (which the machine told the player
// once, at start).
constexpr int DOS_ENOTFILE = 1000;
constexpr int DOS_ENOPLAYER = 1001;
// The words for an error number of the file calls ("Permission denied",
// "No space left on device", "Not a regular file", ...).
const char* dos_strerror(int err);

// Standard error: lines for the person who started the program, on the
// host's standard error (the screen belongs to the game).
FILE* dos_stderr();

// Replacing a file whole.  A save that must never leave part of a file
// behind (the player's settings and halls of fame) writes a new file beside
// the old one and then puts it in the old one's place in one step, so a
// crash, a full disk or a killed process leaves the old file or the new one,
// never a mix.
//
// dos_fcreate_beside opens a fresh, empty file for binary writing in the
// folder of name, under name, a dot and eight letters nobody can guess,
// and writes that name into tmp (at most cap bytes with the terminator).
// When name is a symbolic link, the new file goes beside the file the link
// names, which is what gets replaced: the link stays.  Returns null with
// errno set, making nothing, when the file cannot be made, or when name is
// there but is no regular file or may not be written (as opening name
// itself for writing would fail).
FILE* dos_fcreate_beside(const char* name, char* tmp, size_t cap);
// Flushes the new file to the disk and renames it over the file it
// replaces, then closes it.  Returns 0; on any failure -1 with errno set,
// the new file removed and the old one left as it was.
int dos_freplace(FILE* f, const char* tmp, const char* name);
// Closes and removes the new file; name stays as it was, and so does errno.
void dos_fdiscard(FILE* f, const char* tmp);
// Removes what saves of name that were killed half-way left beside it (the
// names dos_fcreate_beside makes, regular files of this user that no save
// is writing).  Called before a player's file is first read.
void dos_fclean_beside(const char* name);

// The printer stream (DOS handle 4), binary; it is appended to the file the
// machine names for the printer.
FILE* dos_stdprn();

// Creates a fresh temporary file safely in the host's temporary folder and
// writes its full name into buf (at most cap bytes with the terminator).
// Returns 0, or -1 when no name fits or the file cannot be made.  The file
// exists afterwards, empty and closed.  Whatever such files are still
// there when the program ends (an exit from inside a dialog, a closed
// window, a signal) are removed then.
int dos_tmpfile(char* buf, size_t cap);

// The at-exit list: functions run by dos_exit, the last added first.
void dos_atexit(void (*fn)());
// Ends the program with the status: runs the at-exit list, shows the final
// text screen on the host's standard output, shuts the machine down.
[[noreturn]] void dos_exit(int status);

// Changes the current directory; 0 on success.
int dos_chdir(const char* path);
// Makes one directory (as DOS mkdir); 0 on success, -1 on failure.
int dos_mkdir(const char* path);

// DOS file names on the host.  DOS separates names with backslashes and
// ignores case; the host does neither.  dos_hostpath writes into out (cap
// bytes with the terminator) the host path that a DOS name means: backslash
// and slash both separate, and each name along the path that exists on the host
// under another case is taken in the host's spelling (an exact match wins,
// else the first in byte order).  Names that do not exist are kept as
// written.  Drive letters are not translated.  Returns 0, or -1 when the
// result does not fit.
int dos_hostpath(const char* name, char* out, size_t cap);
// Runs the at-exit list and replaces this program with the named program,
// searched along PATH, started with no arguments and the current
// environment.  Never through a shell.  Returns -1 when no such program
// may be started (a missing file, no run bit), in which case the at-exit
// list has not been run.  A program that is there but does not start (a
// script without its "#!" line, a missing interpreter) ends the process
// with status 0.  Either way standard error gets a line naming the file
// and the reason.
int dos_exec(const char* program);

// The path of this program, as DOS gives it in argument zero.
const char* dos_argv0();

// Called at an interrupt point when the player closes the window (or the
// process is asked to stop): the program should end the way a confirmed
// exit does, without waiting for a key.  The default ends with dos_exit(0).
void dos_set_close_handler(void (*fn)());

// ------------------------------------------------------------- replays
// The machine records every session (a DOS machine does not, so on DOS
// these three do nothing).  With them the program has the machine keep the
// recording of each game that enters a hall of fame, to be watched later
// from that game's start.  A table is named by a short word of lower-case
// letters and digits ("classic").
//
// A game starts here: a kept recording is watched from the last such call.
void dos_replay_start();
// A game entered the table with this score at this date (seconds since
// 1970): the recording up to now is kept for it.
void dos_replay_keep(const char* table, uint32_t score, int32_t when);
// The table was saved holding these entries: a kept recording whose entry
// is not among them is removed.
void dos_replay_held(const char* table, const uint32_t* scores, const int32_t* whens, int count);
