#pragma once
// Bounded multi-producer, single-consumer channels, and one-shot channels.
//
// A channel holds at most `capacity` items. `try_send` never waits: it reports
// a full channel or a gone receiver at once and hands the item back. `send`
// waits for room; waiting senders are served in arrival order, and an item of
// a waiting sender goes into the channel the moment room appears, so items of
// one sender arrive in the order sent. `recv` gives nullopt once every sender
// is gone and the channel is empty; a receiver dropped while it waits loses
// nothing, the items stay in the channel.
#include <cstddef>
#include <deque>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <tl/expected.hpp>

#include "runtime/source.hpp"

namespace plat::rt {

enum class SendFailure { full, closed };
enum class RecvFailure { empty, closed };

template <typename T>
struct TrySendError {
    SendFailure reason;
    T item;
};

namespace detail {

template <typename T>
struct ChannelState;

template <typename T>
struct SendNode {
    std::optional<T> *item = nullptr;
    WakerPtr waker;
    bool delivered = false;
};

template <typename T>
struct ChannelState {
    explicit ChannelState(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}

    std::mutex lock;
    std::deque<T> items;
    std::size_t capacity;
    std::size_t senders = 1;
    bool receiver_alive = true;
    WakerPtr receiver_waker;
    std::list<SendNode<T> *> blocked;

    // With the lock held: the next item, moving the oldest waiting sender's
    // item in behind it.
    std::optional<T> pop_locked() {
        if (items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(items.front()));
        items.pop_front();
        if (!blocked.empty()) {
            SendNode<T> *node = blocked.front();
            blocked.pop_front();
            items.push_back(std::move(**node->item));
            node->delivered = true;
            if (node->waker) {
                node->waker->wake();
            }
        }
        return item;
    }

    void wake_receiver_locked() {
        if (receiver_waker) {
            receiver_waker->wake();
        }
    }
};

} // namespace detail

template <typename T>
class Sender;
template <typename T>
class Receiver;

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity);

template <typename T>
class Sender {
public:
    using State = detail::ChannelState<T>;

    Sender(const Sender &other) : state_(other.state_) {
        if (state_) {
            std::lock_guard guard(state_->lock);
            ++state_->senders;
        }
    }
    Sender(Sender &&other) noexcept = default;
    Sender &operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { drop(); }

    tl::expected<void, TrySendError<T>> try_send(T item) {
        std::lock_guard guard(state_->lock);
        if (!state_->receiver_alive) {
            return tl::unexpected(TrySendError<T>{SendFailure::closed, std::move(item)});
        }
        if (state_->items.size() >= state_->capacity || !state_->blocked.empty()) {
            return tl::unexpected(TrySendError<T>{SendFailure::full, std::move(item)});
        }
        state_->items.push_back(std::move(item));
        state_->wake_receiver_locked();
        return {};
    }

    // The source behind `send`: gives true once the item is in the channel,
    // false when the receiver is gone (the item is then dropped).
    class Send {
    public:
        using value_type = bool;
        Send(std::shared_ptr<State> state, T item) : state_(std::move(state)), item_(std::move(item)) {}
        Send(Send &&other) noexcept : state_(std::move(other.state_)), item_(std::move(other.item_)) {}
        Send &operator=(Send &&) = delete;
        ~Send() { disarm(); }

        std::optional<bool> poll() {
            std::lock_guard guard(state_->lock);
            return take_locked();
        }
        std::optional<bool> poll_or_arm(const WakerPtr &waker) {
            std::lock_guard guard(state_->lock);
            if (auto done = take_locked()) {
                return done;
            }
            node_.waker = waker;
            if (!queued_) {
                node_.item = &item_;
                place_ = state_->blocked.insert(state_->blocked.end(), &node_);
                queued_ = true;
            }
            return std::nullopt;
        }
        void disarm() {
            if (!state_) {
                return;
            }
            std::lock_guard guard(state_->lock);
            if (queued_ && !node_.delivered) {
                state_->blocked.erase(place_);
            }
            queued_ = false;
            node_.waker.reset();
        }

    private:
        std::optional<bool> take_locked() {
            if (node_.delivered) {
                queued_ = false;
                return true;
            }
            if (!state_->receiver_alive) {
                if (queued_) {
                    state_->blocked.erase(place_);
                    queued_ = false;
                }
                return false;
            }
            if (!queued_ && state_->items.size() < state_->capacity && state_->blocked.empty()) {
                state_->items.push_back(std::move(*item_));
                state_->wake_receiver_locked();
                return true;
            }
            return std::nullopt;
        }

        std::shared_ptr<State> state_;
        std::optional<T> item_;
        detail::SendNode<T> node_;
        bool queued_ = false;
        typename std::list<detail::SendNode<T> *>::iterator place_;
    };

    // co_await send(item): waits for room; true when delivered, false when the
    // receiver is gone.
    SourceAwaiter<Send> send(T item) { return SourceAwaiter<Send>(Send(state_, std::move(item))); }

