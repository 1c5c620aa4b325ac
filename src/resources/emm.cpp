// SPDX-License-Identifier: GPL-3.0-or-later
// emm.cpp -- the expanded-memory manager.
//
// EMS pages outlive a program that dies without giving them back, so the
// manager remembers every handle it allocated and frees them all at exit,
// and installs the Ctrl-Break guard so that the program cannot be stopped
// half-way.  A handle marked permanent is left allocated on purpose.
#include "resources/emm.h"

#include <cstdio>
#include <cstring>

#include "diag/abort.h"
#include "platform/dos.h"
#include "resources/brk.h"

uint8_t emm_status = 0;
uint16_t emm_free_pages = 0;

namespace {

// Handles 0..127 are tracked; a handle the driver gives at 128 or above is returned by emm_alloc
// but never recorded, so every wrapper that checks the handle ends the program for it and emm_exit
// leaves it alone.
constexpr int OUR_HANDLES = 128;
// Bit 0 of a handle's flags: the handle was allocated or adopted here.
constexpr uint8_t HDL_OURS = 1;
// Bit 1: emm_exit skips the handle, and emm_free on it is fatal.
constexpr uint8_t HDL_PERMANENT = 2;
// The driver reports its version in BCD, so a plain numeric comparison orders versions: 0x32 (3.2)
// sorts below 0x40 (4.0).
constexpr uint8_t V30 = 0x30;
constexpr uint8_t V32 = 0x32;
constexpr uint8_t V40 = 0x40;

// Zero-filled until emm_initialize runs; a field whose query failed stays zero.
struct EmmState {
  uint8_t init_called;
  uint8_t present;
  uint8_t version;  // BCD: 40h is 4.0
  uint8_t status_first;
  uint16_t frame_seg;
  uint16_t total_pages;
  uint8_t handles_open;
  uint8_t map_bytes;
  uint8_t total_handles;
  uint8_t handle_flags[OUR_HANDLES];
};

EmmState emm = {};

// ----------------------------------------------------------------- checks

void check_init() {
  if (!emm.init_called) ab_fail(AB_EMS, "emm_initialize() not called");
}

void check_present() {
  if (!emm.present) ab_fail(AB_EMS, "no EMM driver");
}

void check_version(uint8_t minimum) {
  if (emm.version < minimum) {
    char clue[40];
    std::snprintf(clue, sizeof clue, "EMM version: %02x, need %02x", emm.version, minimum);
    ab_fail(AB_EMS, clue);
  }
}

// A negative or too-large handle is simply not ours, so check_handle never indexes past
// handle_flags.
bool ours(int16_t handle) {
  return handle >= 0 && handle < OUR_HANDLES && (emm.handle_flags[handle] & HDL_OURS);
}

void check_handle(int16_t handle) {
  if (!ours(handle)) {
    char clue[32];
    std::snprintf(clue, sizeof clue, "hdl not ours: %u", unsigned(uint16_t(handle)));
    ab_fail(AB_EMS, clue);
  }
}

// Initialised, present, version: the checks of the calls that take no handle.
void check_ipv(uint8_t minimum) {
  check_init();
  check_present();
  check_version(minimum);
}

void check_all(uint8_t minimum, int16_t handle) {
  check_ipv(minimum);
  check_handle(handle);
}

// One driver call; its status is kept whatever it says.
uint8_t call(Regs& r) {
  int86(0x67, r);
  emm_status = r.h.ah;
  return emm_status;
}

// An installed EMS driver has the name EMMXXXX0 at offset 0Ah of the segment that holds its
// interrupt 67h handler; only ES of the returned vector is used.
bool driver_installed() {
  Regs r;
  r.x.ax = 0x3567;  // DOS: get the vector of interrupt 67h in ES:BX
  int86(0x21, r);
  return std::memcmp(MK_FP(r.es, 0x0A), "EMMXXXX0", 8) == 0;
}

}  // namespace

