// SPDX-License-Identifier: GPL-3.0-or-later
// blaster.cpp -- the Sound Blaster driver.
//
// The card loops over a 1024-byte DMA buffer and interrupts after each
// 512-byte half; the handler refills the half just played from the next
// 512 entries of the ring, clipping the 16-bit sums to 8 bits, and clears
// those entries for the mixer.  Nothing probes the hardware: BLASTER says
// where the card is.
#include "sound/blaster.h"

#include <cstring>

#include "diag/abort.h"
#include "diag/debug.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "resources/brk.h"

SbState sb = {};

namespace {

constexpr uint32_t DMA_BYTES = 1024;
constexpr uint32_t DMA_ALLOC = 2064;  // room to align and to dodge a 64 KB page
constexpr uint32_t RING_ALLOC = 16400;
constexpr uint8_t DMA_PAGE_PORTS[4] = {0x87, 0x83, 0x81, 0x82};

// DSP registers from the base port.
enum : uint16_t {
  DSP_RESET = 0x06,
  DSP_READ = 0x0A,
  DSP_WRITE = 0x0C,
  DSP_STATUS = 0x0E,  // bit 7: data to read; reading it acknowledges the interrupt
};

enum : uint8_t {
  CMD_AUTO_OUTPUT = 0x1C,
  CMD_TIME_CONSTANT = 0x40,
  CMD_BLOCK_SIZE = 0x48,
  CMD_HALT = 0xD0,
  CMD_SPEAKER_ON = 0xD1,
  CMD_SPEAKER_OFF = 0xD3,
};

// What the driver keeps besides SbState.
struct SbDriver {
  bool installed;   // our handler sits on the card's vector
  IntVec saved;     // the vector it replaced
  void* dma_block;  // the allocations behind dma_buf and ring
  void* ring_block;
};

SbDriver drv = {};

uint16_t reg(uint16_t r) { return uint16_t(sb.port + r); }

// The first paragraph boundary at or after p.
uint8_t* paragraph_after(void* p) {
  uint32_t lin = FP_LINEAR(p);
  return static_cast<uint8_t*>(p) + ((16 - lin % 16) % 16);
}

// A number of the given base right after a BLASTER letter; false without
// digits.  *end is left after the digits.
bool blaster_number(const char* s, int base, uint32_t* out, const char** end) {
  uint32_t v = 0;
  const char* p = s;
  for (;; p++) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (base == 16 && (*p | 0x20) >= 'a' && (*p | 0x20) <= 'f')
      d = (*p | 0x20) - 'a' + 10;
    else
      break;
    v = v * uint32_t(base) + uint32_t(d);
  }
  *end = p;
  if (p == s) return false;
  *out = v;
  return true;
}

void derive_ports() {
  sb.dma_mask_port = 0x0A;
  sb.dma_clear_port = 0x0C;
  sb.dma_mode_port = 0x0B;
  sb.dma_addr_port = sb.dma * 2;
  sb.dma_count_port = sb.dma * 2 + 1;
  sb.dma_page_port = sb.dma < 4 ? DMA_PAGE_PORTS[sb.dma] : 0;
  sb.dma_mask_on = sb.dma + 4;
  sb.dma_mask_off = sb.dma;
  sb.dma_mode = sb.dma + 0x58;  // single transfer, auto-initialise, memory to card
  sb.vector = sb.irq < 8 ? sb.irq + 0x08 : sb.irq + 0x68;
  sb.pic_bit = 1u << (sb.irq & 7);
  sb.pic_unmask = ~sb.pic_bit & 0xFF;
  sb.pic_mask_port = sb.irq < 8 ? 0x21 : 0xA1;
}

