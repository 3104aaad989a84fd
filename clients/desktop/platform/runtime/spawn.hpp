#pragma once
// Starting tasks: on the calling thread, on a worker thread or on the UI
// thread, with an abort handle, and getting their results back on the thread
// that asked. Results come back through `co_await` from a Task or from a
// QCoro::Task (the form the GUI toolkit takes).
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <qcoro/qcorotask.h>
#include <tl/expected.hpp>

#include "runtime/channel.hpp"
#include "runtime/task.hpp"
#include "runtime/waker.hpp"

namespace plat::rt {

// Why a spawned task gave no value.
enum class JoinError {
    aborted, // its abort handle was used, or its thread ended first
    failed,  // it ended by an exception
};

namespace detail {

template <typename T>
using Outcome = tl::expected<T, std::exception_ptr>;

// What an abort handle reaches: the running root of one spawned task.
struct TaskCell {
    std::mutex lock;
    Executor loop;                // set once the task has started
    bool abort_requested = false; // guarded by lock
    bool finished = false;        // owning thread only
    Task<void> root;              // owning thread only
    std::shared_ptr<TaskCell> self; // while the task runs, it keeps its cell

    bool abort_is_requested() {
        std::lock_guard guard(lock);
        return abort_requested;
    }
    // On the owning thread: drops the root, and with it the whole task.
    void drop_root();
};

// Writes the cause of a task or job that ended by an exception to the log.
void log_failure(const char *what, const std::exception_ptr &error);

template <typename T>
Task<void> run_root(Task<T> task, OneshotSender<Outcome<T>> done) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            done.send(Outcome<T>{});
        } else {
            done.send(Outcome<T>(co_await std::move(task)));
        }
    } catch (...) {
        log_failure("task", std::current_exception());
        done.send(tl::unexpected(std::current_exception()));
    }
}

// Starts `root` on the calling thread under `cell`, unless an abort came first.
void start_root(const std::shared_ptr<TaskCell> &cell, Task<void> root);

// Drops every task still running on the calling thread (before it ends).
void drop_all_roots();

template <typename T>
T take_or_rethrow(std::optional<Outcome<T>> outcome) {
    if (!outcome) {
        throw std::runtime_error("task aborted");
    }
    if (!outcome->has_value()) {
        std::rethrow_exception(outcome->error());
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(**outcome);
    }
}

template <typename U>
Task<U> bridge_qcoro(QCoro::Task<U> &&task) {
    auto [tx, rx] = oneshot<Outcome<U>>();
    [](QCoro::Task<U> inner, OneshotSender<Outcome<U>> done) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<U>) {
                co_await inner;
                done.send(Outcome<U>{});
            } else {
                done.send(Outcome<U>(co_await inner));
            }
        } catch (...) {
            done.send(tl::unexpected(std::current_exception()));
        }
    }(std::move(task), std::move(tx));
    co_return take_or_rethrow<U>(co_await rx);
}

template <typename A>
using foreign_result_t = QCoro::detail::awaitable_return_type_t<std::remove_cvref_t<
    decltype(std::declval<QCoro::detail::TaskPromiseBase &>().await_transform(std::declval<A &>()))>>;

template <typename A>
auto bridge_foreign(A awaitable) {
    using R = foreign_result_t<A>;
    auto inner = [](A held) -> QCoro::Task<R> { co_return co_await held; };
    return bridge_qcoro(inner(std::move(awaitable)));
}

} // namespace detail

// Ends a spawned task from any thread: the task is dropped at the wait it is
// in, on its own thread, and its clean-up runs there. Aborting a finished task
// does nothing.
class AbortHandle {
public:
    AbortHandle() = default;
    explicit AbortHandle(std::shared_ptr<detail::TaskCell> cell) : cell_(std::move(cell)) {}
    void abort() const;

private:
    std::shared_ptr<detail::TaskCell> cell_;
};

// Aborts its task when it goes away (for tasks that live as long as an owner).
class AbortOnDrop {
public:
    AbortOnDrop() = default;
    explicit AbortOnDrop(AbortHandle handle) : handle_(std::move(handle)) {}
    AbortOnDrop(AbortOnDrop &&) = default;
    AbortOnDrop &operator=(AbortOnDrop &&other) {
        handle_.abort();
        handle_ = std::move(other.handle_);
        other.handle_ = {};
        return *this;
    }
    ~AbortOnDrop() { handle_.abort(); }

private:
    AbortHandle handle_;
};