void emm_state_reset() {
  // Also forgets every handle it owned, so nothing is freed at a later exit.
  emm = {};
  emm_status = 0;
  emm_free_pages = 0;
}

void emm_initialize() {
  emm.init_called = 1;
  if (!driver_installed()) return;  // no EMS: nothing else is set up
  emm.present = 1;
  // The version must come first: every other query checks for at least 3.0 and would fail against
  // the zero left by the reset.
  emm_get_version();
  emm_get_status();
  emm_get_frame();
  emm_get_pages();
  emm_get_handle_count();
  // The exit hook is registered only when a driver exists, and after the queries, so emm_exit
  // always sees a known version.
  dos_atexit(emm_exit);
  brk_install();
}

int16_t emm_ready() { return emm.present && emm.init_called; }

void emm_exit() {
  for (int h = 0; h < OUR_HANDLES; h++) {
    // Only flags equal to exactly HDL_OURS pass: 1 is freed, while 3 (permanent), 2 (released but
    // still permanent) and 0 are skipped.
    if ((emm.handle_flags[h] & (HDL_OURS | HDL_PERMANENT)) != HDL_OURS) continue;
    // A mapping saved under the handle would keep the driver from freeing it.
    emm_restore_map(int16_t(h));
    emm_free(int16_t(h));
  }
}

// ------------------------------------------------------------- queries

uint8_t emm_get_status() {
  check_version(V30);
  Regs r;
  r.h.ah = 0x40;
  emm.status_first = call(r);
  return emm.status_first;
}

void emm_get_frame() {
  check_version(V30);
  Regs r;
  r.h.ah = 0x41;
  // On failure frame_seg keeps its old value, zero after initialisation, and emm_frame_ptr then
  // points into segment 0.
  if (call(r) == 0) emm.frame_seg = r.x.bx;
}

void emm_get_pages() {
  check_version(V30);
  Regs r;
  r.h.ah = 0x42;
  if (call(r) == 0) {
    emm_free_pages = r.x.bx;
    emm.total_pages = r.x.dx;
  }
}

uint8_t emm_get_version() {
  Regs r;
  r.h.ah = 0x46;
  call(r);
  // AL is taken even when the call fails, so a failed query leaves a version below 3.0 and the
  // later checks end the program.
  emm.version = r.h.al;
  return emm.version;
}

int16_t emm_get_handle_count() {
  check_version(V30);
  Regs r;
  r.h.ah = 0x4B;
  if (call(r) != 0) return -1;
  // Only the low byte is kept here, while the caller gets the full BX.
  emm.handles_open = r.h.bl;
  return int16_t(r.x.bx);
}

// ------------------------------------------------ handles and mappings

int16_t emm_alloc(uint16_t pages) {
  check_ipv(V30);
  Regs r;
  r.h.ah = 0x43;
  r.x.bx = pages;
  if (call(r) != 0) return -1;
  int16_t handle = int16_t(r.x.dx);
  // The flags are reset to HDL_OURS, clearing any permanent mark left from an earlier owner of the
  // same number.
  if (handle >= 0 && handle < OUR_HANDLES) emm.handle_flags[handle] = HDL_OURS;
  return handle;
}

void emm_map(int16_t handle, uint8_t physical, uint16_t logical) {
  check_all(V30, handle);
  Regs r;
  r.h.ah = 0x44;
  r.h.al = physical;
  r.x.bx = logical;
  r.x.dx = uint16_t(handle);
  call(r);
}

void* emm_frame_ptr(uint8_t physical) {
  check_init();
  check_present();
  // Each physical page is 16 KB of the frame: pages 0..3 give offsets 0, 4000h, 8000h and C000h.
  return MK_FP(emm.frame_seg, uint16_t(physical * 16384u));
}