// Both buffers come once and stay for the run.
void allocate_buffers() {
  if (drv.dma_block == nullptr) {
    drv.dma_block = farmalloc(DMA_ALLOC);
    if (drv.dma_block == nullptr) ab_nomem("pbdig");
    uint8_t* buf = paragraph_after(drv.dma_block);
    // The DMA controller cannot cross a 64 KB page of physical memory.
    uint32_t room = (0x10000 - FP_LINEAR(buf) % 0x10000) % 0x10000;
    if (room < DMA_BYTES) buf += DMA_BYTES;
    sb.dma_buf = buf;
  }
  if (drv.ring_block == nullptr) {
    drv.ring_block = farmalloc(RING_ALLOC);
    if (drv.ring_block == nullptr) ab_nomem("pbdig");
    sb.ring = reinterpret_cast<int16_t*>(paragraph_after(drv.ring_block));
  }
}

void program_dma() {
  uint32_t a = FP_LINEAR(sb.dma_buf);
  disable();
  outportb(uint16_t(sb.dma_mask_port), uint8_t(sb.dma_mask_on));
  outportb(uint16_t(sb.dma_clear_port), 0);
  outportb(uint16_t(sb.dma_mode_port), uint8_t(sb.dma_mode));
  outportb(uint16_t(sb.dma_addr_port), uint8_t(a));
  outportb(uint16_t(sb.dma_addr_port), uint8_t(a >> 8));
  outportb(uint16_t(sb.dma_page_port), uint8_t(a >> 16));
  outportb(uint16_t(sb.dma_count_port), uint8_t(DMA_BYTES - 1));
  outportb(uint16_t(sb.dma_count_port), uint8_t((DMA_BYTES - 1) >> 8));
  outportb(uint16_t(sb.dma_mask_port), uint8_t(sb.dma_mask_off));
  enable();
}

void start_dsp(uint16_t rate) {
  dsp_write(CMD_SPEAKER_ON);
  dsp_set_rate(rate);
  dsp_write(CMD_BLOCK_SIZE);  // 512 bytes: one interrupt per half buffer
  dsp_write(uint8_t(SB_BLOCK - 1));
  dsp_write(uint8_t((SB_BLOCK - 1) >> 8));
  sb.half = 0;
  dsp_write(CMD_AUTO_OUTPUT);
}

void mask_irq() {
  uint16_t port = uint16_t(sb.pic_mask_port);
  outportb(port, uint8_t(inportb(port) | sb.pic_bit));
}

void install_handler() {
  disable();
  mask_irq();
  drv.saved = getvect(uint8_t(sb.vector));
  setvect(uint8_t(sb.vector), sb_isr);
  drv.installed = true;
  uint16_t port = uint16_t(sb.pic_mask_port);
  outportb(port, uint8_t(inportb(port) & sb.pic_unmask));
  dos_atexit(sb_shutdown);
  brk_install();
  enable();
}

}  // namespace

void sb_state_reset() {
  sb = {};
  drv = {};
}

void sb_detect() {
  sb.present = 0;
  sb.enable = 0;
  sb.port = 0x220;
  sb.dma = 7;
  sb.irq = 2;
  const char* blaster = dos_getenv("BLASTER");
  if (blaster == nullptr) return;
  sb.present = 1;
  sb.enable = 1;
  for (const char* p = blaster; *p != '\0';) {
    char letter = char(*p++ | 0x20);
    uint32_t* field = letter == 'a'   ? &sb.port
                      : letter == 'i' ? &sb.irq
                      : letter == 'd' ? &sb.dma
                      : letter == 't' ? &sb.type
                                      : nullptr;
    const char* end;
    // A field's digits are its own: the D of a port such as 2D0 is no
    // DMA field.
    if (field != nullptr && blaster_number(p, letter == 'a' ? 16 : 10, field, &end)) p = end;
  }
  // Only the 8-bit channels 0..3 have page registers, and vectors exist
  // for IRQ 0..15: anything else cannot be driven, so the game runs silent.
  if (sb.dma > 3 || sb.irq > 15) {
    dbg_printf("sb_detect(): BLASTER names DMA %lu, IRQ %lu: no sound\n", (unsigned long)sb.dma,
               (unsigned long)sb.irq);
    sb.present = 0;
    sb.enable = 0;
  }
}

