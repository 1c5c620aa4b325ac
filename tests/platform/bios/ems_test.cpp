// SPDX-License-Identifier: GPL-3.0-or-later
// The EMS driver behind interrupt 67h, called as a program calls it.
#include <cstring>
#include <string>

#include "support/machine.h"

namespace {

// Loads AX, BX and DX into a fresh Regs, raises interrupt 67h and returns the registers as the
// driver left them; callers read the status from AH and any results from BX, DX or AL.
Regs ems(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Regs r;
  r.x.ax = ax;
  r.x.bx = bx;
  r.x.dx = dx;
  int86(0x67, r);
  return r;
}

// Zero in AH is success; every other value is the error code that the table in
// BadRequestsAnswerTheirStatus checks.
uint8_t status(const Regs& r) { return r.h.ah; }

// Function 43h takes the page count in BX and returns the handle in DX; a failing status fails the
// expectation, but DX is still returned.
uint16_t alloc(uint16_t pages) {
  Regs r = ems(0x4300, pages);
  EXPECT_EQ(status(r), 0);
  return r.x.dx;
}

// AL selects the physical window (0x4403 for window 3), BX the logical page and DX the handle;
// page 0xFFFF unmaps the window on a 4.0 driver.
uint8_t map(uint16_t handle, uint8_t window, uint16_t page) {
  return status(ems(uint16_t(0x4400 | window), page, handle));
}

// The page frame starts at segment E000h, and window w starts w × 16 KiB into it, so window 3 is
// at offset 0xC000.
uint8_t* window(int w) { return static_cast<uint8_t*>(MK_FP(0xE000, uint16_t(w * 16384))); }

// Function 42h returns the free pages in BX and the total in DX.
uint16_t free_pages() { return ems(0x4200).x.bx; }

}  // namespace

class EmsTest : public MachineTest {};

TEST_F(EmsTest, FoundByTheNameInItsSegmentOrAbsent) {
  // DOS function 35h returns vector 67h in ES:BX; the driver counts as present when its 8-byte
  // name sits at offset 0Ah of that segment.
  auto header = [] {
    Regs r;
    r.x.ax = 0x3567;
    int86(0x21, r);
    return std::string(static_cast<char*>(MK_FP(r.es, 0x0A)), 8);
  };
  EXPECT_EQ(header(), "EMMXXXX0");
  Regs r = ems(0x4100);
  EXPECT_EQ(status(r), 0);
  EXPECT_EQ(r.x.bx, 0xE000);
  r = ems(0x4200);
  EXPECT_EQ(r.x.bx, 256);
  EXPECT_EQ(r.x.dx, 256);
  EXPECT_EQ(ems(0x4600).h.al, 0x40);

  // With zero pages, no driver is installed, so interrupt 67h leaves AX unchanged.
  boot({{"FIZZPOP_EMS_PAGES", "0"}});
  EXPECT_NE(header(), "EMMXXXX0");
  r = ems(0x4000);
  EXPECT_EQ(r.x.ax, 0x4000);  // nobody answers

  boot({{"FIZZPOP_EMS_PAGES", "20"}, {"FIZZPOP_EMS_VERSION", "3.2"}});
  // AL holds the version as BCD: 0x32 for 3.2 and 0x40 for 4.0.
  EXPECT_EQ(ems(0x4600).h.al, 0x32);
  EXPECT_EQ(free_pages(), 20);
}

TEST_F(EmsTest, PagesKeepTheirBytesAcrossMappings) {
  uint16_t h = alloc(3);
  // 256 − 3 = 253.
  EXPECT_EQ(free_pages(), 253);
  // Each page is filled through window 0 with 0x10 + p, so once the loop ends, window 0 shows page
  // 2 (0x12).
  for (uint16_t p = 0; p < 3; p++) {
    ASSERT_EQ(map(h, 0, p), 0);
    std::memset(window(0), 0x10 + p, 16384);
  }
  // Page 0 now shows in window 3, page 2 still in window 0.
  ASSERT_EQ(map(h, 3, 0), 0);
  EXPECT_EQ(window(3)[0], 0x10);
  EXPECT_EQ(window(3)[16383], 0x10);
  EXPECT_EQ(window(0)[100], 0x12);
  // Unmapped, a window shows nothing; the page comes back with its bytes.
  ASSERT_EQ(map(h, 0, 0xFFFF), 0);
  // An unmapped window reads 0xFF.
  EXPECT_EQ(window(0)[100], 0xFF);
  ASSERT_EQ(map(h, 1, 2), 0);
  EXPECT_EQ(window(1)[100], 0x12);
  ASSERT_EQ(map(h, 1, 1), 0);
  EXPECT_EQ(window(1)[100], 0x11);
}

TEST_F(EmsTest, OnePageInTwoWindowsKeepsTheWritesOfBoth) {
  uint16_t h = alloc(2);
  ASSERT_EQ(map(h, 0, 1), 0);
  ASSERT_EQ(map(h, 2, 1), 0);
  window(0)[5] = 0xA5;
  window(2)[9] = 0x5A;
  // Window 0 and window 2 show the same page, so each write must reach the page through the other
  // window as well.
  ASSERT_EQ(map(h, 3, 0), 0);  // any mapping call brings both windows together
  for (int w : {0, 2}) {
    EXPECT_EQ(window(w)[5], 0xA5) << w;
    EXPECT_EQ(window(w)[9], 0x5A) << w;
  }
}

