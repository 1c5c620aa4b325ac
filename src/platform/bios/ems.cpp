// SPDX-License-Identifier: GPL-3.0-or-later
// ems.cpp -- the expanded-memory driver behind interrupt 67h (LIM 4.0, or
// 3.2 for tests of older drivers).
//
// The driver's segment starts with a device header named "EMMXXXX0", which
// is how programs find it.  Its pages live in the driver's own storage; the
// page frame at E000:0000 is four 16 KB windows of plain memory that the
// program reads and writes through ordinary pointers.  So whenever the
// mapping changes, every window is written back to the page it shows and
// then refilled from the page it shows now: a page's bytes survive being
// unmapped, and two windows showing one page agree after every mapping
// call.  Unmapped windows read FFh.
//
// Handle 0 belongs to the system (no pages); the program's handles are
// 1..254.  Status codes in AH are the usual ones: 83h no such handle, 84h
// no such function, 85h no free handle, 86h a saved context blocks the
// release, 87h more pages than exist, 88h more pages than are free, 89h
// zero pages asked, 8Ah logical page out of range, 8Bh physical page out
// of range, 8Dh context already saved, 8Eh no context saved, 8Fh no such
// subfunction, A3h a corrupt map array.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/core/core.h"

namespace {

constexpr uint32_t PAGE = 16384;
constexpr int WINDOWS = 4;
constexpr int HANDLES = 255;
constexpr uint16_t NONE = 0xFFFF;
// A mapping context as the 4Exxh functions store it: for each window the
// handle and the logical page, NONE for an unmapped window.
constexpr uint8_t MAP_BYTES = WINDOWS * 4;

enum Status : uint8_t {
  OK = 0x00,
  NO_HANDLE = 0x83,
  NO_FUNCTION = 0x84,
  NO_FREE_HANDLE = 0x85,
  CONTEXT_BLOCKS = 0x86,
  MORE_THAN_TOTAL = 0x87,
  MORE_THAN_FREE = 0x88,
  ZERO_PAGES = 0x89,
  BAD_LOGICAL = 0x8A,
  BAD_PHYSICAL = 0x8B,
  ALREADY_SAVED = 0x8D,
  NOT_SAVED = 0x8E,
  NO_SUBFUNCTION = 0x8F,
  CORRUPT_MAP = 0xA3,
};

struct Window {
  uint16_t handle = NONE;
  uint16_t page = NONE;
};

struct Handle {
  bool open = false;
  std::vector<std::vector<uint8_t>> pages;
  bool saved = false;
  Window context[WINDOWS];  // mapping saved by function 47h
};

struct Ems {
  bool installed = false;
  uint8_t version = 0x40;
  uint32_t total = 0;
  uint32_t free = 0;
  Handle handles[HANDLES];
  Window map[WINDOWS];
};
Ems ems;

uint8_t* window_bytes(int w) { return mem_at(linear(EMS_FRAME_SEG, uint16_t(w * PAGE))); }

bool handle_ok(uint16_t h) { return h < HANDLES && ems.handles[h].open; }

std::vector<uint8_t>* page_of(const Window& w) {
  if (!handle_ok(w.handle) || w.page >= ems.handles[w.handle].pages.size()) return nullptr;
  return &ems.handles[w.handle].pages[w.page];
}

// Keeps what the program wrote through the windows.  A page shown in two
// windows takes from each the bytes changed through it.
void write_back() {
  bool done[WINDOWS] = {};
  std::vector<uint8_t> before;
  for (int w = 0; w < WINDOWS; w++) {
    std::vector<uint8_t>* page = page_of(ems.map[w]);
    if (!page || done[w]) continue;
    int shown = 0;
    for (int v = w; v < WINDOWS; v++) shown += page_of(ems.map[v]) == page;
    if (shown == 1) {
      std::memcpy(page->data(), window_bytes(w), PAGE);
      continue;
    }
    before = *page;
    for (int v = w; v < WINDOWS; v++) {
      if (page_of(ems.map[v]) != page) continue;
      done[v] = true;
      const uint8_t* src = window_bytes(v);
      for (uint32_t i = 0; i < PAGE; i++) {
        if (src[i] != before[i]) (*page)[i] = src[i];
      }
    }
  }
}

void fill_windows() {
  for (int w = 0; w < WINDOWS; w++) {
    std::vector<uint8_t>* page = page_of(ems.map[w]);
    if (!page) ems.map[w] = Window{};
    if (page) std::memcpy(window_bytes(w), page->data(), PAGE);
    else std::memset(window_bytes(w), 0xFF, PAGE);
  }
}

// Applies a new mapping to the windows.
void remap(const Window (&to)[WINDOWS]) {
  write_back();
  std::copy(std::begin(to), std::end(to), std::begin(ems.map));
  fill_windows();
}

bool is_40() { return ems.version >= 0x40; }

uint8_t allocate(uint16_t pages, uint16_t* handle) {
  if (pages == 0) return ZERO_PAGES;
  if (pages > ems.total) return MORE_THAN_TOTAL;
  if (pages > ems.free) return MORE_THAN_FREE;
  for (uint16_t h = 1; h < HANDLES; h++) {
    Handle& hd = ems.handles[h];
    if (hd.open) continue;
    hd = Handle{};
    hd.open = true;
    hd.pages.assign(pages, std::vector<uint8_t>(PAGE, 0));
    ems.free -= pages;
    *handle = h;
    return OK;
  }
  return NO_FREE_HANDLE;
}

uint8_t map_page(uint8_t window, uint16_t page, uint16_t handle) {
  if (!handle_ok(handle)) return NO_HANDLE;
  if (window >= WINDOWS) return BAD_PHYSICAL;
  Window to[WINDOWS];
  std::copy(std::begin(ems.map), std::end(ems.map), std::begin(to));
  if (page == NONE && is_40()) {
    to[window] = Window{};  // unmap
  } else {
    if (page >= ems.handles[handle].pages.size()) return BAD_LOGICAL;
    to[window] = Window{handle, page};
  }
  remap(to);
  return OK;
}

// Shrinking or freeing: windows that showed a page that goes away are
// written back first and then show nothing.
void resize(uint16_t handle, uint16_t pages) {
  write_back();
  Handle& hd = ems.handles[handle];
  ems.free = ems.free + uint32_t(hd.pages.size()) - pages;
  hd.pages.resize(pages, std::vector<uint8_t>(PAGE, 0));
  fill_windows();
}

uint8_t release(uint16_t handle) {
  if (!handle_ok(handle)) return NO_HANDLE;
  Handle& hd = ems.handles[handle];
  if (hd.saved) return CONTEXT_BLOCKS;
  resize(handle, 0);
  if (handle != 0) hd = Handle{};  // the system handle stays open
  return OK;
}

uint8_t reallocate(uint16_t handle, uint16_t pages) {
  if (!handle_ok(handle)) return NO_HANDLE;
  if (pages > ems.total) return MORE_THAN_TOTAL;
  if (pages > ems.free + ems.handles[handle].pages.size()) return MORE_THAN_FREE;
  resize(handle, pages);
  return OK;
}

uint8_t save_context(uint16_t handle) {
  if (!handle_ok(handle)) return NO_HANDLE;
  Handle& hd = ems.handles[handle];
  if (hd.saved) return ALREADY_SAVED;
  std::copy(std::begin(ems.map), std::end(ems.map), std::begin(hd.context));
  hd.saved = true;
  return OK;
}

uint8_t restore_context(uint16_t handle) {
  if (!handle_ok(handle)) return NO_HANDLE;
  Handle& hd = ems.handles[handle];
  if (!hd.saved) return NOT_SAVED;
  hd.saved = false;
  remap(hd.context);  // pages freed since then come back unmapped
  return OK;
}

// 4Exxh arrays in the program's memory.
void put_map(uint16_t seg, uint16_t off) {
  for (int w = 0; w < WINDOWS; w++) {
    mem_wr16(linear(seg, uint16_t(off + w * 4)), ems.map[w].handle);
    mem_wr16(linear(seg, uint16_t(off + w * 4 + 2)), ems.map[w].page);
  }
}

uint8_t get_map(uint16_t seg, uint16_t off, Window (&to)[WINDOWS]) {
  for (int w = 0; w < WINDOWS; w++) {
    to[w].handle = mem_rd16(linear(seg, uint16_t(off + w * 4)));
    to[w].page = mem_rd16(linear(seg, uint16_t(off + w * 4 + 2)));
    bool unmapped = to[w].handle == NONE && to[w].page == NONE;
    if (!unmapped && !page_of(to[w])) return CORRUPT_MAP;
  }
  return OK;
}

uint8_t page_map(Regs& r) {
  Window to[WINDOWS];
  switch (r.h.al) {
    case 0x00:  // get the map
      put_map(r.es, r.x.di);
      return OK;
    case 0x01:  // set the map
      if (uint8_t s = get_map(r.ds, r.x.si, to)) return s;
      remap(to);
      return OK;
    case 0x02: {  // get the map, then set another
      uint8_t s = get_map(r.ds, r.x.si, to);
      put_map(r.es, r.x.di);
      if (s) return s;
      remap(to);
      return OK;
    }
    case 0x03:  // size of a map
      r.h.al = MAP_BYTES;
      return OK;
  }
  return NO_SUBFUNCTION;
}

uint16_t open_handles() {
  uint16_t n = 0;
  for (const Handle& hd : ems.handles) n = uint16_t(n + hd.open);
  return n;
}

void int67(Regs& r) {
  uint8_t status = OK;
  switch (r.h.ah) {
    case 0x40:  // status
      break;
    case 0x41:  // page frame segment
      r.x.bx = EMS_FRAME_SEG;
      break;
    case 0x42:  // free and total pages
      r.x.bx = uint16_t(ems.free);
      r.x.dx = uint16_t(ems.total);
      break;
    case 0x43: {  // allocate
      uint16_t h = 0;
      status = allocate(r.x.bx, &h);
      if (status == OK) r.x.dx = h;
      break;
    }
    case 0x44:  // map a page (BX = FFFFh unmaps, from 4.0 on)
      status = map_page(r.h.al, r.x.bx, r.x.dx);
      break;
    case 0x45:  // release a handle and its pages
      status = release(r.x.dx);
      break;
    case 0x46:  // version
      r.h.al = ems.version;
      break;
    case 0x47:  // save the mapping under a handle
      status = save_context(r.x.dx);
      break;
    case 0x48:  // restore it
      status = restore_context(r.x.dx);
      break;
    case 0x4B:  // open handles
      r.x.bx = open_handles();
      break;
    case 0x4C:  // pages of a handle
      if (!handle_ok(r.x.dx)) status = NO_HANDLE;
      else r.x.bx = uint16_t(ems.handles[r.x.dx].pages.size());
      break;
    case 0x4D: {  // pages of every handle, as (handle, pages) pairs at ES:DI
      uint16_t n = 0;
      for (uint16_t h = 0; h < HANDLES; h++) {
        if (!ems.handles[h].open) continue;
        mem_wr16(linear(r.es, uint16_t(r.x.di + n * 4)), h);
        mem_wr16(linear(r.es, uint16_t(r.x.di + n * 4 + 2)), uint16_t(ems.handles[h].pages.size()));
        n++;
      }
      r.x.bx = n;
      break;
    }
    case 0x4E:  // the whole mapping in and out of the program's memory
      status = page_map(r);
      break;
    case 0x51:  // reallocate
      if (!is_40()) status = NO_FUNCTION;
      else status = reallocate(r.x.dx, r.x.bx);
      if (status == OK) r.x.bx = uint16_t(ems.handles[r.x.dx].pages.size());
      break;
    case 0x54:  // handle directory: 02h is the number of handles
      if (!is_40()) status = NO_FUNCTION;
      else if (r.h.al != 0x02) status = NO_SUBFUNCTION;
      else r.x.bx = HANDLES;
      break;
    default:
      status = NO_FUNCTION;
  }
  r.h.ah = status;
}

}  // namespace

void ems_reset(uint32_t pages, const std::string& version) {
  ems = Ems{};
  if (pages == 0) return;  // no driver: vector 67h stays on the ROM's IRET
  ems.installed = true;
  ems.version = version == "3.2" ? 0x32 : 0x40;
  ems.total = ems.free = pages;
  ems.handles[0].open = true;
  const char name[] = "EMMXXXX0";
  for (int i = 0; i < 8; i++) *mem_at(linear(EMS_SEG, uint16_t(0x0A + i))) = uint8_t(name[i]);
  ivt_set(0x67, rom_install(EMS_SEG, 0x0100, int67));
  fill_windows();
}
