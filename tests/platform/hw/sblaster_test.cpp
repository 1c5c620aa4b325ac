// SPDX-License-Identifier: GPL-3.0-or-later
// The sound card: its DSP as a driver programs it through the ports, its
// interrupts, and what reaches the audio output.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"

namespace {

uint16_t sb = 0x220;

void dsp_out(uint8_t v) {
  while (inportb(uint16_t(sb + 0x0C)) & 0x80) {
  }
  outportb(uint16_t(sb + 0x0C), v);
}

bool dsp_reset() {
  outportb(uint16_t(sb + 6), 1);
  delay(1);
  outportb(uint16_t(sb + 6), 0);
  for (int i = 0; i < 100; i++) {
    if (inportb(uint16_t(sb + 0x0E)) & 0x80) return inportb(uint16_t(sb + 0x0A)) == 0xAA;
  }
  return false;
}

// A 1024-byte buffer from the far heap that does not cross a 64 KiB page.
uint8_t* dma_buffer() {
  auto* p = static_cast<uint8_t*>(farmalloc(2048));
  if ((FP_LINEAR(p) & 0xFFFF) > 0x10000 - 1024) p += 1024;
  return p;
}

// Auto-initialised single transfers from memory (bytes 0 means 65536).
void dma_program(const uint8_t* buf, uint16_t bytes, int ch = 1) {
  const uint8_t page_port[4] = {0x87, 0x83, 0x81, 0x82};
  uint32_t a = FP_LINEAR(buf);
  outportb(0x0A, uint8_t(4 | ch));
  outportb(0x0C, 0);
  outportb(0x0B, uint8_t(0x58 | ch));
  outportb(uint16_t(ch * 2), uint8_t(a));
  outportb(uint16_t(ch * 2), uint8_t(a >> 8));
  outportb(page_port[ch], uint8_t(a >> 16));
  outportb(uint16_t(ch * 2 + 1), uint8_t(bytes - 1));
  outportb(uint16_t(ch * 2 + 1), uint8_t((bytes - 1) >> 8));
  outportb(0x0A, uint8_t(ch));
}

void dsp_start(uint8_t tc, uint32_t block) {
  dsp_out(0xD1);
  dsp_out(0x40);
  dsp_out(tc);
  dsp_out(0x48);
  dsp_out(uint8_t(block - 1));
  dsp_out(uint8_t((block - 1) >> 8));
  dsp_out(0x1C);
}

uint16_t dma_count(int ch = 1) {
  outportb(0x0C, 0);
  uint8_t lo = inportb(uint16_t(ch * 2 + 1));
  return uint16_t(lo | inportb(uint16_t(ch * 2 + 1)) << 8);
}

std::vector<uint64_t> irq_times;
bool acknowledge = true;
void card_isr() {
  irq_times.push_back(clock_now());
  if (acknowledge) inportb(uint16_t(sb + 0x0E));
  outportb(0x20, 0x20);
}

void install_isr(int irq = 5) {
  setvect(uint8_t(8 + irq), card_isr);
  outportb(0x21, uint8_t(inportb(0x21) & ~(1 << irq)));
}

// A virtual-clock host that keeps what it hears.
std::vector<int16_t> heard;
bool hear(const int16_t* s, size_t n) {
  heard.insert(heard.end(), s, s + n);
  return true;
}
uint64_t no_input(uint64_t until) { return until; }
const Host listener = {"listener", true, true, nullptr, nullptr, nullptr, no_input, nullptr, hear};

// A real-clock host that sleeps as asked and counts its sleeps; it takes
// the sound or not.  A busy computer wakes it late: that time it holds
// back from the machine, as a paused host does, so that the machine sees
// a host that wakes on time and the tests see what the machine decides,
// however loaded the computer is.
int sleeps = 0;
uint64_t first_sleep_until = 0;
bool takes_sound = true;
uint64_t sleeping_wait(uint64_t until) {
  auto deadline = clock_deadline(until);
  if (deadline > std::chrono::steady_clock::now() && sleeps++ == 0) first_sleep_until = until;
  std::this_thread::sleep_until(deadline);
  machine_paused(std::chrono::steady_clock::now() - deadline);
  return until;
}
bool maybe_hear(const int16_t*, size_t) { return takes_sound; }
const Host real_listener = {"real", false, true, nullptr, nullptr, nullptr, sleeping_wait, nullptr,
                            maybe_hear};
// One that keeps a long queue of sound ahead of its output: the sound may
// wait 50 ms for the machine's next wake.
const Host queueing_listener = {"queueing", false, true, nullptr, nullptr, nullptr, sleeping_wait,
                                nullptr,    maybe_hear, 50};

constexpr double CLOCKS_PER_US = double(PIT_HZ) / 1e6;

}  // namespace

class CardTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    sb = 0x220;
    irq_times.clear();
    acknowledge = true;
    heard.clear();
  }
  void boot_listening() {
    SessionConfig cfg;
    cfg.host = &listener;
    cfg.trap_exit = true;
    cfg.env["FIZZPOP_EPOCH"] = "946728000";
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
  }
  // Lets the program wait until machine time t, interrupts running.
  static void run_until(uint64_t t) {
    while (clock_now() < t) {
      clock_wait(t);
      machine_service();
    }
  }
};

TEST_F(CardTest, ResetHandshake) {
  EXPECT_EQ(inportb(0x22E) & 0x80, 0);  // nothing to read before a reset
  outportb(0x226, 1);
  EXPECT_EQ(inportb(0x22C) & 0x80, 0x80);  // busy while held in reset
  outportb(0x226, 0);
  EXPECT_EQ(inportb(0x22C) & 0x80, 0);
  EXPECT_EQ(inportb(0x22E) & 0x80, 0x80);
  EXPECT_EQ(inportb(0x22A), 0xAA);
  EXPECT_EQ(inportb(0x22E) & 0x80, 0);
  outportb(0x226, 0);  // a release without a reset gives nothing
  EXPECT_EQ(inportb(0x22E) & 0x80, 0);
}

TEST_F(CardTest, AnswersWhereTheBlasterLineSays) {
  const struct {
    std::map<std::string, std::string> env;
    int port, irq, dma;  // port -1: no card
  } cases[] = {
      {{}, 0x220, 5, 1},
      {{{"BLASTER", "A240 I7 D3 T4"}}, 0x240, 7, 3},
      {{{"BLASTER", "d3 h5 i2 a2D0"}}, 0x2D0, 2, 3},  // the D of the port is not the channel
      {{{"BLASTER", "T6 D2"}}, 0x220, 5, 2},
      {{{"FIZZPOP_SB", "0"}}, -1, 0, 0},
      {{{"FIZZPOP_SB", "0"}, {"BLASTER", "A220"}}, -1, 0, 0},
  };
  for (const auto& c : cases) {
    boot(c.env);
    irq_times.clear();
    const char* line = dos_getenv("BLASTER");
    std::string want = c.env.count("BLASTER") ? c.env.at("BLASTER") : c.port < 0 ? "" : "A220 I5 D1 T3";
    EXPECT_EQ(std::string(line ? line : ""), want);
    sb = 0x220;
    if (c.port < 0) {
      EXPECT_FALSE(dsp_reset());
      continue;
    }
    if (c.port != 0x220) {
      EXPECT_FALSE(dsp_reset());
    }
    sb = uint16_t(c.port);
    ASSERT_TRUE(dsp_reset()) << want;
    // It plays from its channel and interrupts on its line.
    install_isr(c.irq);
    dma_program(dma_buffer(), 1024, c.dma);
    dsp_start(166, 64);
    run_until(clock_now() + PIT_HZ / 100);
    EXPECT_EQ(irq_times.size(), 1u) << want;
    EXPECT_EQ(dma_count(c.dma), 1023 - 111) << want;
  }
}

TEST_F(CardTest, AutoInitialisedBufferInterruptsEveryBlockAndPlaysItsBytes) {
  boot_listening();
  uint8_t* buf = dma_buffer();
  uint32_t seed = 12345;
  for (int i = 0; i < 1024; i++) {
    seed = seed * 1103515245u + 12345u;
    buf[i] = uint8_t(seed >> 16);
  }
  install_isr();
  ASSERT_TRUE(dsp_reset());
  dma_program(buf, 1024);
  dsp_start(166, 512);
  uint64_t start = clock_now();
  const double period = 90 * CLOCKS_PER_US;  // 256 - 166 microseconds

  // The buffer's end: 1500 samples in, the channel has wrapped once.
  run_until(start + uint64_t(std::ceil(1500.5 * period)));
  EXPECT_EQ(dma_count(), 1023 - (1500 - 1024));
  EXPECT_EQ(inportb(0x08) & 0x02, 0x02);

  // Each interrupt comes when the block's last sample is taken, also while
  // the program waits.
  run_until(start + uint64_t(6 * 512 * period) + 10);
  ASSERT_EQ(irq_times.size(), 6u);
  for (size_t k = 0; k < irq_times.size(); k++) {
    double due = double(start) + double(k + 1) * 512 * period;
    EXPECT_NEAR(double(irq_times[k]), due, 1.0) << k;
  }

  // The output follows the bytes 256 microseconds behind the DAC, moving
  // from each byte to the next between their sample times.
  audio_update();
  size_t first = size_t(double(start) / PIT_HZ * AUDIO_RATE);
  size_t last = first + size_t(5 * 512 * 90e-6 * AUDIO_RATE);
  ASSERT_GE(heard.size(), last);
  int checked = 0;
  for (size_t k = first; k < last; k++) {
    double at = double(k) * PIT_HZ / AUDIO_RATE - 256 * CLOCKS_PER_US;
    double x = (at - double(start)) / period - 1;
    long n = long(std::floor(x));
    if (n < 0 || x - double(n) < 1e-6 || x - double(n) > 1 - 1e-6) continue;
    int a = (buf[n % 1024] - 128) * 256, b = (buf[(n + 1) % 1024] - 128) * 256;
    ASSERT_GE(heard[k], std::min(a, b)) << "sample " << n;
    ASSERT_LE(heard[k], std::max(a, b)) << "sample " << n;
    checked++;
  }
  EXPECT_GT(checked, 10000);
}

