/*
 * Moves permits between holders and queued waiters under the semaphore's lock. A released permit
 * goes straight to the oldest waiter through its granted_ flag, and that waiter collects it at its
 * next poll. The queue holds plain pointers, so an Acquire must keep its address while queued and
 * leave the queue before it is destroyed.
 */
#include "runtime/sync.hpp"

namespace plat::rt {

Permit &Permit::operator=(Permit &&other) noexcept {
    if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

void Permit::release() {
    // Clearing owner_ first makes a second release() do nothing.
    if (auto *owner = std::exchange(owner_, nullptr)) {
        owner->give_back();
    }
}

void Semaphore::give_back() {
    std::lock_guard guard(lock_);
    if (queue_.empty()) {
        ++permits_;
        return;
    }
    Acquire *next = queue_.front();
    queue_.pop_front();
    next->queued_ = false;
    // permits_ stays unchanged here, so no newcomer can take this permit before the waiter does.
    next->granted_ = true;
    if (next->waker_) {
        next->waker_->wake();
    }
}

std::optional<Permit> Semaphore::try_acquire() {
    std::lock_guard guard(lock_);
    if (permits_ == 0 || !queue_.empty()) {
        return std::nullopt;
    }
    --permits_;
    return Permit(this);
}

std::size_t Semaphore::available() const {
    std::lock_guard guard(lock_);
    return permits_;
}

std::size_t Semaphore::waiting() const {
    std::lock_guard guard(lock_);
    return queue_.size();
}

Semaphore::Acquire::Acquire(Acquire &&other) noexcept : owner_(other.owner_) {
    // Only an idle source may move: a queued one is pointed at by the queue.
    other.owner_ = nullptr;
}

std::optional<Permit> Semaphore::Acquire::take_locked() {
    // A granted permit was never added to permits_, so nothing is subtracted.
    if (granted_) {
        granted_ = false;
        return Permit(owner_);
    }
    if (!queued_ && owner_->permits_ > 0 && owner_->queue_.empty()) {
        --owner_->permits_;
        return Permit(owner_);
    }
    return std::nullopt;
}

std::optional<Permit> Semaphore::Acquire::poll() {
    std::lock_guard guard(owner_->lock_);
    return take_locked();
}

std::optional<Permit> Semaphore::Acquire::poll_or_arm(const WakerPtr &waker) {
    std::lock_guard guard(owner_->lock_);
    if (auto permit = take_locked()) {
        return permit;
    }
    waker_ = waker;
    // Arming again replaces the waker but keeps the place in the queue.
    if (!queued_) {
        place_ = owner_->queue_.insert(owner_->queue_.end(), this);
        queued_ = true;
    }
    return std::nullopt;
}

void Semaphore::Acquire::disarm() {
    if (owner_ == nullptr) {
        return;
    }
    bool pass_on = false;
    {
        std::lock_guard guard(owner_->lock_);
        if (queued_) {
            owner_->queue_.erase(place_);
            queued_ = false;
        }
        pass_on = std::exchange(granted_, false);
        waker_.reset();
    }
    // give_back() takes the same non-recursive lock, so it must run after the guard is gone.
    if (pass_on) {
        owner_->give_back();
    }
}

} // namespace plat::rt
