// SPDX-License-Identifier: GPL-3.0-or-later
// The game's sounds as a player hears them: the program run headless with
// an input script, its sound recorded (FIZZPOP_WAV) and its debug log on.
// Every effect the log says the game asked for is found in the recording,
// starting where the log's tick says, 2 to 3 blocks of the card later.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/host.h"
#include "support/program.h"
#include "support/sound.h"

#ifdef FIZZPOP_EXE

namespace {

struct Played {
  int effect;
  uint32_t tick;  // BIOS tick count when the game asked for it
};

// A run, with what the log says the game played and what was heard.
struct Recording : Outcome {
  std::vector<Played> played;
  std::vector<int16_t> wav;  // what the machine played, at AUDIO_RATE
};

// Effect n's samples as the card plays them: signed, one per 1/11111 s.
std::map<int, std::vector<int>> effects() {
  std::map<int, std::vector<int>> out;
  std::istringstream key(slurp(std::string(FIZZPOP_DATA_DIR) + "/fpsfx.dbk"));
  std::string data = slurp(std::string(FIZZPOP_DATA_DIR) + "/fpsfx.dbo");
  std::smatch m;
  for (std::string line; std::getline(key, line);) {
    if (!std::regex_search(line, m, std::regex(R"(^[^,]*,@(\d+),(\d+),(\d+),(\d),)"))) continue;
    uint32_t offset = std::stoul(m[2]), size = std::stoul(m[3]);
    std::vector<int>& s = out[std::stoi(m[1])];
    uint8_t prev = 0;
    for (uint32_t i = 0; i < size; i++) {
      uint8_t b = uint8_t(data[offset + i]);
      if (m[4] == "1" && i > 0) b = uint8_t(prev + b);
      prev = b;
      s.push_back(int(b) - 128);
    }
  }
  return out;
}

class SoundScenario : public SoundTest {
 protected:
  Recording run(const std::string& script, std::map<std::string, std::string> vars = {},
                bool sound_files = true) {
    const std::string folder = dir() + "/game";
    std::vector<std::string> files = {"zemo.lcr", "fptitle.lcr", "fpplay.lcr", "fp.gsk", "fp.gso"};
    if (sound_files) files.insert(files.end(), {"fpsfx.dbk", "fpsfx.dbo"});
    copy_game_data(folder, files);
    vars["FIZZPOP_WAV"] = dir() + "/heard.wav";
    vars["FIZZPOP_EPOCH"] = "946728000";  // noon...
    vars["TZ"] = "UTC";                   // ... so the tick count at boot is known
    vars["_DEBUG"] = "5";
    Recording r;
    static_cast<Outcome&>(r) = run_program({.exe = FIZZPOP_EXE,
                                            .folder = folder,
                                            .script = script,
                                            .script_file = dir() + "/input.script",
                                            .vars = vars,
                                            .output = dir() + "/stdout"});
    std::smatch m;
    for (const std::string& line : r.log) {
      if (std::regex_match(line, m, std::regex(R"(sfx_play\((\d+)\) at tick (\d+))")))
        r.played.push_back({std::stoi(m[1]), uint32_t(std::stoul(m[2]))});
    }
    std::string wav = slurp(dir() + "/heard.wav");
    if (wav.size() > 44) {
      r.wav.resize((wav.size() - 44) / 2);
      std::memcpy(r.wav.data(), wav.data() + 44, r.wav.size() * 2);
    }
    return r;
  }

  // The recording's sample where BIOS tick t began.
  static double sample_of_tick(uint32_t t) {
    double clocks = double(t) * TICK_CLOCKS - 43200.0 * PIT_HZ;
    return clocks * AUDIO_RATE / PIT_HZ;
  }