TEST_F(CardTest, TimeConstantSetsTheRate) {
  const struct {
    uint8_t tc;
    uint16_t per_second;
  } cases[] = {{166, 11111}, {131, 8000}, {156, 10000}, {0, 3906}, {234, 45454}};
  // A whole 64 KB page of memory, which a count of 65536 reads round.
  auto* block = static_cast<uint8_t*>(farmalloc(0x20000));
  uint8_t* buf = block + (0x10000 - (FP_LINEAR(block) & 0xFFFF)) % 0x10000;
  for (const auto& c : cases) {
    ASSERT_TRUE(dsp_reset());
    dma_program(buf, 0);  // 65536 bytes
    dsp_start(c.tc, 65536);
    uint64_t start = clock_now();
    run_until(start + PIT_HZ);
    EXPECT_EQ(65535 - dma_count(), c.per_second) << int(c.tc);
  }
}

TEST_F(CardTest, CommandsTakeEffectWhenWritten) {
  boot_listening();
  uint8_t* buf = dma_buffer();
  std::memset(buf, 228, 1024);  // a steady level of +100
  install_isr();
  ASSERT_TRUE(dsp_reset());
  dma_program(buf, 1024);
  dsp_out(0x99);  // no such command: ignored
  dsp_start(166, 512);
  uint64_t start = clock_now();
  auto level_at = [&](uint64_t t) {
    audio_update();
    return heard.at(size_t(double(t) * AUDIO_RATE / PIT_HZ));
  };
  auto taken = [] { return 1023 - dma_count(); };

  run_until(start + PIT_HZ / 100);
  EXPECT_EQ(level_at(clock_now() - 200), 100 * 256);
  dsp_out(0xD3);  // speaker off: silent, but the transfer goes on
  int before = taken();
  run_until(clock_now() + PIT_HZ / 100);
  EXPECT_EQ(level_at(clock_now() - 200), 0);
  EXPECT_GT(taken(), before + 100);
  dsp_out(0xD1);
  dsp_out(0xD0);  // halt: nothing is taken, no interrupt comes
  before = taken();
  size_t irqs = irq_times.size();
  run_until(clock_now() + PIT_HZ / 5);
  EXPECT_EQ(taken(), before);
  EXPECT_EQ(irq_times.size(), irqs);
  EXPECT_EQ(level_at(clock_now() - 200), 0);
  dsp_out(0xD4);  // and on again
  run_until(clock_now() + PIT_HZ / 5);
  EXPECT_GT(irq_times.size(), irqs);
  EXPECT_EQ(level_at(clock_now() - 200), 100 * 256);
}

TEST_F(CardTest, InterruptWaitsForTheAcknowledge) {
  uint8_t* buf = dma_buffer();
  acknowledge = false;
  install_isr();
  ASSERT_TRUE(dsp_reset());
  dma_program(buf, 1024);
  dsp_start(166, 128);
  uint64_t start = clock_now();
  run_until(start + PIT_HZ / 10);  // about 8 blocks
  EXPECT_EQ(irq_times.size(), 1u);
  inportb(0x22E);
  run_until(clock_now() + PIT_HZ / 50);
  EXPECT_EQ(irq_times.size(), 2u);
}

TEST_F(CardTest, MaskedChannelStallsTheBlock) {
  uint8_t* buf = dma_buffer();
  install_isr();
  ASSERT_TRUE(dsp_reset());
  dma_program(buf, 1024);
  outportb(0x0A, 4 | 1);
  dsp_start(166, 512);
  run_until(clock_now() + PIT_HZ / 5);
  EXPECT_TRUE(irq_times.empty());
  EXPECT_EQ(dma_count(), 1023);
  outportb(0x0A, 1);
  run_until(clock_now() + PIT_HZ / 20);
  EXPECT_EQ(irq_times.size(), 1u);  // the block counts from the unmask
}

