// SPDX-License-Identifier: GPL-3.0-or-later
// headless.cpp -- the host for tests: no window, no audio device, the
// virtual clock, and an input script (FIZZPOP_SCRIPT).
//
// Script commands run at the current virtual tick, in order; only `wait`
// lets time pass.  The whole script is read and checked before the program
// starts: an unknown command or key name ends the run with status 2.  When
// the script is done the window counts as closed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host/render.h"
#include "platform/machine.h"

namespace {

// The script's commands, one per line of the file; "mouse down" and "mouse up" both become
// mouse_button, and "joy down" and "joy up" both become joy_button, told apart by Command::b.
enum class Op { wait, key, down, up, type, mouse_move, mouse_to, mouse_button, click, joy_axis,
                joy_button, shot, quit };

// One parsed script line: scan and ext serve the key commands, value the stick position, and text
// the key name, the typed text (without its quote mark) or the shot name; op stays quit when no
// branch sets it.
struct Command {
  Op op = Op::quit;
  std::string text;   // key name, typed text or shot name
  uint8_t scan = 0;
  bool ext = false;
  // For wait, a is the number of ticks; for mouse_button and click, a is the button (0 left, 1
  // right) and b is 1 for down; for joy_axis, a is 1 for the y axis.
  long a = 0, b = 0;  // counts, positions, button numbers, down flags
  double value = 0;
};

// All of the host's state, reset by start: next is the index of the next command, resume_tick the
// tick before which poll runs nothing, closed makes machine_close happen once, and wav_samples
// counts what audio wrote so stop can finish the header.
struct Headless {
  std::vector<Command> script;
  size_t next = 0;
  uint64_t resume_tick = 0;
  bool have_script = false, closed = false;
  std::string shots = ".";
  FILE* wav = nullptr;
  uint64_t wav_samples = 0;
};
Headless hl;

// ----------------------------------------------------------------- parsing

struct ParseError {
  std::string what;
};

// Splits a line into words; a double-quoted word keeps its blanks and
// takes the escapes \n, \t, \" and \\.  '#' outside quotes ends the line.
std::vector<std::string> words(const std::string& line) {
  // Example: type "a b\"c"  # note gives the two words type and "a b"c (the leading mark
  // included); the comment is dropped.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      i++;
      continue;
    }
    std::string w;
    if (c == '"') {
      i++;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // Any other escaped character stands for itself, so \q gives q; a backslash that ends the
        // line is kept and the quote then counts as unclosed.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        w += d;
      }
      if (!closed) throw ParseError{"unclosed quote"};
      out.push_back("\"" + w);  // the mark tells a quoted word apart
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    out.push_back(w);
  }
  return out;
}

// The whole word must be a base-10 number within lo..hi: "12x" fails on the trailing text, a
// quoted word fails on its mark, and an out-of-range value fails the range test.
long integer(const std::string& s, long lo, long hi) {
  char* end = nullptr;
  long v = s.empty() ? 0 : std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < lo || v > hi) throw ParseError{"bad number '" + s + "'"};
  return v;
}

void key_of(const std::string& name, Command* c) {
  if (!machine_key_by_name(name, &c->scan, &c->ext)) throw ParseError{"unknown key name '" + name + "'"};
  c->text = name;
}

long button_of(const std::string& s) {
  if (s == "left") return 0;
  if (s == "right") return 1;
  throw ParseError{"unknown mouse button '" + s + "'"};
}