  // How well the start of an effect matches the recording from sample at
  // on (normalised correlation, 1 is a perfect match).
  static double match(const std::vector<int16_t>& wav, const std::vector<int>& effect, size_t at) {
    const double step = 1e6 / 90 / AUDIO_RATE;  // card samples per output sample
    size_t n = std::min<size_t>(size_t(double(effect.size()) / step), AUDIO_RATE / 7);
    if (at + n > wav.size()) return 0;
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = 0; k < n; k++) {
      double x = effect[size_t(double(k) * step)], y = wav[at + k];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  }

  // The best place for the effect played at tick t, searched from the
  // tick's start to 250 ms after its end: the delay in ms and the match.
  static std::pair<double, double> find(const Recording& r, const std::vector<int>& effect,
                                        uint32_t t) {
    size_t from = size_t(sample_of_tick(t));
    size_t to = size_t(sample_of_tick(t + 1)) + AUDIO_RATE / 4;
    double best = -1;
    size_t best_at = from;
    for (size_t at = from; at < to;
         at += 2) {  // every other sample, then the best one's neighbours
      double c = match(r.wav, effect, at);
      if (c > best) best = c, best_at = at;
    }
    for (size_t at : {best_at - 1, best_at + 1}) {
      double c = match(r.wav, effect, at);
      if (c > best) best = c, best_at = at;
    }
    return {double(best_at - from) * 1000 / AUDIO_RATE, best};
  }
};

}  // namespace

TEST_F(SoundScenario, EveryEffectIsHeardWhereTheLogSaysItWasPlayed) {
  // Extended mode, a game played by sweeping the buckets to wave 5 and
  // beyond: catches, drops, misses and the bomber's voice.
  Recording r = run("wait 130\nkey g\nwait 40\nkey enter\nwait 30\n" + sweeping(150));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_FALSE(r.wav.empty());
  std::map<int, std::vector<int>> fx = effects();

  std::map<std::string, int> checked;
  for (const Played& p : r.played) {
    std::string kind = p.effect >= 100 ? "taunt" : p.effect == 21 ? "20" : std::to_string(p.effect);
    if (kind == "30" || checked[kind] >= 3) continue;  // a few of each; the drops are everywhere
    ASSERT_TRUE(fx.count(p.effect)) << p.effect;
    auto [delay_ms, fit] = find(r, fx[p.effect], p.tick);
    EXPECT_GT(fit, 0.7) << "effect " << p.effect << " at tick " << p.tick;
    // After the block the card converts next: 2 to 3 blocks of 46 ms
    // from the moment of the call, which lies within its tick.
    EXPECT_GE(delay_ms, 90) << "effect " << p.effect << " at tick " << p.tick;
    EXPECT_LE(delay_ms, 55 + 142) << "effect " << p.effect << " at tick " << p.tick;
    checked[kind]++;
  }
  EXPECT_EQ(checked["35"], 1);  // the new game
  EXPECT_GE(checked["20"], 3);  // catches
  EXPECT_GE(checked["10"], 1);  // a missed bomb
  EXPECT_GE(checked["taunt"], 1);
  EXPECT_NE(
      std::find_if(r.log.begin(), r.log.end(),
                   [](const std::string& l) { return l.rfind("initwave(); wave 5 ", 0) == 0; }),
      r.log.end());
}

// Also: Ctrl+C and Ctrl+Break, which the EMS start-up's guard swallows.
TEST_F(SoundScenario, WithoutBlasterTheGameRunsSilentAndNeedsNoSoundFiles) {
  Recording r =
      run("wait 130\ndown lctrl\nkey c\nkey break\nup lctrl\nwait 5\n"
          "key enter\nwait 30\nmouse down left\nwait 400\n",
          {{"FIZZPOP_SB", "0"}}, false);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      std::find_if(r.log.begin(), r.log.end(),
                   [](const std::string& l) { return l.rfind("initwave(); wave 1 ", 0) == 0; }),
      r.log.end());
  EXPECT_FALSE(r.played.empty());  // the game asked for its sounds all the same
  ASSERT_FALSE(r.wav.empty());
  EXPECT_TRUE(std::all_of(r.wav.begin(), r.wav.end(), [](int16_t v) { return v == 0; }));
}

#endif
