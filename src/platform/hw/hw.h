// SPDX-License-Identifier: GPL-3.0-or-later
// hw.h -- the chips of the virtual PC: VGA, keyboard controller, timer,
// speaker, game port, DMA controller, serial ports and the sound card.
//
// Each chip registers its ports (and its sound) with the core in its
// reset and knows nothing above it.  Called by the BIOS (bios/), DOS
// (dos/) and machine.cpp, which resets them and wires them to the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ------------------------------------------------------------------- VGA
void vga_reset();
// Sets mode 13h or 3 (false, changing nothing, for any other): the default
// palette, and with clear the mode's memory blanked.
bool vga_set_mode(uint8_t mode, bool clear);
uint8_t vga_mode();
uint8_t* vga_dac();  // 768 bytes, 6-bit
void vga_load_default_palette();
// Attribute bit 7 blinks (else it gives bright backgrounds).
void vga_set_blink(bool on);
bool vga_blink();
// The retrace: whether it is on at machine time t, the time of its next
// edge, and the display refresh (70 a second) under way at t and when
// refresh k starts.
bool vga_retrace_at(uint64_t t);
uint64_t vga_next_retrace_edge(uint64_t t);
uint64_t vga_frame_index(uint64_t t);
uint64_t vga_frame_time(uint64_t index);

// ------------------------------------------------------ keyboard controller
void kbc_reset(bool typematic);
// The keyboard holds further bytes while hold() says so (the BIOS's key
// buffer is full); null: never.
void kbc_set_hold(bool (*hold)());
bool kbc_busy();    // a byte waits that the controller can take now
void kbc_update();  // loads the next byte when the controller is free
// The host's key: a scan code of set 1 (bit 7 clear), grey keys extended.
void kbc_host_key(uint8_t scan, bool extended, bool down);

// ------------------------------------------------------------ timer, speaker
void pit_reset();
// Channel 2's reload value (0 counts as 65536), its mode, and when it was
// last loaded or gated on (the phase of its square wave).
uint32_t pit_ch2_divisor();
uint8_t pit_ch2_mode();
uint64_t pit_ch2_start();
void pit_ch2_gate(bool on);
void speaker_reset();

// --------------------------------------------------------------- game port
void gameport_reset();
void gameport_host_axis(int axis, double pos);
void gameport_host_button(int button, bool down);
void gameport_host_connect(bool connected);

// ------------------------------------------------------------------- DMA
// The 8237's channels 0..3.  A device takes one byte of a memory-to-device
// transfer; false while the channel is masked or the controller is off.
// The sync function (one device's) is called before every access to the
// controller's registers, so that device's transfers are up to date.
void dma_reset();
bool dma_take(int channel, uint8_t* byte);
// The next n bytes dma_take would give, without taking them; false when the
// channel cannot give them all.
bool dma_peek(int channel, uint8_t* buf, size_t n);
void dma_set_sync(void (*fn)());

// ------------------------------------------------------------ serial ports
// COM1..COM4: a port for each file named ("" for none), which gets every
// byte sent to it; open opens it to append to when the first byte comes.
void uart_reset(const std::string (&files)[4], FILE* (*open)(const std::string& name));

// -------------------------------------------------------------- sound card
// The Sound Blaster at the port, IRQ and DMA channel of a BLASTER line.
void sblaster_reset(bool present, const std::string& blaster);
