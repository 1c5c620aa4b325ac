// SPDX-License-Identifier: GPL-3.0-or-later
// web_host.h -- the parts of the browser front end and what they tell each
// other.
//
// web_host.cpp is the host of host.h: the machine's waits sleep in the
// browser's event loop (ASYNCIFY), the picture goes to the page's canvas,
// the sound to Web Audio.  web_input.cpp turns the page's input into the
// machine's keys, mouse and stick.  web_page.js is the page's side of both:
// the JavaScript functions declared below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ------------------------------------------------------------ the page (web_page.js)
extern "C" {
// Sets the page up for a game (listeners, canvas, sound); 0 when this is
// no browser page.
int web_page_open();
// The game has ended with this status.
void web_page_close(int status);
// Sleeps up to ms milliseconds in the browser's event loop, or less when
// input the program takes at once comes (a key, a close).  Unwinds the
// program's stack (ASYNCIFY).
void web_page_sleep(double ms);
// Draws the rectangle x, y, w, h of a picture of pw x ph RGBA pixels.
void web_page_draw(const uint8_t* rgba, int pw, int ph, int x, int y, int w, int h);
// Queues sound: mono, signed 16-bit, AUDIO_RATE samples a second.
// 0 when the page has no sound at all.
int web_page_sound(const int16_t* samples, int count);
// Moves up to `max` events of 4 numbers each into events; returns how many.
int web_page_input(int32_t* events, int max);
// What the program does with the mouse: 1 reads motion (the pointer is
// captured), 0 follows the pointer; 2 a recording plays (never captured).
void web_page_mouse_mode(int mode);
// Offers the file at path (in the program's file system) as a download
// named `name`.
void web_page_download(const char* path, const char* name);
// One line for the player, shown on the page (a save that failed).
void web_page_say(const char* line);
}

// ------------------------------------------------------------ input (web_input.cpp)
// The events of web_page_input, 4 numbers each: the kind, then its values.
enum WebEvent : int32_t {
  WEB_KEY = 1,      // key id (set 1 code | 0x100 grey, 0 none), character, WEB_KEY_* flags
  WEB_MOVE = 2,     // dx, dy in mickeys
  WEB_TO = 3,       // x, y in driver units
  WEB_BUTTON = 4,   // button (0 left, 1 right), down
  WEB_AXIS = 5,     // axis (0 x, 1 y), position in 1/10000
  WEB_JOY_BUTTON = 6,  // button (1, 2), down
  WEB_JOY = 7,      // plugged in (1) or gone (0)
  WEB_CLOSE = 8,    // the page is going away, or the player stopped the game
  WEB_SHOT = 9,     // Ctrl+F5: a screenshot for download
};
enum WebKeyFlag : int32_t {
  WEB_KEY_DOWN = 1, WEB_KEY_REPEAT = 2, WEB_KEY_CTRL = 4, WEB_KEY_ALT = 8, WEB_KEY_CAPS = 16,
};

void web_input_reset();
// Hands one event of the page to the machine (or gathers motion for it).
void web_input_event(const int32_t* e);
// Once per poll: gathered motion goes out once a tick, and the page learns
// whether the program reads the mouse's motion.
void web_input_follow_program();

// ------------------------------------------------------------ the shot (web_host.cpp)
// Writes the screen as a paletted PNG of 1600x1200 and offers it as
// fizzpopNNNN.png; false with the reason in *why.
bool web_save_shot(std::string* why);
