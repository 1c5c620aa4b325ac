// SPDX-License-Identifier: GPL-3.0-or-later
// The F5 audio menu: its box, its keys, the sound that confirms a choice,
// and the flags word it leaves in the settings record.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/config.h"
#include "graphics/screen.h"
#include "input/keyboard.h"
#include "sound/audiomenu.h"
#include "sound/blaster.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "support/sound.h"
#include "text/popup.h"

namespace {

std::vector<uint8_t> shown;
void look_at_the_menu() { shown.assign(vga_visible, vga_visible + 64000); }

// Rising edges of the recorded output closer than 30 samples (1600 Hz and
// up at 48000 a second): the speaker's beep, not the card's 345 Hz tone.
int fast_edges(const std::string& wav_path) {
  std::ifstream in(wav_path, std::ios::binary);
  std::vector<char> wav((std::istreambuf_iterator<char>(in)), {});
  if (wav.size() <= 44) return 0;
  std::vector<int16_t> s((wav.size() - 44) / 2);
  std::memcpy(s.data(), &wav[44], s.size() * 2);
  int edges = 0;
  size_t last = 0;
  for (size_t i = 1; i < s.size(); i++) {
    if (s[i - 1] <= 0 && s[i] > 0) {
      if (last && i - last < 30) edges++;
      last = i;
    }
  }
  return edges;
}

}  // namespace

class AudioMenuTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    shown.clear();
  }

  // A machine with the card (or none), a picture on the screen, the flags
  // as the start-up read them from word, and the keys in a script.
  void start(const std::string& keys, uint16_t word, bool card = true) {
    std::map<std::string, std::string> env = {{"FIZZPOP_WAV", dir() + "/out.wav"}};
    if (!card) env["FIZZPOP_SB"] = "0";
    // The keys come after the card's start, which takes its time.
    boot_script("wait 10\n" + keys + "\nwait 20\n", env);
    Regs r;
    r.x.ax = 0x0013;
    int86(0x10, r);
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(40 + i % 97);
    cfg_record.audio_flags = word;
    snd_effects = word & 1;
    snd_music = (word & 2) ? 0 : 1;
    snd_pcspk = (word & 4) ? 1 : 0;
    if (card) {
      start_card();
      sb.enable = uint16_t((snd_music << 1) | snd_effects);
    } else {
      snd_init(11025);
    }
  }

  int beep_edges() {
    run_to_exit([] { dos_exit(0); });  // closes the recording
    return fast_edges(dir() + "/out.wav");
  }

  static std::vector<uint8_t> screen() { return std::vector<uint8_t>(vga_visible, vga_visible + 64000); }
  // Whether row r of the box (8 pixels from 68 + 8r) holds yellow text.
  static bool text_on_row(const std::vector<uint8_t>& s, int r) {
    for (int y = 68 + 8 * r; y < 76 + 8 * r; y++)
      for (int x = 77; x < 243; x++)
        if (s[y * 320 + x] == 14) return true;
    return false;
  }
};

TEST_F(AudioMenuTest, EntriesSetTheFlagsAndConfirmTheChoice) {
  struct Case {
    const char* keys;
    uint16_t word_before;
    int effects, music, pcspk;
    uint16_t word, enable;
    bool beep, tone;
  } cases[] = {
      {"key 0", 1, 0, 0, 0, 2, 0, false, false},
      {"key 1", 1, 1, 1, 1, 5, 3, true, false},   // the card keeps playing the effects
      {"key 2", 1, 1, 0, 0, 3, 1, false, true},
      {"key 3", 6, 1, 1, 0, 1, 3, false, true},
      {"key esc", 6, 0, 0, 1, 6, 0, false, false},  // written back unchanged
      {"key enter", 1, 1, 1, 0, 1, 3, false, true},
      {"key space", 5, 1, 1, 1, 5, 3, true, false},
      {"key x\nwait 2\nkey f10\nwait 2\nkey 2", 1, 1, 0, 0, 3, 1, false, true},  // others do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys, c.word_before);
    std::vector<int8_t> noise(2000, 20);
    mix_block(noise.data(), uint32_t(noise.size()));  // a sound already playing
    std::vector<uint8_t> before = screen();

    snd_settings();
    EXPECT_EQ(snd_effects, c.effects);
    EXPECT_EQ(snd_music, c.music);
    EXPECT_EQ(snd_pcspk, c.pcspk);
    EXPECT_EQ(cfg_record.audio_flags, c.word);
    EXPECT_EQ(sb.enable, c.enable);
    EXPECT_EQ(screen(), before);
    if (!c.effects && !c.music) {
      EXPECT_TRUE(ring_silent());  // every sound cut at once
    }
    bool tone = false;  // anything but the steady sound and silence
    for (int16_t v : ring(0, SB_RING)) tone = tone || (v != 0 && v != 20);
    EXPECT_EQ(tone, c.tone);
    EXPECT_EQ(beep_edges() > 300, c.beep);
  }
}

TEST_F(AudioMenuTest, WithoutACardOnlySilenceAndTheSpeaker) {
  struct Case {
    const char* keys;
    uint16_t word;
    bool beep;
  } cases[] = {
      {"key 2\nwait 2\nkey 3\nwait 2\nkey 1", 5, true},
      {"key esc", 1, true},  // effects on without a card: the speaker confirms
      {"key 0", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys, 1, false);
    snd_settings();
    EXPECT_EQ(cfg_record.audio_flags, c.word);
    EXPECT_EQ(beep_edges() > 300, c.beep);
  }
}

TEST_F(AudioMenuTest, BoxAndLinesWithAndWithoutACard) {
  for (bool card : {true, false}) {
    SCOPED_TRACE(card ? "card" : "no card");
    start("key f1\nwait 2\nkey esc", 1, card);
    keyb_install();  // opened from play
    uint8_t* target = vga_target;
    popup_set_help(look_at_the_menu);
    std::vector<uint8_t> before = screen();
    snd_menu();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(screen(), before);
    EXPECT_TRUE(keyb_installed());
    EXPECT_EQ(vga_target, target);

    // 168 x 64 at 76,68, filled with 2, the border in white without corners.
    const std::vector<uint8_t>& s = shown;
    EXPECT_EQ(s[68 * 320 + 76], before[68 * 320 + 76]);
    EXPECT_EQ(s[68 * 320 + 77], 15);
    EXPECT_EQ(s[131 * 320 + 242], 15);
    EXPECT_EQ(s[100 * 320 + 76], 15);
    EXPECT_EQ(s[100 * 320 + 243], 15);
    EXPECT_EQ(s[100 * 320 + 244], before[100 * 320 + 244]);
    EXPECT_EQ(s[69 * 320 + 77], 2);
    // Audio Status, four entries and Select on rows 1..6; with no card
    // the first two entries and Select on rows 2..5.
    for (int r = 0; r < 8; r++)
      EXPECT_EQ(text_on_row(s, r), card ? r >= 1 && r <= 6 : r >= 2 && r <= 5) << "row " << r;
    keyb_remove();
  }
}

TEST_F(AudioMenuTest, EffectsValueFromVtxsoundSetsOnlyItsOwnBit) {
  start("key esc", 1);
  snd_effects = 4;  // VTXSOUND=4: on, but not the speaker's bit
  snd_settings();
  EXPECT_EQ(snd_effects, 4);
  EXPECT_EQ(cfg_record.audio_flags, 1);
}