// w is never empty here, because load skips lines without words. need demands the exact word
// count, so trailing words are refused. A "mouse" or "joy" line with an unknown second word ends
// in "unknown command". Example: "mouse to 10 20" gives mouse_to with a = 10 and b = 20.
Command parse(const std::vector<std::string>& w) {
  auto need = [&](size_t n) {
    if (w.size() != n) throw ParseError{"wrong number of words for '" + w[0] + "'"};
  };
  Command c;
  c.op = Op::quit;
  const std::string& cmd = w[0];
  if (cmd == "wait") {
    need(2);
    c.op = Op::wait;
    // A wait of 0 is allowed and lets no time pass.
    c.a = integer(w[1], 0, 100000000);
  } else if (cmd == "key" || cmd == "down" || cmd == "up") {
    need(2);
    c.op = cmd == "key" ? Op::key : cmd == "down" ? Op::down : Op::up;
    key_of(w[1], &c);
  } else if (cmd == "type") {
    need(2);
    // Every character is checked now, so type_text at run time can ignore the lookup's result; a
    // newline is let through and typed as its own key.
    if (w[1].empty() || w[1][0] != '"') throw ParseError{"type wants a quoted text"};
    c.op = Op::type;
    c.text = w[1].substr(1);
    for (char ch : c.text) {
      uint8_t scan;
      bool shift;
      if (ch != '\n' && !machine_key_for_char(ch, &scan, &shift))
        throw ParseError{"no key types this character"};
    }
  } else if (cmd == "mouse" && w.size() >= 2 && (w[1] == "move" || w[1] == "to")) {
    need(4);
    c.op = w[1] == "move" ? Op::mouse_move : Op::mouse_to;
    c.a = integer(w[2], -32768, 32767);
    c.b = integer(w[3], -32768, 32767);
  } else if (cmd == "mouse" && w.size() >= 2 && (w[1] == "down" || w[1] == "up")) {
    need(3);
    c.op = Op::mouse_button;
    c.b = w[1] == "down";
    c.a = button_of(w[2]);
  } else if (cmd == "click") {
    need(2);
    c.op = Op::click;
    c.a = button_of(w[1]);
  } else if (cmd == "joy" && w.size() >= 2 && (w[1] == "x" || w[1] == "y")) {
    need(3);
    c.op = Op::joy_axis;
    c.a = w[1] == "y";
    char* end = nullptr;
    c.value = std::strtod(w[2].c_str(), &end);
    // NaN passes no comparison: only a finite number is a position.
    if (w[2].empty() || *end || !std::isfinite(c.value) || c.value < -1 || c.value > 1)
      throw ParseError{"bad stick position"};
  } else if (cmd == "joy" && w.size() >= 2 && (w[1] == "down" || w[1] == "up")) {
    need(3);
    c.op = Op::joy_button;
    c.b = w[1] == "down";
    c.a = integer(w[2], 1, 2);
  } else if (cmd == "shot") {
    need(2);
    c.op = Op::shot;
    c.text = w[1];
    // A plain file name: the shot stays inside FIZZPOP_SHOTS.
    bool ok = !c.text.empty() && c.text[0] != '.' && c.text[0] != '"';
    // Only letters, digits, '_', '-' and '.' are allowed, so a name can hold no '/' and cannot
    // start with '.'; the uint8_t cast keeps isalnum away from negative chars.
    for (char ch : c.text) ok = ok && (isalnum(uint8_t(ch)) || ch == '_' || ch == '-' || ch == '.');
    if (!ok) throw ParseError{"bad shot name '" + c.text + "'"};
  } else if (cmd == "quit") {
    need(1);
  } else {
    throw ParseError{"unknown command '" + cmd + "'"};
  }
  return c;
}

// Reads the script; on a fault returns false with the line and its number.
bool load(const std::string& path, std::string* why) {
  // Each good line is appended to hl.script. The first bad line stops the load, with the message
  // "path:number: what: line". Blank and comment-only lines still count toward the line number.
  std::ifstream in(path);
  if (!in) {
    *why = "cannot read the script " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    try {
      std::vector<std::string> w = words(line);
      if (!w.empty()) hl.script.push_back(parse(w));
    } catch (const ParseError& e) {
      *why = path + ":" + std::to_string(number) + ": " + e.what + ": " + line;
      return false;
    }
  }
  return true;
}

// ----------------------------------------------------------------- running

void tap(uint8_t scan, bool ext) {
  machine_key(scan, ext, true);
  machine_key(scan, ext, false);
}

void type_text(const std::string& text) {
  for (char ch : text) {
    uint8_t scan;
    bool shift = false;
    // A newline has no entry in machine_key_for_char and is sent as scan code 0x1C; when a
    // character needs shift, scan code 0x2A is held down around its tap.
    if (ch == '\n') scan = 0x1C;
    else machine_key_for_char(ch, &scan, &shift);
    if (shift) machine_key(0x2A, false, true);
    tap(scan, false);
    if (shift) machine_key(0x2A, false, false);
  }
}

// The PNG is the frame at its own size through frame_to_rgb, in FIZZPOP_SHOTS as name.png. In text
// mode, name.txt also gets the 25 rows as UTF-8. A failed PNG is reported on stderr and the run
// goes on.
void shot(const std::string& name) {
  HostFrame f = machine_frame();
  std::vector<uint32_t> rgb;
  int w, h;
  frame_to_rgb(f, &rgb, &w, &h);
  std::string base = hl.shots + "/" + name;
  if (!png_write(base + ".png", rgb.data(), w, h))
    std::fprintf(stderr, "fizzpop: cannot write %s.png\n", printable(base).c_str());
  if (!f.text) return;
  std::ofstream txt(base + ".txt", std::ios::binary);
  for (int r = 0; r < 25; r++) txt << cp437_to_utf8(machine_text_row(r)) << "\n";
}

