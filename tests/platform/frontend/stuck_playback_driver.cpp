// SPDX-License-Identifier: GPL-3.0-or-later
// stuck_playback_driver -- a playback caught in a device's catch-up, to be
// stopped by a signal: the sound card plays, and a wait of the recording
// ends 2^40 clocks (ten days) late, so the card takes its samples one by
// one for hours.  The reader refuses such a wait, so the points go to the
// machine directly, in a folder made for the playback in TMPDIR as the
// program makes one (and removes at the end of any playback).
//
//   stuck_playback_driver
//
// Writes "catching up" on standard output just before the wait.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/frontend/folders.h"
#include "platform/frontend/recfile.h"
#include "platform/frontend/recording.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

void dsp(uint8_t v) { outportb(0x22C, v); }

// Starts the card's auto-initialised output at 62500 samples a second (no
// DMA transfer set up: it plays silence), then waits.
void program() {
  outportb(0x226, 1);
  outportb(0x226, 0);
  dsp(0xD1);  // speaker on
  dsp(0x40);  // time constant: 16 us a sample
  dsp(0xF0);
  dsp(0x48);  // blocks of 4096 samples
  dsp(0xFF);
  dsp(0x0F);
  dsp(0x1C);
  static const char line[] = "catching up\n";
  if (::write(1, line, sizeof line - 1) < 0) std::abort();
  delay(1000);
  dos_exit(0);
}

}  // namespace

int main() {
  RecordingFile file;
  file.machine = {{"clock", "virtual"}, {"FIZZPOP_SB", "1"}, {"BLASTER", "A220 I5 D1 T3"},
                  {"FIZZPOP_MAXTICKS", "0"}, {"ticks", "40000000"}};
  // The start and the program's first poll, then the wait, late.
  varint_put(&file.stream, 2);
  file.stream.push_back(3);  // a wait
  file.stream.push_back(12);  // its value
  zigzag_put(&file.stream, int64_t(1) << 40);
  file.stream.push_back(0);
  varint_put(&file.stream, uint64_t(1) << 40);  // nothing else, for ever
  file.stream.push_back(0);

  std::string folder = folders_temporary() + "/fizzpop-play-XXXXXX";
  if (!::mkdtemp(folder.data())) return 2;
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.signals = true;
  cfg.play = &file;
  cfg.player_folder = folder;
  cfg.play_folder_own = true;
  std::string why;
  if (session_boot(cfg, &why) != 0) {
    std::fprintf(stderr, "stuck_playback_driver: %s\n", why.c_str());
    rec_finish(2);
    return 2;
  }
  rec_watch_from_start();
  program();
}