TEST_F(EmsTest, FreedHandlesGiveTheirPagesBack) {
  uint16_t a = alloc(4), b = alloc(2);
  EXPECT_NE(a, b);
  // Handle count 3 is handle 0 plus a and b.
  EXPECT_EQ(ems(0x4B00).x.bx, 3);  // the system's handle and ours
  EXPECT_EQ(ems(0x4C00, 0, b).x.bx, 2);
  ASSERT_EQ(map(a, 1, 3), 0);
  window(1)[0] = 42;
  EXPECT_EQ(status(ems(0x4500, 0, a)), 0);
  // Freeing a releases its 4 pages and clears its window: 256 − 2 = 254.
  EXPECT_EQ(window(1)[0], 0xFF);  // its page is gone from the frame
  EXPECT_EQ(free_pages(), 254);
  EXPECT_EQ(status(ems(0x4C00, 0, a)), 0x83);
  EXPECT_EQ(map(a, 0, 0), 0x83);

  // Every open handle with its pages, as (handle, pages) pairs.
  auto* list = static_cast<uint16_t*>(farcalloc(8, 2));
  Regs r;
  // Function 4Dh writes (handle, pages) pairs to ES:DI and returns the pair count in BX; system
  // handle 0 has 0 pages and comes first, and freed handle a is left out.
  r.x.ax = 0x4D00;
  r.es = FP_SEG(list);
  r.x.di = FP_OFF(list);
  int86(0x67, r);
  EXPECT_EQ(status(r), 0);
  EXPECT_EQ(r.x.bx, 2);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 0);
  EXPECT_EQ(list[2], b);
  EXPECT_EQ(list[3], 2);
}

TEST_F(EmsTest, BadRequestsAnswerTheirStatus) {
  // 8 pages, with 6 + 1 allocated, leaves 1 free; so 2 pages is "more than free" (88h), and 9 is
  // "more than exist" (87h).
  boot({{"FIZZPOP_EMS_PAGES", "8"}});
  uint16_t h = alloc(6);
  alloc(1);
  const struct {
    const char* what;
    uint16_t ax, bx, dx;
    uint8_t status;
  } cases[] = {
      {"no pages", 0x4300, 0, 0, 0x89},
      {"more than exist", 0x4300, 9, 0, 0x87},
      {"more than are free", 0x4300, 2, 0, 0x88},
      {"map: no such handle", 0x4400, 0, 77, 0x83},
      {"map: handle out of range", 0x4400, 0, 0xFFFF, 0x83},
      {"map: window 4", 0x4404, 0, h, 0x8B},
      {"map: logical page 6", 0x4400, 6, h, 0x8A},
      {"free: no such handle", 0x4500, 0, 200, 0x83},
      {"restore: nothing saved", 0x4800, 0, h, 0x8E},
      {"pages: no such handle", 0x4C00, 0, 9, 0x83},
      {"reallocate: more than exist", 0x5100, 9, h, 0x87},
      {"reallocate: more than free", 0x5100, 8, h, 0x88},
      {"reallocate: no such handle", 0x5100, 1, 3, 0x83},
      {"map array: subfunction 4", 0x4E04, 0, 0, 0x8F},
      {"handle directory: subfunction 1", 0x5401, 0, 0, 0x8F},
      {"no such function", 0x6000, 0, 0, 0x84},
  };
  for (const auto& c : cases) EXPECT_EQ(status(ems(c.ax, c.bx, c.dx)), c.status) << c.what;
  EXPECT_EQ(free_pages(), 1);  // nothing above took a page
  // Function 5402h reports the total number of handles, 255.
  EXPECT_EQ(ems(0x5402).x.bx, 255);

  // A 3.2 driver lacks the 4.0 functions and the unmap.
  boot({{"FIZZPOP_EMS_VERSION", "3.2"}});
  h = alloc(1);
  // A 3.2 driver refuses functions 51h and 54h as unknown (84h), and it treats page 0xFFFF as a
  // logical page that is out of range (8Ah).
  EXPECT_EQ(status(ems(0x5100, 2, h)), 0x84);
  EXPECT_EQ(status(ems(0x5402)), 0x84);
  EXPECT_EQ(map(h, 0, 0xFFFF), 0x8A);
}

TEST_F(EmsTest, HandlesRunOut) {
  // Handles 1–254 plus system handle 0 make 255, so the next allocation fails with 85h.
  for (int i = 1; i < 255; i++) ASSERT_EQ(status(ems(0x4300, 1)), 0) << i;
  EXPECT_EQ(status(ems(0x4300, 1)), 0x85);
}