// Runs one command at the current tick. Only wait affects timing: it moves resume_tick c.a ticks
// past now, and poll holds back later commands until then.
void run(const Command& c) {
  switch (c.op) {
    case Op::wait: hl.resume_tick = machine_ticks() + uint64_t(c.a); break;
    case Op::key: tap(c.scan, c.ext); break;
    case Op::down: machine_key(c.scan, c.ext, true); break;
    case Op::up: machine_key(c.scan, c.ext, false); break;
    case Op::type: type_text(c.text); break;
    case Op::mouse_move: machine_mouse_move(int(c.a), int(c.b)); break;
    case Op::mouse_to: machine_mouse_to(int(c.a), int(c.b)); break;
    case Op::mouse_button: machine_mouse_button(int(c.a), c.b != 0); break;
    case Op::click:
      machine_mouse_button(int(c.a), true);
      machine_mouse_button(int(c.a), false);
      break;
    case Op::joy_axis: machine_joy_axis(int(c.a), c.value); break;
    case Op::joy_button: machine_joy_button(int(c.a), c.b != 0); break;
    case Op::shot: shot(c.text); break;
    // Jumps past the last command and clears resume_tick, so poll's end test passes at once and
    // closes the window.
    case Op::quit:
      hl.next = hl.script.size();
      hl.resume_tick = 0;
      break;
  }
}

// ------------------------------------------------------------ WAV output

void wav_header(FILE* f, uint64_t samples) {
  uint32_t data = uint32_t(samples * 2), rate = AUDIO_RATE;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fseek(f, 0, SEEK_SET);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  // Byte rate is two bytes per sample; then come block align 2 and 16 bits per sample.
  u32(rate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::fseek(f, 0, SEEK_END);
}

// ------------------------------------------------------------ the host

int start(std::string* why) {
  // Resetting hl lets a second boot start with no script left over. A bad script returns 2, an
  // unopenable WAV file returns 1, and *why holds the line.
  hl = Headless{};
  std::string shots = machine_setting("FIZZPOP_SHOTS");
  if (!shots.empty()) hl.shots = shots;
  std::string script = machine_setting("FIZZPOP_SCRIPT");
  if (!script.empty()) {
    if (!load(script, why)) return 2;
    hl.have_script = true;
  }
  std::string wav = machine_setting("FIZZPOP_WAV");
  if (!wav.empty()) {
    hl.wav = std::fopen(wav.c_str(), "wb");
    if (!hl.wav) {
      *why = "cannot write " + wav;
      return 1;
    }
    // A header with zero samples holds the place for stop to rewrite with the real sizes.
    wav_header(hl.wav, 0);
  }
  return 0;
}

// Rewrites the header with the final sample count before closing the file.
void stop() {
  if (hl.wav) {
    wav_header(hl.wav, hl.wav_samples);
    std::fclose(hl.wav);
    hl.wav = nullptr;
  }
}

// Without a script nothing happens. Otherwise every command that is due runs in one go, until a
// wait pushes resume_tick ahead. Example at tick 100 with "key a; wait 10; key b": key a runs and
// the wait sets 110; at tick 110, key b runs and the script's end closes the window.
void poll() {
  if (!hl.have_script) return;
  while (hl.next < hl.script.size() && machine_ticks() >= hl.resume_tick) run(hl.script[hl.next++]);
  // Because of the tick test, a trailing wait is waited out before the close, and closed keeps
  // machine_close to a single call.
  if (hl.next >= hl.script.size() && machine_ticks() >= hl.resume_tick && !hl.closed) {
    hl.closed = true;  // the end of the script closes the window
    machine_close();
  }
}

// Returns the earlier of until and the time of resume_tick, so the virtual clock stops exactly
// when the next command is due; without a script, or once closed, it returns until.
uint64_t wait(uint64_t until) {
  if (!hl.have_script || hl.closed) return until;
  uint64_t resume = machine_time_of_tick(hl.resume_tick);
  return resume < until ? resume : until;
}

// Without a WAV file this returns false, so the machine stops sending sound; otherwise the raw
// samples are appended and counted.
bool audio(const int16_t* samples, size_t count) {
  if (!hl.wav) return false;
  std::fwrite(samples, sizeof *samples, count, hl.wav);
  hl.wav_samples += count;
  return true;
}

// The virtual clock and the machine's own typematic are used, present is null, and audio_late_ms
// keeps its default of 0.
const Host headless_host = {
    "headless", true, true, start, stop, poll, wait, nullptr, audio,
};

}  // namespace

const Host* host_headless() { return &headless_host; }
