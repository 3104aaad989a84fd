#include "calls/call_heaps.hpp"

#include <malloc.h>

#include <mutex>

namespace tegul::calls {

namespace {

// During a call: every buffer in the heaps (the highest mapping threshold the
// allocator takes), and no giving back below that.
constexpr int call_mmap_threshold = 32 * 1024 * 1024;
constexpr int call_trim_threshold = 64 * 1024 * 1024;
// Between calls: the allocator's own thresholds at start.
constexpr int idle_mmap_threshold = 128 * 1024;
constexpr int idle_trim_threshold = 128 * 1024;

std::mutex held_lock;
int calls_held = 0;  // under the lock

}  // namespace

CallHeaps::CallHeaps() {
  std::lock_guard guard(held_lock);
  if (calls_held++ == 0) {
    (void)mallopt(M_MMAP_THRESHOLD, call_mmap_threshold);
    (void)mallopt(M_TRIM_THRESHOLD, call_trim_threshold);
  }
}

CallHeaps::~CallHeaps() { release(); }

void CallHeaps::release() {
  if (!held_) return;
  held_ = false;
  std::lock_guard guard(held_lock);
  if (--calls_held == 0) {
    (void)mallopt(M_TRIM_THRESHOLD, idle_trim_threshold);
    (void)mallopt(M_MMAP_THRESHOLD, idle_mmap_threshold);
  }
}

}  // namespace tegul::calls
