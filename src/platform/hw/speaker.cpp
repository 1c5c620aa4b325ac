// SPDX-License-Identifier: GPL-3.0-or-later
// speaker.cpp -- the PC speaker and the system control port 61h.
//
// Bit 0 of port 61h gates timer channel 2, bit 1 lets its output reach the
// speaker; with both set the speaker plays the channel's square wave.
// Bit 7 is the XT keyboard acknowledge, which needs no action here.
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

constexpr int32_t AMPLITUDE = 6000;
// On the real clock the speaker wakes the machine this often while it
// sounds, so that its tone reaches the host during a long delay too.
constexpr uint64_t PUSH_CLOCKS = PIT_HZ / 100;

struct Speaker {
  uint8_t port61 = 0;
  int event = 0;  // the next wake-up, 0 = none
};
Speaker spk;

bool sounding() { return (spk.port61 & 3) == 3; }

void push(void*) {
  spk.event = 0;
  // Unheard, the host need not wake for it; heard, as late as it allows.
  if (sounding() && !clock_virtual())
    spk.event = sched_at(clock_now() + PUSH_CLOCKS, push, nullptr, audio_slack());
}

uint8_t read_61(uint16_t) {
  // Bit 4 toggles with memory refresh; bit 5 follows channel 2's output.
  static uint8_t refresh = 0;
  refresh ^= 0x10;
  return uint8_t((spk.port61 & 0x0F) | refresh);
}

void write_61(uint16_t, uint8_t v) {
  audio_update();
  if ((v & 1) && !(spk.port61 & 1)) pit_ch2_gate(true);
  spk.port61 = v;
  if (sounding() && !spk.event) push(nullptr);
}

void render(int32_t* mix, size_t count, uint64_t first) {
  if ((spk.port61 & 3) != 3) return;
  uint64_t period = pit_ch2_divisor();
  if (period < 40) return;  // above hearing: the cone cannot follow
  uint64_t start = pit_ch2_start();
  for (size_t i = 0; i < count; i++) {
    uint64_t t = (first + i) * PIT_HZ / AUDIO_RATE;
    uint64_t phase = (t >= start ? t - start : 0) % period;
    mix[i] += phase < period / 2 ? AMPLITUDE : -AMPLITUDE;
  }
}

}  // namespace

void speaker_reset() {
  spk = Speaker{};
  port_register(0x61, 1, read_61, write_61);
  audio_add_source(render);
}

void sound(unsigned hz) {
  ipoint();
  if (hz < 19) hz = 19;  // the divisor must fit 16 bits
  uint32_t div = uint32_t(PIT_HZ / hz);
  port_write(0x43, 0xB6);
  port_write(0x42, uint8_t(div));
  port_write(0x42, uint8_t(div >> 8));
  port_write(0x61, uint8_t(port_read(0x61) | 3));
}

void nosound() {
  ipoint();
  port_write(0x61, uint8_t(port_read(0x61) & ~3));
}
