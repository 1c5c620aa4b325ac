// SPDX-License-Identifier: GPL-3.0-or-later
// vectors.cpp -- the interrupt vector table and the code behind far addresses.
//
// The table itself lives at 0000:0000 in low memory.  The machine cannot run
// x86 code, so every far address that can be called maps to a C++ function:
// the machine's own services (taking Regs&) and the program's handlers
// (isr_t), which get addresses of their own in a small stub area.  A vector
// that is null, or points at a byte CFh (IRET), or at anything unknown, does
// nothing when called.
#include <array>
#include <unordered_map>

#include "platform/core/core.h"

bool cpu_if = true;
int int_depth = 0;

namespace {

struct Entry {
  Service service = nullptr;
  isr_t isr = nullptr;
};

struct Vectors {
  std::unordered_map<uint32_t, Entry> by_address;
  std::unordered_map<isr_t, IntVec> stub_of;
  uint16_t next_stub = 0;
  // Last resolution per vector, checked against the table on each use.
  std::array<uint32_t, 256> cached_vec{};
  std::array<const Entry*, 256> cached_entry{};
};
Vectors vectors;

uint32_t pack(IntVec v) { return uint32_t(v.seg) << 16 | v.off; }

const Entry* lookup(IntVec v) {
  if (v.null()) return nullptr;
  auto it = vectors.by_address.find(linear(v.seg, v.off));
  return it == vectors.by_address.end() ? nullptr : &it->second;
}

const Entry* lookup_vector(uint8_t n) {
  IntVec v = ivt_get(n);
  uint32_t key = pack(v);
  if (vectors.cached_vec[n] != key || !vectors.cached_entry[n]) {
    vectors.cached_vec[n] = key;
    vectors.cached_entry[n] = lookup(v);
  }
  return vectors.cached_entry[n];
}

void run(const Entry* e, Regs& r) {
  if (!e) return;
  if (e->service) e->service(r);
  else if (e->isr) e->isr();
}

IntVec stub_for(isr_t fn) {
  auto it = vectors.stub_of.find(fn);
  if (it != vectors.stub_of.end()) return it->second;
  IntVec v{uint16_t(vectors.next_stub), STUB_SEG};
  vectors.next_stub = uint16_t(vectors.next_stub + 4);
  *mem_at(linear(v.seg, v.off)) = 0xFA;  // CLI: code, not an IRET
  vectors.by_address[linear(v.seg, v.off)] = Entry{nullptr, fn};
  vectors.stub_of[fn] = v;
  return v;
}

}  // namespace

void vectors_reset() {
  vectors = Vectors{};
  cpu_if = true;
  int_depth = 0;
  *mem_at(linear(ROM_SEG, ROM_IRET_OFF)) = 0xCF;
  for (int n = 0; n < 256; n++) ivt_set(uint8_t(n), rom_iret());
}

IntVec rom_iret() { return IntVec{ROM_IRET_OFF, ROM_SEG}; }

IntVec rom_install(uint16_t seg, uint16_t off, Service fn) {
  *mem_at(linear(seg, off)) = 0xFB;  // STI: code, not an IRET
  vectors.by_address[linear(seg, off)] = Entry{fn, nullptr};
  vectors.cached_entry.fill(nullptr);
  return IntVec{off, seg};
}

void ivt_set(uint8_t n, IntVec v) {
  mem_wr16(n * 4u, v.off);
  mem_wr16(n * 4u + 2, v.seg);
}

IntVec ivt_get(uint8_t n) { return IntVec{mem_rd16(n * 4u), mem_rd16(n * 4u + 2)}; }

void int_call(uint8_t n, Regs& r) { run(lookup_vector(n), r); }

void int_deliver(uint8_t vector) {
  struct Frame {  // IRET restores the flag, also when the handler ends the program
    bool saved = cpu_if;
    Frame() {
      cpu_if = false;  // as an interrupt gate does
      int_depth++;
    }
    ~Frame() {
      cpu_if = saved;
      int_depth--;
      machine_attention();
    }
  } frame;
  Regs r;
  run(lookup_vector(vector), r);
}

void int86(uint8_t n, Regs& r) {
  ipoint();
  int_call(n, r);
}

IntVec getvect(uint8_t n) {
  ipoint();
  return ivt_get(n);
}

void setvect(uint8_t n, IntVec v) {
  ipoint();
  ivt_set(n, v);
}

void setvect(uint8_t n, isr_t handler) {
  ipoint();
  ivt_set(n, handler ? stub_for(handler) : IntVec{});
}

void chainvect(IntVec v) {
  ipoint();
  Regs r;
  run(lookup(v), r);
}

void disable() {
  ipoint();
  cpu_if = false;
}

void enable() {
  ipoint();
  cpu_if = true;
  machine_attention();
  ipoint();  // a request waiting for the flag is taken at once, as after STI
}
