// SPDX-License-Identifier: GPL-3.0-or-later
// sblaster.cpp -- the Sound Blaster card: its DSP for 8-bit mono output by
// DMA, and its sound in the machine's audio output.
//
// The card sits at the port, IRQ and DMA channel of the machine's BLASTER
// line.  Registers from the base: +6 reset, +0Ah read data, +0Ch command
// and data (bit 7 busy on read), +0Eh data available (bit 7), whose read
// also acknowledges the 8-bit interrupt.  Commands: D1h and D3h speaker on
// and off, D0h halt and D4h continue DMA, 40h time constant, 48h block size
// less one (low, high), 1Ch 8-bit auto-initialised output.  Other commands
// are ignored.
//
// Timing is machine time, so the virtual and the real clock hear the same:
// at time constant tc a sample lasts (256 - tc) microseconds, and sample n
// of a run is taken from the DMA channel at the end of its period.  A
// block ends when its last sample is taken; the interrupt is raised then,
// and an event at that moment stops any wait.  Sample times are kept in
// units of 1 / (AUDIO_RATE * 1000000) s, in which both the card's period
// and the output's are whole numbers.
//
// The output follows the taken samples 256 microseconds late (the longest
// period), linearly interpolated at the output's rate.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

constexpr uint64_t UNITS_PER_S = uint64_t(AUDIO_RATE) * 1000000;
constexpr uint64_t UNITS_PER_OUT = 1000000;  // one output sample
// The output runs this far behind the DAC: the longest period a time
// constant gives, so the sample after any moment is always there.
constexpr uint64_t OUTPUT_DELAY = 256 * uint64_t(AUDIO_RATE);
// On the real clock the card wakes the machine this often while it plays,
// so that its sound reaches the host without waiting for the next tick.
constexpr uint64_t PUSH_CLOCKS = PIT_HZ / 200;
// Samples kept when no host takes the sound.
constexpr size_t KEEP_MAX = 1 << 16;

enum Reg : uint16_t {
  REG_RESET = 0x06,
  REG_READ = 0x0A,
  REG_WRITE = 0x0C,
  REG_STATUS = 0x0E,
};

enum Cmd : uint8_t {
  CMD_TIME_CONSTANT = 0x40,
  CMD_BLOCK_SIZE = 0x48,
  CMD_AUTO_OUTPUT = 0x1C,
  CMD_HALT = 0xD0,
  CMD_SPEAKER_ON = 0xD1,
  CMD_SPEAKER_OFF = 0xD3,
  CMD_CONTINUE = 0xD4,
};

struct Sample {
  uint64_t t;  // when it was taken, in units
  int32_t v;   // signed 16-bit level
};

struct Card {
  uint16_t base = 0x220;
  int irq = 5;  // -1: no line
  int dma = 1;  // -1: no channel
  // DSP.
  bool in_reset = false;
  std::vector<uint8_t> out;  // bytes for the read-data port
  uint8_t cmd = 0;           // command waiting for its data bytes
  int args_needed = 0;
  uint8_t args[2] = {};
  int args_got = 0;
  uint8_t time_constant = 0;
  uint32_t block = 0x800;  // samples per block
  bool speaker = false;
  bool irq_pending = false;
  // Output run: sample n is taken at anchor + (n + 1) * period.
  bool running = false;  // auto-initialised output started
  bool halted = false;   // paused by D0h
  uint64_t anchor = 0;
  uint64_t period = 0;
  uint64_t taken = 0;       // samples of this run so far
  uint32_t block_left = 0;  // samples until the block ends
  int event = 0;            // scheduled wake-up, 0 = none
  // What the DAC was given, for the output.
  std::vector<Sample> played;
  std::vector<uint8_t> peek;  // the samples ahead, looked at by schedule
  size_t head = 0;  // first sample still needed
};
Card card;

uint64_t units_of_clocks(uint64_t c) {
  return uint64_t((unsigned __int128)c * UNITS_PER_S / PIT_HZ);
}
uint64_t clocks_of_units_ceil(uint64_t u) {
  return uint64_t(((unsigned __int128)u * PIT_HZ + UNITS_PER_S - 1) / UNITS_PER_S);
}

uint64_t next_sample_time() { return card.anchor + (card.taken + 1) * card.period; }

void play(uint64_t t, int32_t v) {
  if (!card.played.empty() && card.played.back().t >= t) {
    // A run restarted within a sample of the last one: the newer level holds.
    card.played.back().v = v;
    return;
  }
  card.played.push_back(Sample{t, v});
  size_t live = card.played.size() - card.head;
  if (live > KEEP_MAX) card.head += live - KEEP_MAX / 2;  // nobody listens
  if (card.head > 4096 && card.head * 2 > card.played.size()) {
    card.played.erase(card.played.begin(), card.played.begin() + long(card.head));
    card.head = 0;
  }
}

