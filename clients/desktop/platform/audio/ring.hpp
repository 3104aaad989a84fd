#pragma once
// A lock-free ring of fixed capacity for one producer thread and one consumer
// thread, the only thing a real-time audio callback shares with the rest of
// the program. Pushing into a full ring and popping from an empty one fail at
// once; neither side ever waits, locks or allocates. Each end keeps the ring
// alive, so a callback that runs after its owner dropped the other end
// touches nothing that was freed.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace plat::audio {

namespace detail {

template <typename T>
struct RingState {
    explicit RingState(std::size_t cap) : cells(cap + 1), capacity(cap) {}

    std::vector<T> cells; // one slot stays empty to tell full from empty
    std::size_t capacity;
    // Written by the consumer only.
    alignas(64) std::atomic<std::size_t> head{0};
    // Written by the producer only.
    alignas(64) std::atomic<std::size_t> tail{0};

    std::size_t next(std::size_t i) const { return i + 1 == cells.size() ? 0 : i + 1; }
    std::size_t count(std::size_t h, std::size_t t) const {
        return t >= h ? t - h : cells.size() - h + t;
    }
};

} // namespace detail

template <typename T>
class RingProducer;
template <typename T>
class RingConsumer;
template <typename T>
std::pair<RingProducer<T>, RingConsumer<T>> make_ring(std::size_t capacity);

template <typename T>
class RingProducer {
public:
    RingProducer() = default;

    // False when the ring is full; the item is then not stored.
    bool push(const T &item) {
        auto &s = *state_;
        std::size_t t = s.tail.load(std::memory_order_relaxed);
        std::size_t n = s.next(t);
        if (n == s.head.load(std::memory_order_acquire)) {
            return false;
        }
        s.cells[t] = item;
        s.tail.store(n, std::memory_order_release); // the item is visible before the position
        return true;
    }

    // Pushes items in order until the ring is full; gives how many went in.
    std::size_t push(std::span<const T> items) {
        auto &s = *state_;
        std::size_t t = s.tail.load(std::memory_order_relaxed);
        std::size_t h = s.head.load(std::memory_order_acquire);
        std::size_t room = s.capacity - s.count(h, t);
        std::size_t n = std::min(room, items.size());
        for (std::size_t i = 0; i < n; ++i) {
            s.cells[t] = items[i];
            t = s.next(t);
        }
        s.tail.store(t, std::memory_order_release);
        return n;
    }

    // Free places as seen now (the consumer may free more meanwhile).
    std::size_t free_slots() const {
        auto &s = *state_;
        return s.capacity - s.count(s.head.load(std::memory_order_acquire), s.tail.load(std::memory_order_relaxed));
    }
    std::size_t capacity() const { return state_->capacity; }
    explicit operator bool() const { return state_ != nullptr; }

private:
    template <typename U>
    friend std::pair<RingProducer<U>, RingConsumer<U>> make_ring(std::size_t);
    explicit RingProducer(std::shared_ptr<detail::RingState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RingState<T>> state_;
};

template <typename T>
class RingConsumer {
public:
    RingConsumer() = default;

    // The oldest item, or nothing when the ring is empty.
    std::optional<T> pop() {
        auto &s = *state_;
        std::size_t h = s.head.load(std::memory_order_relaxed);
        if (h == s.tail.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        T item = std::move(s.cells[h]);
        s.head.store(s.next(h), std::memory_order_release);
        return item;
    }

    // Pops up to out.size() items in order; gives how many were taken.
    std::size_t pop(std::span<T> out) {
        auto &s = *state_;
        std::size_t h = s.head.load(std::memory_order_relaxed);
        std::size_t t = s.tail.load(std::memory_order_acquire);
        std::size_t n = std::min(s.count(h, t), out.size());
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = std::move(s.cells[h]);
            h = s.next(h);
        }
        s.head.store(h, std::memory_order_release);
        return n;
    }

    // Drops up to `n` of the oldest items; gives how many were dropped.
    std::size_t discard(std::size_t n) {
        auto &s = *state_;
        std::size_t h = s.head.load(std::memory_order_relaxed);
        std::size_t t = s.tail.load(std::memory_order_acquire);
        n = std::min(n, s.count(h, t));
        h = (h + n) % s.cells.size();
        s.head.store(h, std::memory_order_release);
        return n;
    }

    // Items waiting as seen now (the producer may add more meanwhile).
    std::size_t available() const {
        auto &s = *state_;
        return s.count(s.head.load(std::memory_order_relaxed), s.tail.load(std::memory_order_acquire));
    }
    std::size_t capacity() const { return state_->capacity; }
    explicit operator bool() const { return state_ != nullptr; }

private:
    template <typename U>
    friend std::pair<RingProducer<U>, RingConsumer<U>> make_ring(std::size_t);
    explicit RingConsumer(std::shared_ptr<detail::RingState<T>> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RingState<T>> state_;
};

// A ring that holds up to `capacity` items (at least one).
template <typename T>
std::pair<RingProducer<T>, RingConsumer<T>> make_ring(std::size_t capacity) {
    auto state = std::make_shared<detail::RingState<T>>(std::max<std::size_t>(capacity, 1));
    return {RingProducer<T>(state), RingConsumer<T>(state)};
}

} // namespace plat::audio