    bool is_closed() const {
        std::lock_guard guard(state_->lock);
        return !state_->receiver_alive;
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>(std::size_t);
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void drop() {
        // Held outside the lock's scope: the state may go with this reference.
        auto state = std::move(state_);
        if (!state) {
            return;
        }
        std::lock_guard guard(state->lock);
        if (--state->senders == 0) {
            state->wake_receiver_locked();
        }
    }

    std::shared_ptr<State> state_;
};

template <typename T>
class Receiver {
public:
    using State = detail::ChannelState<T>;

    Receiver(Receiver &&other) noexcept = default;
    Receiver &operator=(Receiver other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    Receiver(const Receiver &) = delete;
    ~Receiver() {
        if (!state_) {
            return;
        }
        std::lock_guard guard(state_->lock);
        state_->receiver_alive = false;
        state_->receiver_waker.reset();
        for (auto *node : state_->blocked) {
            if (node->waker) {
                node->waker->wake();
            }
        }
        state_->items.clear();
    }

    // The source behind `recv`: the next item, or nullopt once the channel is
    // closed and empty.
    class Recv {
    public:
        using value_type = std::optional<T>;
        explicit Recv(std::shared_ptr<State> state) : state_(std::move(state)) {}
        Recv(Recv &&) noexcept = default;
        Recv &operator=(Recv &&) = delete;
        ~Recv() { disarm(); }

        std::optional<value_type> poll() {
            std::lock_guard guard(state_->lock);
            return take_locked();
        }
        std::optional<value_type> poll_or_arm(const WakerPtr &waker) {
            std::lock_guard guard(state_->lock);
            if (auto item = take_locked()) {
                return item;
            }
            state_->receiver_waker = waker;
            armed_ = true;
            return std::nullopt;
        }
        void disarm() {
            if (!state_ || !armed_) {
                return;
            }
            std::lock_guard guard(state_->lock);
            state_->receiver_waker.reset();
            armed_ = false;
        }

    private:
        std::optional<value_type> take_locked() {
            if (auto item = state_->pop_locked()) {
                return value_type(std::move(item));
            }
            if (state_->senders == 0) {
                return value_type(std::nullopt);
            }
            return std::nullopt;
        }

        std::shared_ptr<State> state_;
        bool armed_ = false;
    };

    Recv recv_source() { return Recv(state_); }
    // co_await recv(): the next item, or nullopt when closed and empty.
    SourceAwaiter<Recv> recv() { return SourceAwaiter<Recv>(Recv(state_)); }

    tl::expected<T, RecvFailure> try_recv() {
        std::lock_guard guard(state_->lock);
        if (auto item = state_->pop_locked()) {
            return std::move(*item);
        }
        return tl::unexpected(state_->senders == 0 ? RecvFailure::closed : RecvFailure::empty);
    }

    std::size_t size() const {
        std::lock_guard guard(state_->lock);
        return state_->items.size();
    }

private:
    friend std::pair<Sender<T>, Receiver<T>> channel<T>(std::size_t);
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// A bounded channel; a capacity of 0 counts as 1.
template <typename T>
std::pair<Sender<T>, Receiver<T>> channel(std::size_t capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    return {Sender<T>(state), Receiver<T>(state)};
}

// One value, sent at most once. The receiver gives nullopt when the sender
// went away without sending.
template <typename T>
class OneshotSender {
public:
    explicit OneshotSender(Sender<T> inner) : inner_(std::move(inner)) {}
    // False when the receiver is gone or a value was sent already.
    bool send(T value) {
        if (!inner_) {
            return false;
        }
        bool sent = inner_->try_send(std::move(value)).has_value();
        inner_.reset();
        return sent;
    }
    bool is_closed() const { return !inner_ || inner_->is_closed(); }

private:
    std::optional<Sender<T>> inner_;
};

template <typename T>
class OneshotReceiver {
public:
    explicit OneshotReceiver(Receiver<T> inner) : inner_(std::move(inner)) {}
    auto source() { return inner_.recv_source(); }
    auto operator co_await() { return inner_.recv(); }
    tl::expected<T, RecvFailure> try_recv() { return inner_.try_recv(); }

private:
    Receiver<T> inner_;
};

template <typename T>
inline constexpr bool drop_safe<OneshotReceiver<T>> = true;

template <typename T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto [tx, rx] = channel<T>(1);
    return {OneshotSender<T>(std::move(tx)), OneshotReceiver<T>(std::move(rx))};
}

// One unbounded channel for a whole process: senders on any thread, and a
// single receiver that its first taker gets. An item sent after the receiver
// has gone is dropped.
template <typename T>
class TakeOnceChannel {
public:
    void send(T item) {
        std::lock_guard guard(lock_); // one sender, shared by every thread
        (void)ends_.first.try_send(std::move(item));
    }
    // The receiver the first time, none afterwards.
    std::optional<Receiver<T>> take_receiver() {
        std::lock_guard guard(lock_);
        if (taken_) {
            return std::nullopt;
        }
        taken_ = true;
        return std::move(ends_.second);
    }

private:
    std::mutex lock_;
    // Unbounded in practice: a capacity no sender can reach.
    std::pair<Sender<T>, Receiver<T>> ends_ = channel<T>(std::numeric_limits<std::size_t>::max());
    bool taken_ = false;
};

} // namespace plat::rt