// The result of a spawned task. Dropping the handle lets the task run on.
template <typename T>
class JoinHandle {
public:
    JoinHandle(AbortHandle abort, OneshotReceiver<detail::Outcome<T>> result)
        : abort_(std::move(abort)), result_(std::move(result)) {}

    const AbortHandle &abort_handle() const { return abort_; }
    void abort() const { abort_.abort(); }

    // The value, or why there is none. Awaitable from Task and QCoro::Task.
    Task<tl::expected<T, JoinError>> join() && { return join_from(std::move(result_)); }

    // The value; an exception of the task is thrown again here.
    Task<T> value() && { return value_from(std::move(result_)); }

private:
    static Task<tl::expected<T, JoinError>> join_from(OneshotReceiver<detail::Outcome<T>> result) {
        auto outcome = co_await result;
        if (!outcome) {
            co_return tl::unexpected(JoinError::aborted);
        }
        if (!outcome->has_value()) {
            co_return tl::unexpected(JoinError::failed);
        }
        if constexpr (std::is_void_v<T>) {
            co_return tl::expected<void, JoinError>{};
        } else {
            co_return std::move(**outcome);
        }
    }
    static Task<T> value_from(OneshotReceiver<detail::Outcome<T>> result) {
        co_return detail::take_or_rethrow<T>(co_await result);
    }

    AbortHandle abort_;
    OneshotReceiver<detail::Outcome<T>> result_;
};

template <typename F>
using TaskResult = typename std::invoke_result_t<F>::value_type;

namespace detail {
template <typename T>
Task<T> as_task(Task<T> task) {
    return task;
}
// A QCoro task started by a spawn runs under a droppable bridge; an abort
// drops the bridge, the QCoro task itself runs to its end.
template <typename T>
Task<T> as_task(QCoro::Task<T> task) {
    return bridge_qcoro(std::move(task));
}
} // namespace detail

// Starts a task on the calling thread (which runs a Qt event loop).
template <typename T>
JoinHandle<T> spawn(Task<T> task) {
    auto [tx, rx] = oneshot<detail::Outcome<T>>();
    auto cell = std::make_shared<detail::TaskCell>();
    detail::start_root(cell, detail::run_root(std::move(task), std::move(tx)));
    return JoinHandle<T>(AbortHandle(cell), std::move(rx));
}

// Starts `make()` (a function giving a Task or a QCoro::Task) on the thread of
// `loop`. The
// function object is gone once it has given the Task, so a coroutine lambda
// must take what it needs as parameters, not as captures.
template <typename F>
JoinHandle<TaskResult<F>> spawn_on(const Executor &loop, F make) {
    using T = TaskResult<F>;
    auto [tx, rx] = oneshot<detail::Outcome<T>>();
    auto cell = std::make_shared<detail::TaskCell>();
    loop.post(as_function([cell, make = std::move(make), done = std::move(tx)]() mutable {
        if (cell->abort_is_requested()) {
            return; // aborted before it started: `make` is never called
        }
        detail::start_root(cell, detail::run_root(detail::as_task(make()), std::move(done)));
    }));
    return JoinHandle<T>(AbortHandle(cell), std::move(rx));
}

// Runs `make()` on the thread of `loop` and gives its value to the caller, for
// work that is never aborted. An exception of the task is thrown again here.
template <typename F>
QCoro::Task<TaskResult<F>> run_on(Executor loop, F make) {
    co_return co_await std::move(spawn_on(loop, std::move(make))).value();
}

// Calls the plain function `f` on the thread of `loop` (for example the UI
// thread) and gives its value back to the calling thread.
template <typename F>
Task<std::invoke_result_t<F>> call_on(Executor loop, F f) {
    using R = std::invoke_result_t<F>;
    auto [tx, rx] = oneshot<detail::Outcome<R>>();
    loop.post(as_function([f = std::move(f), done = std::move(tx)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                f();
                done.send(detail::Outcome<R>{});
            } else {
                done.send(detail::Outcome<R>(f()));
            }
        } catch (...) {
            done.send(tl::unexpected(std::current_exception()));
        }
    }));
    co_return detail::take_or_rethrow<R>(co_await rx);
}

// A Task handed to code that takes QCoro tasks (the GUI toolkit).
template <typename T>
QCoro::Task<T> to_qcoro(Task<T> task) {
    co_return co_await std::move(task);
}

} // namespace plat::rt