uint8_t emm_free(int16_t handle) {
  check_all(V30, handle);
  // A permanent handle must be cleared with emm_clear_permanent before it can be freed.
  if (emm.handle_flags[handle] & HDL_PERMANENT) {
    char clue[32];
    std::snprintf(clue, sizeof clue, "EMM hdl %u is permanent", unsigned(uint16_t(handle)));
    ab_fail(AB_EMS, clue);
  }
  Regs r;
  r.h.ah = 0x45;
  r.x.dx = uint16_t(handle);
  // On a driver error the handle stays ours, so emm_exit tries it again.
  if (call(r) == 0) emm.handle_flags[handle] &= uint8_t(~HDL_OURS);
  return emm_status;
}

void emm_save_map(int16_t handle) {
  check_all(V30, handle);
  Regs r;
  r.h.ah = 0x47;
  r.x.dx = uint16_t(handle);
  call(r);
}

uint8_t emm_restore_map(int16_t handle) {
  check_all(V30, handle);
  Regs r;
  r.h.ah = 0x48;
  r.x.dx = uint16_t(handle);
  return call(r);
}

// ------------------------------------------------------ further wrappers

int16_t emm_handle_pages(int16_t handle) {
  check_all(V30, handle);
  Regs r;
  r.h.ah = 0x4C;
  r.x.dx = uint16_t(handle);
  if (call(r) != 0) return -1;
  return int16_t(r.x.bx);
}

int16_t emm_all_handle_pages(void* buffer) {
  check_ipv(V30);
  Regs r;
  r.h.ah = 0x4D;
  r.es = FP_SEG(buffer);
  r.x.di = FP_OFF(buffer);
  if (call(r) != 0) return -1;
  emm.handles_open = uint8_t(r.x.bx);
  return int16_t(r.x.bx);
}

void emm_get_map(void* buffer) {
  // Function 4Eh needs at least version 3.2.
  check_ipv(V32);
  Regs r;
  r.x.ax = 0x4E00;
  r.es = FP_SEG(buffer);
  r.x.di = FP_OFF(buffer);
  call(r);
}

void emm_set_map(const void* buffer) {
  check_ipv(V32);
  Regs r;
  r.x.ax = 0x4E01;
  r.ds = FP_SEG(buffer);
  r.x.si = FP_OFF(buffer);
  call(r);
}

void emm_swap_map(const void* source, void* destination) {
  check_ipv(V32);
  Regs r;
  r.x.ax = 0x4E02;
  r.ds = FP_SEG(source);
  r.x.si = FP_OFF(source);
  r.es = FP_SEG(destination);
  r.x.di = FP_OFF(destination);
  call(r);
}

int16_t emm_map_size() {
  check_ipv(V32);
  Regs r;
  r.x.ax = 0x4E03;
  if (call(r) != 0) return -1;
  emm.map_bytes = r.h.al;
  return r.h.al;
}

uint8_t emm_realloc(int16_t handle, uint16_t pages) {
  // Reallocation needs version 4.0.
  check_all(V40, handle);
  Regs r;
  r.h.ah = 0x51;
  r.x.bx = pages;
  r.x.dx = uint16_t(handle);
  return call(r);
}

uint16_t emm_total_handles() {
  check_ipv(V40);
  Regs r;
  r.x.ax = 0x5402;
  // Zero means the query failed.
  if (call(r) != 0) return 0;
  emm.total_handles = uint8_t(r.x.bx);
  return r.x.bx;
}

void emm_set_permanent(int16_t handle) {
  check_init();
  check_present();
  check_handle(handle);
  // The handle then survives emm_exit and stays allocated after the program ends.
  emm.handle_flags[handle] |= HDL_PERMANENT;
}

void emm_clear_permanent(int16_t handle) {
  check_init();
  check_present();
  check_handle(handle);
  emm.handle_flags[handle] &= uint8_t(~HDL_PERMANENT);
}

void emm_adopt(int16_t handle) {
  // No handle check here: the handle is not ours yet, and one outside 0..127 is silently not
  // recorded.
  check_init();
  check_present();
  // A handle received from elsewhere becomes ours and survives the exit.
  if (handle >= 0 && handle < OUR_HANDLES) emm.handle_flags[handle] |= HDL_OURS | HDL_PERMANENT;
}
