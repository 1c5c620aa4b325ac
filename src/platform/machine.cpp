// SPDX-License-Identifier: GPL-3.0-or-later
// machine.cpp -- the virtual PC put together: every device and service is
// reset here, in one place, for the program and for each test alike, and
// wired to the core's board; and every function of machine.h, the hosts'
// and the front end's way into the machine.
#include "platform/machine.h"

#include <csignal>
#include <cstdlib>

#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/dos/kernel.h"
#include "platform/host.h"
#include "platform/hw/hw.h"

namespace {

// Copied from the setup at each boot; machine_setting looks names up here.
std::map<std::string, std::string> settings;  // the host's environment
// machine_player_folder returns host_folder unless it is empty, and player_path then.
std::string host_folder, player_path;          // see MachineSetup

// Only forwards to clock_signal; it is installed only when the setup asks for signals.
void on_signal(int) { clock_signal(); }

// The machine's own words in low memory: equipment, memory size.
void bios_data_area() {
  mem_wr16(BDA_EQUIPMENT, 0x0026);  // VGA in colour mode, mouse port, no floppy
  mem_wr16(BDA_MEMORY_KB, 640);
}

// A named key of the input script: its set-1 scan code and whether the keyboard sends E0h before
// it.
struct KeyName {
  const char* name;
  uint8_t scan;
  bool ext;
};

// Some keys share a scan code and differ only in ext (lctrl and rctrl are both 1Dh, scrolllock and
// break both 46h); machine_key_by_name takes the first entry whose name matches.
const KeyName key_names[] = {
    {"esc", 0x01, false},       {"enter", 0x1C, false},     {"space", 0x39, false},
    {"backspace", 0x0E, false}, {"tab", 0x0F, false},       {"f1", 0x3B, false},
    {"f2", 0x3C, false},        {"f3", 0x3D, false},        {"f4", 0x3E, false},
    {"f5", 0x3F, false},        {"f6", 0x40, false},        {"f7", 0x41, false},
    {"f8", 0x42, false},        {"f9", 0x43, false},        {"f10", 0x44, false},
    {"f11", 0x57, false},       {"f12", 0x58, false},       {"up", 0x48, true},
    {"down", 0x50, true},       {"left", 0x4B, true},       {"right", 0x4D, true},
    {"pgup", 0x49, true},       {"pgdn", 0x51, true},       {"home", 0x47, true},
    {"end", 0x4F, true},        {"ins", 0x52, true},        {"del", 0x53, true},
    {"lctrl", 0x1D, false},     {"rctrl", 0x1D, true},      {"lalt", 0x38, false},
    {"ralt", 0x38, true},       {"lshift", 0x2A, false},    {"rshift", 0x36, false},
    {"scrolllock", 0x46, false}, {"capslock", 0x3A, false}, {"numlock", 0x45, false},
    {"break", 0x46, true},      {"minus", 0x0C, false},     {"equals", 0x0D, false},
    {"period", 0x34, false},    {"comma", 0x33, false},     {"slash", 0x35, false},
    {"semicolon", 0x27, false}, {"quote", 0x28, false},     {"backquote", 0x29, false},
    {"backslash", 0x2B, false}, {"lbracket", 0x1A, false},  {"rbracket", 0x1B, false},
};

// The US layout: unshifted and shifted characters of scan codes 02h..35h.
const char layout_plain[] = "\0\0" "1234567890-=\b\t" "qwertyuiop[]\n\0" "asdfghjkl;'`\0\\" "zxcvbnm,./";
// Indexed by scan code like layout_plain, position for position: 02h is '1' plain and '!' shifted,
// 1Eh is 'a' and 'A'; a NUL marks a code with no character.
const char layout_shift[] = "\0\0" "!@#$%^&*()_+\0\0" "QWERTYUIOP{}\0\0" "ASDFGHJKL:\"~\0|" "ZXCVBNM<>?";

}  // namespace

