// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_audio.cpp -- the sound device: 48 kHz mono, a buffer of about 20 ms,
// fed through SDL's queue.
//
// The machine makes sound in machine time, which follows the host's steady
// clock; the device plays on its own clock.  The queue is kept short (at
// most 60 ms, see sdl_audio_plan), so the sound stays close to the picture
// whatever the game did.  While nothing sounds nothing is queued; while
// something sounds the machine wakes itself often enough to top the queue
// up (the sound card and the speaker each wake it every few ms).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"

namespace {

struct Audio {
  SDL_AudioDeviceID dev = 0;
  std::vector<int16_t> zeros;
};
Audio au;

}  // namespace

AudioPlan sdl_audio_plan(size_t queued, size_t count, size_t quiet_head) {
  AudioPlan p;
  if (quiet_head >= count) {
    if (queued == 0 || queued >= AUDIO_LEAD) p.skip = count;
    return p;
  }
  if (queued == 0) {
    p.skip = quiet_head;
    if (count - p.skip < AUDIO_LEAD) p.lead = AUDIO_LEAD - (count - p.skip);
  }
  size_t total = queued + p.lead + (count - p.skip);
  if (total > AUDIO_MAX) p.skip += std::min(count - p.skip, total - AUDIO_TARGET);
  return p;
}

bool sdl_audio_may_play(const std::function<std::string(const std::string&)>& setting,
                        const std::function<bool(const std::string&)>& exists) {
  if (!setting("SDL_AUDIODRIVER").empty() || !setting("PULSE_SERVER").empty() ||
      !setting("PIPEWIRE_REMOTE").empty() || !setting("AUDIODEVICE").empty())
    return true;
  for (const char* path : {"/dev/snd", "/run/pulse/native", "/var/run/pulse/native", "/tmp/sndio"})
    if (exists(path)) return true;
  std::string runtime = setting("XDG_RUNTIME_DIR");
  return !runtime.empty() && (exists(runtime + "/pulse/native") || exists(runtime + "/pipewire-0"));
}

namespace {

// The sound libraries under SDL print a page of errors when there is no
// sound card; one line of ours says it better.
template <class Fn>
void without_stderr(Fn fn) {
  std::fflush(stderr);
  int saved = ::dup(2), null = ::open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) ::dup2(null, 2);
  fn();
  if (saved >= 0) {
    ::dup2(saved, 2);
    ::close(saved);
  }
  if (null >= 0) ::close(null);
}

}  // namespace

void sdl_audio_open() {
  au = Audio{};
  // With nothing to play on, SDL's ALSA driver would still start its
  // hot-plug thread, and ending it again holds the window up to 100 ms.
  // (What SDL and the sound libraries read: the process's own environment.)
  auto setting = [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return std::string(v ? v : "");
  };
  auto exists = [](const std::string& path) { return ::access(path.c_str(), F_OK) == 0; };
  if (!sdl_audio_may_play(setting, exists)) {
    std::fprintf(stderr, "fizzpop: no sound: no sound device or sound server found\n");
    return;
  }
  SDL_AudioSpec want{}, got{};
  want.freq = AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;  // 21 ms
  // SDL converts if the device wants another format or rate.
  without_stderr([&] {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) au.dev = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  });
  if (!au.dev) {
    std::fprintf(stderr, "fizzpop: no sound: %s\n", SDL_GetError());
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  au.zeros.assign(AUDIO_LEAD, 0);
  SDL_PauseAudioDevice(au.dev, 0);
}

void sdl_audio_pause(bool paused) {
  // The queue stays: the little it holds plays on after the pause.
  if (au.dev) SDL_PauseAudioDevice(au.dev, paused ? 1 : 0);
}

void sdl_audio_close() {
  if (!au.dev) return;
  SDL_CloseAudioDevice(au.dev);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  au.dev = 0;
}

bool sdl_audio_samples(const int16_t* samples, size_t count) {
  if (!au.dev) return false;  // no device: the machine stops making sound for us
  size_t quiet =
      size_t(std::find_if(samples, samples + count, [](int16_t v) { return v != 0; }) - samples);
  size_t queued = SDL_GetQueuedAudioSize(au.dev) / sizeof(int16_t);
  AudioPlan p = sdl_audio_plan(queued, count, quiet);
  if (p.lead) SDL_QueueAudio(au.dev, au.zeros.data(), Uint32(p.lead * sizeof(int16_t)));
  if (p.skip < count)
    SDL_QueueAudio(au.dev, samples + p.skip, Uint32((count - p.skip) * sizeof(int16_t)));
  return true;
}