void sb_start(uint16_t rate) {
  derive_ports();
  allocate_buffers();
  sb_clear();
  dsp_reset();  // a card that does not answer simply stays silent
  program_dma();
  start_dsp(rate);
  if (!drv.installed) install_handler();
  sb.running = 1;
}

void sb_clear() {
  if (sb.ring != nullptr) std::memset(sb.ring, 0, SB_RING * sizeof *sb.ring);
  if (sb.dma_buf != nullptr) std::memset(sb.dma_buf, 128, DMA_BYTES);
  sb.read_pos = 0;
}

void sb_restart() {
  if (!sb.present || !sb.enable) return;
  sb_clear();
  sb_start(uint16_t(sb.rate));
}

void sb_shutdown() {
  sb.enable = 0;
  dsp_write(CMD_HALT);
  dsp_write(CMD_SPEAKER_OFF);
  outportb(uint16_t(sb.dma_mask_port), uint8_t(sb.dma_mask_on));
  disable();
  mask_irq();
  if (drv.installed) setvect(uint8_t(sb.vector), drv.saved);
  drv.installed = false;
  enable();
  dsp_reset();
  sb.running = 0;
  farfree(drv.dma_block);
  farfree(drv.ring_block);
  drv.dma_block = drv.ring_block = nullptr;
  sb.dma_buf = nullptr;
  sb.ring = nullptr;
}

void sb_isr() {
  if (sb.running) {
    sb.irq_count++;
    uint8_t* out = sb.dma_buf + sb.half * SB_BLOCK;
    int16_t* in = sb.ring + sb.read_pos;
    for (uint32_t k = 0; k < SB_BLOCK; k++) {
      int16_t v = in[k];
      if (v < -128) v = -128;
      if (v > 127) v = 127;
      out[k] = uint8_t(v + 128);
      in[k] = 0;
    }
    sb.read_pos = (sb.read_pos + SB_BLOCK) % SB_RING;
  }
  sb.half = (sb.half + 1) & 1;
  inportb(reg(DSP_STATUS));  // acknowledges the card's interrupt
  outportb(0xA0, 0x20);      // end of interrupt at both controllers
  outportb(0x20, 0x20);
}

void sb_watchdog() {
  if (sb.irq_count == sb.irq_seen) {
    uint16_t now = tick_now();
    if (now == sb.last_tick) return;
    sb.last_tick = now;
    sb.stall_ticks++;
    if (sb.stall_ticks > 3) {
      sb.restarts++;
      if (sb.restarts < 5) {
        sb_restart();
        sb.stall_ticks = 0;
      }
    }
    return;
  }
  sb.irq_seen = sb.irq_count;
  sb.stall_ticks = 0;
  sb.good_checks++;
  if (sb.good_checks > 60) sb.restarts = 0;
}

int16_t dsp_reset() {
  outportb(reg(DSP_RESET), 1);
  delay(100);
  outportb(reg(DSP_RESET), 0);
  for (int i = 0; i < 10; i++) {
    if ((inportb(reg(DSP_STATUS)) & 0x80) && inportb(reg(DSP_READ)) == 0xAA) return 1;
    delay(100);
  }
  return 0;
}

void dsp_write(uint8_t value) {
  // A DSP that stays busy gets the byte anyway: nothing waits for ever.
  for (uint32_t i = 0; i < 65536 && (inportb(reg(DSP_WRITE)) & 0x80); i++) {
  }
  outportb(reg(DSP_WRITE), value);
}

void dsp_set_rate(uint32_t rate) {
  uint8_t tc = rate == 0 ? 0 : uint8_t(256 - 1000000 / rate);
  dsp_set_tc(tc);
  sb.rate = rate;
}

void dsp_set_tc(uint8_t tc) {
  inportb(reg(DSP_STATUS));
  dsp_write(CMD_TIME_CONSTANT);
  dsp_write(tc);
  sb.time_const = tc;
}
