#pragma once
// An asynchronous counting semaphore and mutex. Waiters are served strictly in
// the order in which they asked: a released permit is handed to the oldest
// waiter, never to a newcomer. A waiter dropped while it waits leaves the queue;
// one dropped after a permit was handed to it passes the permit on.
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>

#include "runtime/source.hpp"

namespace plat::rt {

class Semaphore;

// One permit of a semaphore, given back when the permit is destroyed.
class Permit {
public:
    Permit() = default;
    Permit(Permit &&other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Permit &operator=(Permit &&other) noexcept;
    ~Permit() { release(); }
    explicit operator bool() const { return owner_ != nullptr; }
    void release();

private:
    friend class Semaphore;
    explicit Permit(Semaphore *owner) : owner_(owner) {}
    Semaphore *owner_ = nullptr;
};

class Semaphore {
public:
    explicit Semaphore(std::size_t permits) : permits_(permits) {}
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // The source behind `acquire`; one per waiter.
    class Acquire {
    public:
        using value_type = Permit;
        explicit Acquire(Semaphore &owner) : owner_(&owner) {}
        Acquire(Acquire &&other) noexcept;
        Acquire &operator=(Acquire &&) = delete;
        ~Acquire() { disarm(); }
        std::optional<Permit> poll();
        std::optional<Permit> poll_or_arm(const WakerPtr &waker);
        void disarm();

    private:
        friend class Semaphore;
        std::optional<Permit> take_locked();
        Semaphore *owner_;
        WakerPtr waker_;
        bool queued_ = false;
        bool granted_ = false;
        std::list<Acquire *>::iterator place_;
    };

    // co_await acquire() gives a Permit.
    SourceAwaiter<Acquire> acquire() { return SourceAwaiter<Acquire>(Acquire(*this)); }
    std::optional<Permit> try_acquire();
    std::size_t available() const;
    std::size_t waiting() const;

private:
    friend class Permit;
    void give_back();

    mutable std::mutex lock_;
    std::size_t permits_;
    std::list<Acquire *> queue_;
};

// A mutual-exclusion lock that guards no data, for holding across waits.
class Mutex {
public:
    Mutex() : semaphore_(1) {}
    SourceAwaiter<Semaphore::Acquire> lock() { return semaphore_.acquire(); }
    std::optional<Permit> try_lock() { return semaphore_.try_acquire(); }
    bool locked() const { return semaphore_.available() == 0; }
    std::size_t waiting() const { return semaphore_.waiting(); }

private:
    Semaphore semaphore_;
};

using MutexGuard = Permit;

} // namespace plat::rt
