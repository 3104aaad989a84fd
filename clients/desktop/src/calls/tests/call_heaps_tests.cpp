#include "calls/call_heaps.hpp"

#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tegul::calls {
namespace {

// What the heaps hold from the system (the main one and those of other
// threads), mapped blocks apart.
std::size_t heap_bytes() { return mallinfo2().arena; }

constexpr std::size_t block = 1 << 20;
constexpr std::size_t blocks = 40;

// Blocks made (and written) on a thread of their own, as the media library's
// threads make a call's buffers: one after the other at the top of its heap.
std::vector<char*> blocks_of_another_thread() {
  std::vector<char*> made;
  made.reserve(blocks);  // nothing else of that thread's between the blocks
  std::thread([&] {
    for (std::size_t i = 0; i < blocks; ++i) {
      made.push_back(static_cast<char*>(std::malloc(block)));
      std::memset(made.back(), 1, block);
    }
  }).join();
  return made;
}

TEST(CallHeaps, WhatTheLastCallFreesGoesBackFromTheTopOfAHeapAndNotBefore) {
  std::optional<CallHeaps> first, second;
  first.emplace();
  second.emplace();  // the next call, joined while the first still ends
  std::vector<char*> made = blocks_of_another_thread();
  for (std::size_t i = 1; i + 2 < blocks; ++i) std::free(made[i]);

  // The first call ends with the second still on: what it frees at the top
  // of the heap stays there.
  first->release();
  const std::size_t during = heap_bytes();
  std::free(made[blocks - 1]);
  std::free(made[blocks - 2]);
  EXPECT_LT(during - heap_bytes(), 4 * block) << "a heap gave back its top while a call ran";

  // The last call ends: the next buffer freed takes the whole top with it.
  second.reset();
  const std::size_t before = heap_bytes();
  std::free(made[0]);
  EXPECT_GT(before - heap_bytes(), blocks / 2 * block) << "the heap kept its freed top after the last call";
}

}  // namespace
}  // namespace tegul::calls
