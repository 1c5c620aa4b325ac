// gfx_support.h -- what the graphics tests share: a fresh machine per test
// with the graphics modules reset, a scratch folder, and a way to run code
// that ends the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Machine;

// How a call ended through the program's exit: the status and the clues.
struct Exit {
  int status = -1;  // -1: it returned instead
  std::string clue;
  uint32_t num = 0;
};

// Runs fn; if it ends the program, returns the status and the clues left.
Exit run_to_exit(const std::function<void()>& fn);

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Machine& machine() { return *machine_; }
  // VGA memory, A000:0000.
  uint8_t* vga();
  // A scratch folder of this test, without dots in its path.
  const std::string& dir() const { return dir_; }
  void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
  // Queues a key press for the next key read.
  void press_key_later();
  // Allocates far memory until less than a kilobyte is left.
  void exhaust_far_memory();

 private:
  std::unique_ptr<Machine> machine_;
  std::string dir_;
};
