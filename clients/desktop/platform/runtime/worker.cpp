#include "runtime/worker.hpp"

#include <future>

#include <QThread>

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
    thread_->quit();
    thread_->wait();
}

} // namespace plat::rt
