// SPDX-License-Identifier: GPL-3.0-or-later
// emm.h -- the expanded-memory manager: a thin, checked layer over the EMS
// driver behind interrupt 67h.
//
// Every wrapper checks that emm_initialize ran, that a driver is there, that
// its version is recent enough and that the handle is ours, and ends the
// program with AB_EMS and a clue when a check fails.  Driver errors are not
// fatal: each call keeps the driver's status byte in emm_status.
//
// Called by the start-up (emm_initialize), the resource database (alloc,
// map, save and restore of mappings) and the exit hooks (emm_exit).
#pragma once

#include <cstdint>

// Status of the most recent driver call (0 = success) and the free pages as
// last queried; read by the resource database.
extern uint8_t emm_status;
extern uint16_t emm_free_pages;

void emm_initialize();
int16_t emm_ready();
void emm_exit();

uint8_t emm_get_status();
void emm_get_frame();
void emm_get_pages();
uint8_t emm_get_version();
int16_t emm_get_handle_count();

int16_t emm_alloc(uint16_t pages);
void emm_map(int16_t handle, uint8_t physical, uint16_t logical);
void* emm_frame_ptr(uint8_t physical);
uint8_t emm_free(int16_t handle);
void emm_save_map(int16_t handle);
uint8_t emm_restore_map(int16_t handle);

int16_t emm_handle_pages(int16_t handle);
// buffer: room for a (handle, pages) word pair per open handle.
int16_t emm_all_handle_pages(void* buffer);
void emm_get_map(void* buffer);
void emm_set_map(const void* buffer);
void emm_swap_map(const void* source, void* destination);
int16_t emm_map_size();
uint8_t emm_realloc(int16_t handle, uint16_t pages);
uint16_t emm_total_handles();

void emm_set_permanent(int16_t handle);
void emm_clear_permanent(int16_t handle);
void emm_adopt(int16_t handle);

// Back to the state at program start (not initialised, nothing owned).
void emm_state_reset();
