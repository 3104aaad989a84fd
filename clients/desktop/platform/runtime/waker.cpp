#include "runtime/waker.hpp"

#include <mutex>

#include <QCoreApplication>
#include <QObject>

namespace plat::rt {
namespace detail {

// The receiving end of posts for one thread: a QObject living on that thread.
// The pointer is cleared under the lock before the object goes away, so a post
// from another thread never touches a dead object.
struct LoopState {
    std::mutex lock;
    QObject *context = nullptr;
};

} // namespace detail

namespace {

struct ThreadLoop {
    std::shared_ptr<detail::LoopState> state = std::make_shared<detail::LoopState>();
    std::unique_ptr<QObject> context;
    ThreadLoop() {
        context = std::make_unique<QObject>();
        state->context = context.get();
    }
    ~ThreadLoop() {
        std::lock_guard guard(state->lock);
        state->context = nullptr;
    }
};

} // namespace

Executor Executor::current() {
    thread_local ThreadLoop loop;
    return Executor(loop.state);
}

Executor Executor::ui() {
    auto *app = QCoreApplication::instance();
    if (app == nullptr) {
        return {};
    }
    // The application object lives on the UI thread and outlives every task.
    static const auto state = [app] {
        auto s = std::make_shared<detail::LoopState>();
        s->context = app;
        QObject::connect(app, &QObject::destroyed, [s] {
            std::lock_guard guard(s->lock);
            s->context = nullptr;
        });
        return s;
    }();
    return Executor(state);
}

bool Executor::post(std::function<void()> work) const {
    if (!state_) {
        return false;
    }
    std::lock_guard guard(state_->lock);
    if (state_->context == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(state_->context, std::move(work), Qt::QueuedConnection);
}

std::shared_ptr<Waker> Waker::make(std::coroutine_handle<> handle, Completable &target) {
    return std::shared_ptr<Waker>(new Waker(handle, target, Executor::current()));
}

void Waker::wake() {
    if (pending_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    loop_.post([self = shared_from_this()] { self->run(); });
}

void Waker::run() {
    pending_.store(false, std::memory_order_release);
    if (!armed_) {
        return;
    }
    if (target_->complete()) {
        armed_ = false;
        handle_.resume();
    }
}

} // namespace plat::rt
