#include "runtime/worker.hpp"

#include <future>

#include <QThread>

#include "runtime/spawn.hpp"
#include "threads/names.hpp"

namespace plat::rt {

struct Worker::Thread final : QThread {
    std::string name;
    std::promise<Executor> ready;

    void run() override {
        threads::name_current(name);
        ready.set_value(Executor::current());
        exec();
    }
};

Worker::Worker(std::string name) : name_(std::move(name)), thread_(std::make_unique<Thread>()) {
    thread_->name = name_;
    auto started = thread_->ready.get_future();
    thread_->start();
    loop_ = started.get();
}

Worker::~Worker() {
    // Tasks still running here are dropped on this thread first, so their
    // clean-up runs; then the loop ends.
    // Shared: the worker may still be inside set_value when the wait returns.
    auto dropped = std::make_shared<std::promise<void>>();
    auto done = dropped->get_future();
    if (loop_.post([dropped] {
            detail::drop_all_roots();
            dropped->set_value();
        })) {
        done.wait();
    }
    thread_->quit();
    thread_->wait();
}

} // namespace plat::rt
