#pragma once
// A named thread running a Qt event loop, on which tasks run off the UI thread
// (one for the network work, one for each call, ...).
#include <memory>
#include <string>

#include "runtime/waker.hpp"

namespace plat::rt {

class Worker {
public:
    // Starts the thread and waits until its loop takes work.
    explicit Worker(std::string name);
    // Drops the tasks still running there (their clean-up runs on the
    // worker), then stops the loop and joins the thread.
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    const Executor &executor() const { return loop_; }
    const std::string &name() const { return name_; }

private:
    struct Thread;
    std::string name_;
    std::unique_ptr<Thread> thread_;
    Executor loop_;
};

} // namespace plat::rt