// The settings and folders are stored and the board filled before any reset, so the devices and
// the hosts can reach them while they start.
int machine_boot(const MachineSetup& m, std::string* why) {
  settings = m.settings;
  host_folder = m.host_folder;
  player_path = m.player_path;
  board = Board{.key = kbc_host_key,
                .mouse_move = mouse_host_move,
                .mouse_to = mouse_host_to,
                .mouse_button = mouse_host_button,
                .joy_axis = gameport_host_axis,
                .joy_button = gameport_host_button,
                .joy_connect = gameport_host_connect,
                .mouse_motions = mouse_motions,
                .mouse_drawn = mouse_drawn,
                .kbc_busy = kbc_busy,
                .kbc_update = kbc_update,
                .frame = machine_frame,
                .frame_index = vga_frame_index,
                .frame_time = vga_frame_time,
                .close = runtime_close,
                .exiting = runtime_exiting,
                .end = runtime_end};
  // A journal that cannot be set up ends the boot with status 2 before any device or memory is
  // reset.
  if (!journal_reset(m.recorder, m.record, m.play, m.play_overrun, m.play_stop, why)) return 2;
  overlay_reset(m.data_folder, m.player_folder, m.player_ok, m.player_path);
  mem_reset();
  // The port table is cleared here, before vga_reset registers its ports, so they land in a fresh
  // table.
  ports_reset();
  vectors_reset();
  pic_reset();
  clock_reset(m.host, ClockKind{m.virtual_clock, m.presents, m.spin_rules}, m.epoch, m.max_ticks);
  farheap_reset(m.conv_kb);
  files_reset();
  runtime_configure(m.env, m.argv0, m.printer, m.tmp_folder, m.trap_exit);
  runtime_exit_note(m.exit_note);
  // After mem_reset, which would otherwise wipe these words.
  bios_data_area();
  conio_reset();
  video_bios_reset();
  bios_time_reset();
  // Leaves the machine in mode 03h with the default palette and every text cell a grey-on-black
  // blank.
  vga_reset();
  kbc_reset(m.typematic);
  bios_keyboard_reset();
  dos_reset();
  mouse_reset(m.mouse);
  pit_reset();
  audio_reset();
  speaker_reset();
  gameport_reset();
  uart_reset(m.com, overlay_append);
  dma_reset();
  sblaster_reset(m.sound_card, m.blaster);
  ems_reset(m.ems_pages, m.ems_version);

  // The handlers only set a flag through clock_signal; the program sees it through
  // machine_signalled.
  if (m.signals) {
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGHUP, on_signal);
  }
  // What the host hands over while it starts belongs to the recording too.
  journal_begin(RecPoint::start);
  // Without a host, or a host with no start function, the boot succeeds with 0.
  int status = m.host && m.host->start ? m.host->start(why) : 0;
  // The start point is closed whatever the host's start returned.
  journal_end(0, 0);
  return status;
}

// ------------------------------------------------------------ host input

void machine_key(uint8_t scan, bool extended, bool down) { journal_key(scan, extended, down); }
void machine_mouse_move(int dx, int dy) { journal_mouse_move(dx, dy); }
void machine_mouse_to(int x, int y) { journal_mouse_to(x, y); }
void machine_mouse_button(int button, bool down) { journal_mouse_button(button, down); }
void machine_joy_axis(int axis, double pos) { journal_joy_axis(axis, pos); }
void machine_joy_button(int button, bool down) { journal_joy_button(button, down); }
void machine_joy_connect(bool connected) { journal_joy_connect(connected); }
void machine_close() { journal_close(); }
void machine_paused(std::chrono::steady_clock::duration held) { clock_paused(held); }
bool machine_signalled() { return clock_signalled(); }

// A pending interrupt counts only while cpu_if is set, since the program cannot take it before
// then.
bool machine_input_waiting() {
  return kbc_busy() || (cpu_if && pic_pending()) || close_pending() || journal_stopping() ||
         clock_mouse_woke();
}

bool machine_mouse_wanted() { return clock_mouse_wanted(); }

bool machine_playing() { return journal_playing(); }

bool machine_mouse_relative() { return mouse_relative(); }