TEST_F(EmsTest, SavedMappingComesBackAndBlocksTheRelease) {
  uint16_t h = alloc(4);
  ASSERT_EQ(map(h, 0, 1), 0);
  window(0)[0] = 0x11;
  // Function 47h saves the current mapping for the handle; a second save fails with 8Dh.
  EXPECT_EQ(status(ems(0x4700, 0, h)), 0);
  EXPECT_EQ(status(ems(0x4700, 0, h)), 0x8D);  // one saved mapping per handle
  ASSERT_EQ(map(h, 0, 2), 0);
  ASSERT_EQ(map(h, 1, 3), 0);
  // Page 2 was never written and reads 0.
  EXPECT_EQ(window(0)[0], 0);
  // A handle with a saved mapping cannot be freed (86h).
  EXPECT_EQ(status(ems(0x4500, 0, h)), 0x86);
  // Function 48h restores the save and consumes it: window 0 shows page 1 again, window 1 returns
  // to unmapped, and a second restore gives 8Eh.
  EXPECT_EQ(status(ems(0x4800, 0, h)), 0);
  EXPECT_EQ(window(0)[0], 0x11);
  EXPECT_EQ(window(1)[0], 0xFF);  // unmapped when it was saved
  EXPECT_EQ(status(ems(0x4800, 0, h)), 0x8E);
  EXPECT_EQ(status(ems(0x4500, 0, h)), 0);
}

TEST_F(EmsTest, MapArraysGetSetAndSwap) {
  uint16_t h = alloc(4);
  // Function 4E03h returns in AL the byte size of one map array, which sizes all three buffers.
  Regs r = ems(0x4E03);
  ASSERT_EQ(status(r), 0);
  uint8_t size = r.h.al;
  ASSERT_GT(size, 0);
  auto* first = static_cast<uint8_t*>(farmalloc(size));
  auto* second = static_cast<uint8_t*>(farmalloc(size));
  auto* swapped = static_cast<uint8_t*>(farmalloc(size));

  ASSERT_EQ(map(h, 0, 1), 0);
  window(0)[0] = 0x31;
  r = Regs();
  // Function 4E00h copies the current mapping to ES:DI.
  r.x.ax = 0x4E00;
  r.es = FP_SEG(first);
  r.x.di = FP_OFF(first);
  int86(0x67, r);
  ASSERT_EQ(status(r), 0);

  ASSERT_EQ(map(h, 0, 2), 0);
  ASSERT_EQ(map(h, 3, 3), 0);
  window(3)[0] = 0x33;
  r.x.ax = 0x4E00;
  r.es = FP_SEG(second);
  r.x.di = FP_OFF(second);
  int86(0x67, r);

  // Back to the first mapping, keeping the second.
  r.x.ax = 0x4E02;
  r.ds = FP_SEG(first);
  r.x.si = FP_OFF(first);
  r.es = FP_SEG(swapped);
  r.x.di = FP_OFF(swapped);
  int86(0x67, r);
  ASSERT_EQ(status(r), 0);
  EXPECT_EQ(std::memcmp(swapped, second, size), 0);
  EXPECT_EQ(window(0)[0], 0x31);
  EXPECT_EQ(window(3)[0], 0xFF);

  // Function 4E01h sets the mapping from DS:SI alone.
  r.x.ax = 0x4E01;
  r.ds = FP_SEG(second);
  r.x.si = FP_OFF(second);
  int86(0x67, r);
  ASSERT_EQ(status(r), 0);
  EXPECT_EQ(window(3)[0], 0x33);

  // An array that names no page of an open handle is refused, and the
  // mapping stays as it was.
  std::memset(second, 0x77, size);
  r.x.ax = 0x4E01;
  int86(0x67, r);
  EXPECT_EQ(status(r), 0xA3);
  EXPECT_EQ(window(3)[0], 0x33);
}

TEST_F(EmsTest, ReallocationKeepsTheBytesThatStay) {
  uint16_t h = alloc(2);
  ASSERT_EQ(map(h, 0, 0), 0);
  ASSERT_EQ(map(h, 1, 1), 0);
  window(0)[0] = 0x61;
  window(1)[0] = 0x62;
  // Growing to 5 pages returns the new count in BX and takes 3 more pages (256 − 5 = 251), while
  // mapped pages keep their bytes.
  Regs r = ems(0x5100, 5, h);
  ASSERT_EQ(status(r), 0);
  EXPECT_EQ(r.x.bx, 5);
  EXPECT_EQ(free_pages(), 251);
  EXPECT_EQ(window(1)[0], 0x62);
  ASSERT_EQ(map(h, 2, 4), 0);
  // Shrinking to 1 page frees 4 pages (back to 255), so windows 1 and 2 read 0xFF and page 1 is
  // out of range (8Ah).
  r = ems(0x5100, 1, h);  // shrink: page 1 and the new ones go
  ASSERT_EQ(status(r), 0);
  EXPECT_EQ(free_pages(), 255);
  EXPECT_EQ(window(0)[0], 0x61);
  EXPECT_EQ(window(1)[0], 0xFF);
  EXPECT_EQ(window(2)[0], 0xFF);
  EXPECT_EQ(map(h, 1, 1), 0x8A);
}