// A program that knows only the ports plays a tone; the headless host's
// recording holds it, at the output's rate and the card's pitch.
TEST_F(CardTest, RecordingHoldsTheTone) {
  std::string wav = dir() + "/tone.wav";
  boot({{"FIZZPOP_WAV", wav}});
  uint64_t on = 0, off = 0;
  DosExit e = run_to_exit([&] {
    uint8_t* buf = dma_buffer();
    for (int i = 0; i < 1024; i++)  // 16 samples a cycle: 11111 / 16 Hz
      buf[i] = uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / 16)));
    install_isr();
    dsp_reset();
    dma_program(buf, 1024);
    dsp_start(166, 512);
    on = clock_now();
    delay(2000);
    dsp_out(0xD0);
    off = clock_now();
    delay(100);
    dos_exit(0);
  });
  EXPECT_EQ(e.status, 0);

  std::ifstream in(wav, std::ios::binary);
  std::string file(std::istreambuf_iterator<char>(in), {});
  ASSERT_GT(file.size(), 44u);
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &file[at], 4); return v; };
  auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, &file[at], 2); return v; };
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);                    // PCM
  EXPECT_EQ(u16(22), 1);                    // mono
  EXPECT_EQ(u32(24), uint32_t(AUDIO_RATE)); // samples a second
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(u32(40), file.size() - 44);
  std::vector<int16_t> s((file.size() - 44) / 2);
  std::memcpy(s.data(), &file[44], s.size() * 2);

  // The whole run is there, and the tone starts and stops where the
  // program played it (within a millisecond).
  EXPECT_NEAR(double(s.size()) / AUDIO_RATE, seconds(), 0.001);
  size_t a = 0, b = s.size();
  while (a < s.size() && s[a] == 0) a++;
  while (b > 0 && s[b - 1] == 0) b--;
  EXPECT_NEAR(double(a) / AUDIO_RATE, double(on) / PIT_HZ, 0.001);
  EXPECT_NEAR(double(b) / AUDIO_RATE, double(off) / PIT_HZ, 0.001);

  // Its pitch, from the rising zero crossings between them.
  double first = 0, last = 0;
  int cycles = -1;
  for (size_t i = a + AUDIO_RATE / 10; i < b - AUDIO_RATE / 10; i++) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (cycles < 0) first = t;
      last = t;
      cycles++;
    }
  }
  double hz = cycles / (last - first) * AUDIO_RATE;
  EXPECT_NEAR(hz, 1e6 / 90 / 16, 0.1);
  int16_t peak = *std::max_element(s.begin(), s.end());
  EXPECT_LE(peak, 100 * 256);
  EXPECT_GE(peak, 98 * 256);
}

// On the real clock the card wakes the machine every 5 ms while it plays to
// a host that takes the sound at once.  Silence, sound nobody takes, or a
// host that lets the sound wait longer than a block lets the host sleep
// longer; the interrupts keep their machine times all the same.
TEST_F(CardTest, HostSleepsLongerThroughSilenceAndUnheardSoundButInterruptsKeepTheirTimes) {
  struct Case {
    const char* name;
    uint8_t fill;
    bool heard;
    const Host* host;
    bool pushes;         // the host wakes every few milliseconds
    double first_sleep;  // until when it first sleeps, in blocks from the start
  } cases[] = {
      {"silence", 0x80, true, &real_listener, false, 2},  // through the first block's end
      {"sound", 0xC0, true, &real_listener, true, 0},
      {"sound nobody takes", 0xC0, false, &real_listener, false, 1},
      {"sound to a long queue", 0xC0, true, &queueing_listener, false, 1},
  };
  auto on_time = [](double start, double block) {
    if (irq_times.size() != 4) return false;
    for (size_t k = 0; k < irq_times.size(); k++)
      if (std::abs(double(irq_times[k]) - (start + double(k + 1) * block)) > 1.0) return false;
    return true;
  };
  for (const Case& c : cases) {
    takes_sound = c.heard;
    SessionConfig cfg;
    cfg.host = c.host;
    cfg.trap_exit = true;
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    irq_times.clear();
    uint8_t* buf = dma_buffer();
    std::memset(buf, c.fill, 1024);
    install_isr();
    ASSERT_TRUE(dsp_reset());
    dma_program(buf, 1024);
    audio_update();       // the host says now whether it takes the sound
    dsp_start(166, 512);  // a block every 46 ms
    uint64_t start = clock_now();
    const double block = 512 * 90 * CLOCKS_PER_US;
    sleeps = 0;
    run_until(start + uint64_t(4.5 * block));
    EXPECT_TRUE(on_time(double(start), block)) << c.name;
    if (c.pushes) {
      EXPECT_GE(sleeps, 30) << c.name;
      EXPECT_LE(first_sleep_until, start + PIT_HZ / 200 + 1) << c.name;
    } else {
      EXPECT_LE(sleeps, 6) << c.name;
      EXPECT_NEAR(double(first_sleep_until), double(start) + c.first_sleep * block, 2.0) << c.name;
    }
  }
  takes_sound = true;
  boot_listening();
}
