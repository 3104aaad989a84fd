#pragma once
// A source is anything a coroutine can wait on: a channel's receiving end, a
// semaphore, a timer. It offers three operations, each safe to call from the
// owning thread while other threads feed it:
//   poll()          takes a ready result, or gives nullopt;
//   poll_or_arm(w)  the same, but when nothing is ready registers `w` to be woken;
//   disarm()        forgets a registration (and gives back anything handed over
//                   but not yet taken), so a dropped waiter loses nothing.
// `co_await` on a source (through `wait`) and `select` over several sources are
// built on these alone.
#include <concepts>
#include <coroutine>
#include <optional>
#include <utility>

#include "runtime/task.hpp"
#include "runtime/waker.hpp"

namespace plat::rt {

template <typename S>
concept Source = requires(S s, const WakerPtr &w) {
    typename S::value_type;
    { s.poll() } -> std::same_as<std::optional<typename S::value_type>>;
    { s.poll_or_arm(w) } -> std::same_as<std::optional<typename S::value_type>>;
    s.disarm();
};

// Awaits one source. Resumes only once the result has been taken, on the
// thread that suspended; destroying the awaiter while it waits disarms it.
template <Source S>
class SourceAwaiter final : public Completable {
public:
    using value_type = typename S::value_type;

    explicit SourceAwaiter(S source) : source_(std::move(source)) {}
    SourceAwaiter(SourceAwaiter &&) = default;
    ~SourceAwaiter() {
        if (waker_) {
            waker_->disarm();
            source_.disarm();
        }
    }

    bool await_ready() {
        result_ = source_.poll();
        return result_.has_value();
    }
    bool await_suspend(std::coroutine_handle<> handle) {
        waker_ = Waker::make(handle, *this);
        return !complete();
    }
    value_type await_resume() { return std::move(*result_); }

    bool complete() override {
        result_ = source_.poll_or_arm(waker_);
        return result_.has_value();
    }

private:
    S source_;
    WakerPtr waker_;
    std::optional<value_type> result_;
};

template <Source S>
inline constexpr bool drop_safe<SourceAwaiter<S>> = true;

template <Source S>
SourceAwaiter<S> wait(S source) {
    return SourceAwaiter<S>(std::move(source));
}

} // namespace plat::rt