// The DAC drops to silence when the samples stop.
void fall_silent(uint64_t t) {
  if (!card.played.empty() && card.played.back().v != 0) play(t, 0);
}

// Takes every sample due by machine time now: one DMA byte each, the
// interrupt at the end of each block.  A channel that gives no byte
// leaves the DAC silent for that sample and the block waits for it.
void advance_to(uint64_t now) {
  if (!card.running || card.halted) return;
  uint64_t limit = units_of_clocks(now);
  while (next_sample_time() <= limit && !playback_stop) {
    uint64_t t = next_sample_time();
    card.taken++;
    uint8_t byte;
    if (!dma_take(card.dma, &byte)) {
      play(t, 0);
      continue;
    }
    play(t, card.speaker ? (int32_t(byte) - 128) * 256 : 0);
    if (--card.block_left == 0) {
      card.block_left = card.block;
      // The line stays up until the status port is read, so an
      // unacknowledged interrupt is not raised again.
      if (!card.irq_pending && card.irq >= 0) pic_raise(card.irq);
      card.irq_pending = true;
    }
  }
}

void catch_up() { advance_to(clock_now()); }

void schedule();

void on_event(void*) {
  card.event = 0;
  catch_up();
  schedule();
}

// Whether the next n samples make a sound.
bool audible_ahead(size_t n) {
  if (!card.speaker) return false;
  card.peek.resize(n);
  if (!dma_peek(card.dma, card.peek.data(), card.peek.size())) return true;
  for (uint8_t b : card.peek)
    if (b != 0x80) return true;
  return false;
}

// Wakes the machine when the current block ends (and, on the real clock,
// every few milliseconds to hand the sound on, if the host takes it and
// wants it that soon).  The program fills a block before it starts (the
// interrupt refills the half just played), so a block of silence needs no
// early wake-ups.  And when the next block is silent too, what the
// interrupt writes plays a block later at the soonest: the host may take the
// interrupt up to a block late, together with the timer's tick, and the
// idle title screen wakes once a tick instead of twice.
void schedule() {
  if (card.event) sched_cancel(card.event);
  card.event = 0;
  if (!card.running || card.halted) return;
  uint64_t end = card.anchor + (card.taken + card.block_left) * card.period;
  uint64_t block_end = clocks_of_units_ceil(end);
  uint64_t when = block_end, slack = 0;
  if (!clock_virtual()) {
    if (audible_ahead(card.block_left)) {
      when = std::min(when, clock_now() + PUSH_CLOCKS);
      slack = std::min(audio_slack(), block_end - when);
    } else if (!audible_ahead(size_t(card.block_left) + card.block)) {
      slack = clocks_of_units_ceil(end + uint64_t(card.block) * card.period) - when;
    }
  }
  card.event = sched_at(when, on_event, nullptr, slack);
}

// Starts the samples from now, at the current time constant.
void start_run(uint64_t now) {
  card.anchor = units_of_clocks(now);
  card.period = uint64_t(256 - card.time_constant) * AUDIO_RATE;
  card.taken = 0;
  play(card.anchor, 0);  // the DAC rises from silence
}

void stop_output() {
  catch_up();
  if (card.running && !card.halted) fall_silent(next_sample_time());
  card.running = false;
  card.halted = false;
  schedule();
}

void lower_irq() {
  card.irq_pending = false;
  if (card.irq >= 0) pic_lower(card.irq);
}

void reset_dsp() {
  stop_output();
  lower_irq();
  card.out.clear();
  card.cmd = 0;
  card.args_needed = card.args_got = 0;
  card.block = 0x800;
  card.speaker = false;
}

void run_command() {
  uint64_t now = clock_now();
  switch (card.cmd) {
    case CMD_TIME_CONSTANT:
      card.time_constant = card.args[0];
      if (card.running && !card.halted) {
        // Later samples follow at the new rate.
        uint64_t last = card.anchor + card.taken * card.period;
        card.period = uint64_t(256 - card.time_constant) * AUDIO_RATE;
        card.anchor = last;
        card.taken = 0;
        schedule();
      }
      break;
    case CMD_BLOCK_SIZE:
      card.block = uint32_t(card.args[0] | card.args[1] << 8) + 1;
      break;
    case CMD_AUTO_OUTPUT:
      card.running = true;
      card.halted = false;
      card.block_left = card.block;
      start_run(now);
      schedule();
      break;
    case CMD_HALT:
      if (card.running && !card.halted) {
        fall_silent(next_sample_time());
        card.halted = true;
        schedule();
      }
      break;
    case CMD_CONTINUE:
      if (card.running && card.halted) {
        card.halted = false;
        start_run(now);
        schedule();
      }
      break;
    case CMD_SPEAKER_ON:
      card.speaker = true;
      break;
    case CMD_SPEAKER_OFF:
      card.speaker = false;
      break;
  }
}

