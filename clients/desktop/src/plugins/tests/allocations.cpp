/*
 * Replaces the global operator new and delete so that the usable size of live blocks is summed in
 * one shared counter and its high-water mark kept in another. AllocationPeak resets that mark to
 * the current sum, then reads how far it has risen.
 */
#include "allocations.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = held.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  // A failed exchange reloads seen, so the loop ends once another thread has stored a peak at
  // least as high.
  for (std::size_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return p;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  held.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tegul::plugins::testing {

AllocationPeak::AllocationPeak() : start_(held.load()) { peak.store(start_); }

std::size_t AllocationPeak::rise() const { return peak.load() - std::min(start_, peak.load()); }

}  // namespace tegul::plugins::testing
