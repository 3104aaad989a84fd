/*
 * Recycles frame buffers under one lock, with atomic counters for users and for bytes in use. A
 * buffer is taken, noted as taken, and later returned, which subtracts its size again and parks or
 * frees it. Buffers to be dropped are moved to a local list first, so freeing them does not hold
 * up other threads.
 */
#include "calls/frame_pool.hpp"

#include <atomic>
#include <iterator>
#include <mutex>

namespace tegul::calls {

namespace {

struct Pool {
  std::mutex lock;
  std::vector<FrameBuffer> parked;  // guarded by lock; the one kept longest first
  std::atomic<std::uint64_t> users{0};
  std::atomic<std::uint64_t> in_frames{0};
};

Pool& pool() {
  static Pool* p = new Pool;  // lives for the whole process
  return *p;
}

}  // namespace

void frame_pool_add_user() { pool().users.fetch_add(1); }

void frame_pool_remove_user() {
  Pool& p = pool();
  std::uint64_t users = p.users.load();
  // A failed exchange reloads `users`, so the loop retries with the current count and stops at 0
  // instead of wrapping. Afterwards `users` holds the count before the decrement: 2 means one user
  // remains, 1 or 0 empties the pool.
  while (users != 0 && !p.users.compare_exchange_weak(users, users - 1)) {
  }
  if (users > 1) return;
  std::vector<FrameBuffer> freed;
  {
    std::lock_guard guard(p.lock);
    freed.swap(p.parked);
  }
  // The buffers go here, after the lock is released.
}

FrameBuffer frame_pool_take(std::size_t length) {
  Pool& p = pool();
  if (p.users.load() != 0) {
    std::lock_guard guard(p.lock);
    for (auto it = p.parked.rbegin(); it != p.parked.rend(); ++it) {
      if (it->size() != length) continue;
      FrameBuffer taken = std::move(*it);
      // A reverse iterator's base lies one past its element, hence the step before converting.
      p.parked.erase(std::next(it).base());
      return taken;
    }
  }
  return FrameBuffer(length, 0);
}

void frame_pool_note_taken(std::size_t length) { pool().in_frames.fetch_add(length); }

void frame_pool_return(FrameBuffer buffer) {
  Pool& p = pool();
  p.in_frames.fetch_sub(buffer.size());
  if (p.users.load() == 0 || buffer.size() > frame_pool_max_bytes) return;  // freed here
  std::vector<FrameBuffer> freed;
  {
    std::lock_guard guard(p.lock);
    p.parked.push_back(std::move(buffer));
    std::size_t total = 0;
    for (const auto& b : p.parked) total += b.size();
    std::size_t first_kept = 0;
    // Two full-HD buffers of 8,294,400 bytes fill the limit exactly; a third pushes out the
    // oldest. The buffer just returned always stays, since it fits the limit alone.
    while (p.parked.size() - first_kept > frame_pool_max_parked || total > frame_pool_max_bytes) {
      total -= p.parked[first_kept].size();
      freed.push_back(std::move(p.parked[first_kept++]));
    }
    p.parked.erase(p.parked.begin(), p.parked.begin() + std::ptrdiff_t(first_kept));
  }
  // The buffers go here, after the lock is released.
}

FramePoolStats frame_pool_stats() {
  Pool& p = pool();
  FramePoolStats s;
  s.in_frames = p.in_frames.load();
  std::lock_guard guard(p.lock);
  for (const auto& b : p.parked) s.parked += b.size();
  return s;
}

}  // namespace tegul::calls
