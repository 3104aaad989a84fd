#pragma once
// A lock-free ring of fixed capacity between one producer thread and one
// consumer thread: the only thing the player's sound callback shares with
// the player thread besides four atomic values. Neither end waits, locks or
// allocates; each end keeps the ring alive.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace tegul::media {

namespace detail {
template <typename T>
struct SampleRingState {
  explicit SampleRingState(std::size_t cap) : slots(cap + 1), capacity(cap) {}
  std::vector<T> slots;  // one slot stays empty to tell full from empty
  std::size_t capacity;
  alignas(64) std::atomic<std::size_t> head{0};  // the consumer's
  alignas(64) std::atomic<std::size_t> tail{0};  // the producer's
  std::size_t count(std::size_t h, std::size_t t) const { return t >= h ? t - h : slots.size() - h + t; }
};
}  // namespace detail

template <typename T>
class SampleRingProducer {
 public:
  SampleRingProducer() = default;
  explicit SampleRingProducer(std::shared_ptr<detail::SampleRingState<T>> s) : state_(std::move(s)) {}

  // Pushes items in order while there is room; gives how many went in.
  std::size_t push(std::span<const T> items) {
    auto& s = *state_;
    std::size_t t = s.tail.load(std::memory_order_relaxed);
    const std::size_t n = std::min(s.capacity - s.count(s.head.load(std::memory_order_acquire), t), items.size());
    for (std::size_t i = 0; i < n; ++i) {
      s.slots[t] = items[i];
      t = t + 1 == s.slots.size() ? 0 : t + 1;
    }
    s.tail.store(t, std::memory_order_release);
    return n;
  }
  std::size_t free_slots() const {
    auto& s = *state_;
    return s.capacity - s.count(s.head.load(std::memory_order_acquire), s.tail.load(std::memory_order_relaxed));
  }
  std::size_t capacity() const { return state_->capacity; }

 private:
  std::shared_ptr<detail::SampleRingState<T>> state_;
};

template <typename T>
class SampleRingConsumer {
 public:
  SampleRingConsumer() = default;
  explicit SampleRingConsumer(std::shared_ptr<detail::SampleRingState<T>> s) : state_(std::move(s)) {}

  // The oldest item into `out`; false when the ring is empty.
  bool pop(T& out) {
    auto& s = *state_;
    const std::size_t h = s.head.load(std::memory_order_relaxed);
    if (h == s.tail.load(std::memory_order_acquire)) return false;
    out = s.slots[h];
    s.head.store(h + 1 == s.slots.size() ? 0 : h + 1, std::memory_order_release);
    return true;
  }
  // Drops everything readable now.
  void discard_all() { state_->head.store(state_->tail.load(std::memory_order_acquire), std::memory_order_release); }
  std::size_t available() const {
    auto& s = *state_;
    return s.count(s.head.load(std::memory_order_relaxed), s.tail.load(std::memory_order_acquire));
  }

 private:
  std::shared_ptr<detail::SampleRingState<T>> state_;
};

template <typename T>
std::pair<SampleRingProducer<T>, SampleRingConsumer<T>> make_sample_ring(std::size_t capacity) {
  auto state = std::make_shared<detail::SampleRingState<T>>(std::max<std::size_t>(capacity, 1));
  return {SampleRingProducer<T>(state), SampleRingConsumer<T>(state)};
}

}  // namespace tegul::media
