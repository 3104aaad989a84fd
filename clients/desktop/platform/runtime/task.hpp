#pragma once
// Task<T>: a lazy coroutine that can be dropped. It starts when awaited (or
// spawned) and runs on the thread that started it. Destroying a Task whose
// coroutine is suspended destroys the coroutine frame there: every local is
// destroyed in reverse order, a Task it awaits is dropped the same way, and
// every runtime awaitable leaves the queue it waited in. That is how a task is
// aborted and how its clean-up runs. A QCoro::Task awaited inside a Task is run
// to its end on its own; its result is dropped when the Task is gone.
//
// Being lazy, a Task's coroutine runs after the call that made it has
// returned: what it takes by reference (or a lambda's captures) must outlive
// it. Take values where in doubt.
//
// g++ 12 destroys the captures of a lambda written inside a co_await
// expression twice (`co_await blocking([p] {...})`); name the lambda first
// (`auto job = [p] {...}; co_await blocking(std::move(job));`).
#include <coroutine>
#include <exception>
#include <type_traits>
#include <functional>
#include <utility>
#include <variant>

namespace QCoro {
template <typename T>
class Task;
}

namespace plat::rt {

template <typename T = void>
class Task;

namespace detail {

// Runs a QCoro task to its end on its own and gives its result to the Task
// that awaits it; defined in runtime/spawn.hpp.
template <typename U>
Task<U> bridge_qcoro(QCoro::Task<U> &&task);

// The same for any other awaitable (QCoro's awaitables of Qt objects and the
// like), moved into a QCoro coroutine of its own; defined in runtime/spawn.hpp,
// which a source awaiting such things must include.
template <typename A>
auto bridge_foreign(A awaitable);

} // namespace detail

// Awaitables that may be destroyed while they wait, leaving nothing behind.
// Everything else awaited inside a Task goes through a bridge.
template <typename A>
inline constexpr bool drop_safe = false;
template <typename U>
inline constexpr bool drop_safe<Task<U>> = true;

namespace detail {

class PromiseBase {
public:
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> done) noexcept {
            auto &promise = done.promise();
            if (promise.continuation_) {
                return promise.continuation_;
            }
            if (promise.on_finish_) {
                // A root task: its owner destroys the frame from here.
                auto finish = std::move(promise.on_finish_);
                finish();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    // A QCoro task resumes whoever awaits it even after that frame is gone, so
    // it is awaited through a bridge that can be dropped safely.
    template <typename U>
    Task<U> await_transform(QCoro::Task<U> &&task) {
        return bridge_qcoro(std::move(task));
    }
    template <typename U>
    Task<U> await_transform(QCoro::Task<U> &task) {
        return bridge_qcoro(std::move(task));
    }
    template <typename A>
        requires drop_safe<std::remove_cvref_t<A>>
    A &&await_transform(A &&awaitable) noexcept {
        return std::forward<A>(awaitable);
    }
    template <typename A>
        requires(!drop_safe<std::remove_cvref_t<A>>)
    auto await_transform(A &&awaitable) {
        return bridge_foreign(std::remove_cvref_t<A>(std::forward<A>(awaitable)));
    }

    void set_continuation(std::coroutine_handle<> c) { continuation_ = c; }
    void set_on_finish(std::function<void()> f) { on_finish_ = std::move(f); }

private:
    std::coroutine_handle<> continuation_;
    std::function<void()> on_finish_;
};

template <typename T>
class Promise final : public PromiseBase {
public:
    Task<T> get_return_object() noexcept;
    void unhandled_exception() noexcept { value_.template emplace<2>(std::current_exception()); }
    template <typename U>
    void return_value(U &&value) {
        value_.template emplace<1>(std::forward<U>(value));
    }
    T take() {
        if (value_.index() == 2) {
            std::rethrow_exception(std::get<2>(value_));
        }
        return std::move(std::get<1>(value_));
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> value_;
};

template <>
class Promise<void> final : public PromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void unhandled_exception() noexcept { error_ = std::current_exception(); }
    void return_void() noexcept {}
    void take() {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    std::exception_ptr error_;
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using value_type = T;

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Task(Task &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task &operator=(Task &&other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;
    ~Task() { reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // Drops the coroutine wherever it is suspended.
    void reset() {
        if (handle_) {
            std::exchange(handle_, nullptr).destroy();
        }
    }

    auto operator co_await() && noexcept { return awaiter(); }
    // Also for lvalues, which is how QCoro coroutines look for an awaitable.
    auto operator co_await() & noexcept { return awaiter(); }

    // Starts the task with nobody awaiting it; `on_finish` runs on its last
    // step and may destroy this Task (and so the frame).
    void start_detached(std::function<void()> on_finish) {
        handle_.promise().set_on_finish(std::move(on_finish));
        handle_.resume();
    }

private:
    auto awaiter() noexcept {
        struct Awaiter {
            std::coroutine_handle<promise_type> handle;
            bool await_ready() noexcept { return !handle || handle.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
                handle.promise().set_continuation(awaiting);
                return handle;
            }
            T await_resume() { return handle.promise().take(); }
        };
        return Awaiter{handle_};
    }

    std::coroutine_handle<promise_type> handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
} // namespace detail

} // namespace plat::rt
