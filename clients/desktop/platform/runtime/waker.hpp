#pragma once
// How a suspended coroutine is woken. A coroutine always resumes on the thread
// where it suspended, through that thread's Qt event loop; a wake from any
// thread only posts there. Every awaitable of the runtime is built on this.
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

namespace plat::rt {

namespace detail {
struct LoopState;
}

// A thread's event loop as a place to run work. Copies share the loop; posting
// to a loop whose thread has ended does nothing.
class Executor {
public:
    Executor() = default;
    // Runs `work` on the loop's thread, after what is already queued there.
    // Returns false when the loop is gone.
    bool post(std::function<void()> work) const;
    bool valid() const { return state_ != nullptr; }
    friend bool operator==(const Executor &a, const Executor &b) { return a.state_ == b.state_; }

    // The loop of the calling thread (it must run a Qt event loop).
    static Executor current();
    // The loop of the application's main (UI) thread.
    static Executor ui();

private:
    explicit Executor(std::shared_ptr<detail::LoopState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::LoopState> state_;
};

// An awaiter that can be woken: when woken, `complete` runs on the owning
// thread; it either takes its result and returns true (the coroutine resumes)
// or registers again and returns false (it keeps waiting).
class Completable {
public:
    virtual bool complete() = 0;

protected:
    ~Completable() = default;
};

// One suspension of one coroutine. Sources keep a shared reference and call
// `wake` from any thread; the first wake posts one check to the owning thread.
class Waker : public std::enable_shared_from_this<Waker> {
public:
    static std::shared_ptr<Waker> make(std::coroutine_handle<> handle, Completable &target);

    void wake();
    // Called on the owning thread when the suspension ends without a resume
    // (the awaiter goes away): later posted checks do nothing.
    void disarm() { armed_ = false; }

private:
    Waker(std::coroutine_handle<> handle, Completable &target, Executor loop)
        : handle_(handle), target_(&target), loop_(std::move(loop)) {}
    void run();

    std::coroutine_handle<> handle_;
    Completable *target_;
    Executor loop_;
    std::atomic<bool> pending_{false};
    bool armed_ = true; // touched on the owning thread only
};

using WakerPtr = std::shared_ptr<Waker>;

// Wraps a move-only callable so it fits a std::function.
template <typename F>
std::function<void()> as_function(F f) {
    auto shared = std::make_shared<F>(std::move(f));
    return [shared] { (*shared)(); };
}

} // namespace plat::rt