// Named keys win; a single character falls back to the US layout.
bool machine_key_by_name(const std::string& name, uint8_t* scan, bool* extended) {
  for (const KeyName& k : key_names) {
    if (name == k.name) {
      *scan = k.scan;
      *extended = k.ext;
      return true;
    }
  }
  if (name.size() == 1) {
    bool shift;
    // Only unshifted printable characters qualify: "a" gives 1Eh, while "A", "!" and " " fail
    // (space has its own name).
    if (machine_key_for_char(name[0], scan, &shift) && !shift && name[0] > ' ') {
      *extended = false;
      return true;
    }
  }
  return false;
}

// NUL is refused here because the layout tables hold NULs, and the loop would otherwise match them
// (index 29 would give 1Dh).
bool machine_key_for_char(char c, uint8_t* scan, bool* shift) {
  if (c == 0) return false;
  if (c == ' ') {
    *scan = 0x39;
    *shift = false;
    return true;
  }
  if (c == 27) {
    *scan = 0x01;
    *shift = false;
    return true;
  }
  // The bound leaves out each table's terminating NUL. Control characters map too: '\n' gives 1Ch,
  // '\b' 0Eh, '\t' 0Fh.
  for (uint8_t s = 2; s < sizeof layout_plain - 1; s++) {
    if (layout_plain[s] == c || layout_shift[s] == c) {
      *scan = s;
      *shift = layout_plain[s] != c;
      return true;
    }
  }
  return false;
}

// ------------------------------------------------------------ what it shows

HostFrame machine_frame() {
  // Both the pixel and the cell pointers are always filled; text says which one the host shows.
  HostFrame f;
  f.text = vga_mode() == 3;
  f.pixels = mem_at(0xA0000);
  f.dac = vga_dac();
  f.cells = mem_at(0xB8000);
  text_cursor(&f.cursor_col, &f.cursor_row);
  uint16_t shape = text_cursor_shape();
  // Start and end scan lines sit in bits 8–12 and 0–4; bit 13 set hides the cursor, as does a
  // start below the end.
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  f.cursor_start = start;
  f.cursor_end = end;
  uint64_t frame = vga_frame_index(clock_now());
  // The cursor blinks every 8 refreshes, blinking characters every 16.
  bool shape_on = !(shape & 0x2000) && start <= end && f.cursor_row < 25 && f.cursor_col < 80;
  // On for frames 0–7, off for 8–15, and so on; blinking characters use a period twice as long.
  f.cursor_visible = shape_on && (frame / 8) % 2 == 0;
  f.blink_visible = (frame / 16) % 2 == 0;
  f.blink_enabled = vga_blink();
  // Both become -1 when mouse_text_cell has no cell to give.
  if (!mouse_text_cell(&f.mouse_col, &f.mouse_row)) f.mouse_col = f.mouse_row = -1;
  return f;
}

uint8_t machine_video_mode() { return vga_mode(); }
const uint8_t* machine_vga() { return mem_at(0xA0000); }
const uint8_t* machine_dac() { return vga_dac(); }
const uint8_t* machine_text() { return mem_at(0xB8000); }
std::string machine_text_row(int r) { return text_row(r); }
std::string cp437_to_utf8(const std::string& s) { return conio_utf8(s); }

// The clock counts PIT_HZ units per second.
double machine_seconds() { return double(clock_now()) / PIT_HZ; }
uint64_t machine_ticks() { return clock_ticks_since_boot(); }
uint64_t machine_time_of_tick(uint64_t n) { return clock_time_of_tick(n); }

std::string machine_player_folder() { return host_folder.empty() ? player_path : host_folder; }

std::string machine_setting(const std::string& name) {
  auto it = settings.find(name);
  // An unset name gives "", the same as a name set to the empty string.
  return it == settings.end() ? "" : it->second;
}

// ------------------------------------------------------------ for the front end

std::vector<uint8_t> machine_points() { return journal_points(); }
void machine_watch(unsigned speed) { clock_watch(speed); }
std::string machine_read_path(const std::string& name) { return overlay_where(name); }
// Both overloads write through replace_whole, so a failure leaves the old file in place.
bool machine_save(const std::string& path, const std::vector<uint8_t>& bytes) {
  return replace_whole(path, bytes.data(), bytes.size());
}
bool machine_save(const std::string& path, const void* bytes, size_t size) {
  return replace_whole(path, bytes, size);
}
// Never returns.
void machine_exit(int status) { dos_exit(status); }
