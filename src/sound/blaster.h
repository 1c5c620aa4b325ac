// SPDX-License-Identifier: GPL-3.0-or-later
// blaster.h -- the Sound Blaster driver: 8-bit mono output by
// auto-initialised DMA from a 1024-byte buffer, one interrupt per 512-byte
// half, each filled from the mixer's ring of 16-bit sums.
//
// The card is found only through the BLASTER variable (sb_detect); the
// sound start-up starts it (sb_start), the mixer's idle hook watches it
// (sb_watchdog) and an exit hook stops it (sb_shutdown).
#pragma once

#include <cstdint>

constexpr uint32_t SB_RING = 8192;  // entries of the mixing ring
constexpr uint32_t SB_BLOCK = 512;  // entries converted per interrupt

// The card's settings and the mixer's ring, shared by the driver, the mixer
// and the audio settings.
struct SbState {
  uint16_t present;    // BLASTER is set
  uint16_t enable;     // bit 0 effects, bit 1 music; no mixing while 0
  uint16_t running;    // started: the handler fills buffers only then
  uint32_t read_pos;   // ring index of the next block to convert
  uint32_t read_snap;  // the mixer's copy of read_pos for one operation
  int16_t* ring;       // SB_RING accumulators, paragraph-aligned
  uint32_t port;
  uint32_t irq;
  uint32_t dma;
  uint32_t type;
  uint32_t half;  // the half of dma_buf the next interrupt fills
  uint8_t* dma_buf;
  uint32_t dma_mask_port, dma_clear_port, dma_mode_port;
  uint32_t dma_addr_port, dma_count_port, dma_page_port;
  uint32_t dma_mask_on, dma_mask_off, dma_mode;
  uint32_t vector;
  uint32_t pic_bit, pic_unmask, pic_mask_port;
  uint16_t stall_ticks;  // watchdog: ticks seen without an interrupt
  uint16_t last_tick;
  uint16_t restarts;
  uint16_t good_checks;
  uint32_t irq_count;  // interrupts handled while running
  uint32_t irq_seen;
  uint32_t rate;
  uint8_t time_const;
};

extern SbState sb;

void sb_detect();
void sb_start(uint16_t rate);
void sb_clear();
void sb_restart();
void sb_shutdown();
void sb_watchdog();
// The card's interrupt handler.
void sb_isr();

int16_t dsp_reset();
void dsp_write(uint8_t value);
void dsp_set_rate(uint32_t rate);
void dsp_set_tc(uint8_t tc);

// Back to the state at program start: no card, nothing allocated or
// installed (the machine the old state pointed into is gone).
void sb_state_reset();