int args_of(uint8_t cmd) {
  switch (cmd) {
    case CMD_TIME_CONSTANT: return 1;
    case CMD_BLOCK_SIZE: return 2;
    case CMD_AUTO_OUTPUT:
    case CMD_HALT:
    case CMD_SPEAKER_ON:
    case CMD_SPEAKER_OFF:
    case CMD_CONTINUE: return 0;
  }
  return -1;
}

void write_dsp(uint8_t v) {
  if (card.args_needed > 0) {
    card.args[card.args_got++] = v;
    if (--card.args_needed > 0) return;
  } else {
    int n = args_of(v);
    if (n < 0) return;  // not a command of this card
    card.cmd = v;
    card.args_got = 0;
    card.args_needed = n;
    if (n > 0) return;
  }
  run_command();
}

uint8_t read_port(uint16_t port) {
  catch_up();
  switch (uint16_t(port - card.base)) {
    case REG_READ: {
      if (card.out.empty()) return 0xFF;
      uint8_t v = card.out.front();
      card.out.erase(card.out.begin());
      return v;
    }
    case REG_WRITE:  // busy while held in reset
      return card.in_reset ? 0xFF : 0x7F;
    case REG_STATUS:
      lower_irq();
      return card.out.empty() ? 0x7F : 0xFF;
  }
  return 0xFF;
}

void write_port(uint16_t port, uint8_t v) {
  catch_up();
  switch (uint16_t(port - card.base)) {
    case REG_RESET:
      if (v & 1) {
        card.in_reset = true;
        reset_dsp();
      } else if (card.in_reset) {
        card.in_reset = false;
        card.out.assign(1, 0xAA);  // ready
      }
      break;
    case REG_WRITE:
      if (!card.in_reset) write_dsp(v);
      break;
  }
}

// The card's part of the output: each output sample takes the DAC's level
// OUTPUT_DELAY earlier, between the two samples around that moment.
void render(int32_t* mix, size_t count, uint64_t first) {
  catch_up();
  std::vector<Sample>& p = card.played;
  if (card.head >= p.size()) return;
  size_t i = card.head;
  for (size_t k = 0; k < count; k++) {
    uint64_t at = (first + k) * UNITS_PER_OUT;
    if (at < OUTPUT_DELAY) continue;
    at -= OUTPUT_DELAY;
    while (i + 1 < p.size() && p[i + 1].t <= at) i++;
    const Sample& a = p[i];
    if (at < a.t) continue;  // before the first sample: silence
    if (i + 1 == p.size()) {
      mix[k] += a.v;
      continue;
    }
    const Sample& b = p[i + 1];
    mix[k] += a.v + int32_t(int64_t(b.v - a.v) * int64_t(at - a.t) / int64_t(b.t - a.t));
  }
  card.head = i;
}

// The card's settings from a line such as "A220 I5 D1 T3": a letter and
// the number after it (A hexadecimal, I and D decimal); anything else is
// passed over.  A missing or unreadable field keeps the card's default.
void parse_blaster(const std::string& line, long* port, long* irq, long* dma) {
  const char* s = line.c_str();
  while (*s) {
    char letter = char(*s++ | 0x20);
    long* into = letter == 'a' ? port : letter == 'i' ? irq : letter == 'd' ? dma : nullptr;
    if (!into && letter != 't') continue;
    char* end = nullptr;
    unsigned long v = std::isxdigit(uint8_t(*s)) ? std::strtoul(s, &end, letter == 'a' ? 16 : 10) : 0;
    if (!end || end == s) continue;
    if (into && v <= 0xFFFF) *into = long(v);
    s = end;  // the digits belong to this field, even hexadecimal D's
  }
}

}  // namespace

void sblaster_reset(bool present, const std::string& blaster) {
  card = Card{};
  dma_set_sync(nullptr);
  if (!present) return;
  long port = 0x220, irq = 5, ch = 1;
  parse_blaster(blaster, &port, &irq, &ch);
  card.base = uint16_t(port);
  card.irq = irq <= 15 ? int(irq) : -1;
  card.dma = ch <= 3 ? int(ch) : -1;  // 16-bit channels are not built
  port_register(card.base, 16, read_port, write_port);
  dma_set_sync(catch_up);
  audio_add_source(render);
}
