/*
 * Runs blocking jobs on QThreadPool threads, either in one shared pool or in a BlockingPool of its
 * own. Each job is wrapped so that a thread still without a name takes the pool's before the job
 * runs. Clearing a pool destroys its queued closures, and with them the oneshot sender that
 * run_blocking put inside, so the awaiting task gets JobError::failed.
 */
#include "runtime/blocking.hpp"

#include <mutex>

#include <QThreadPool>

#include "threads/names.hpp"

namespace plat::rt {
namespace {

std::mutex config_lock;
std::string pool_thread_name = "blocking";

QThreadPool &pool() {
    static QThreadPool *instance = new QThreadPool; // lives for the whole process
    return *instance;
}

} // namespace

void configure_blocking_pool(std::string thread_name, std::size_t max_threads) {
    std::lock_guard guard(config_lock);
    pool_thread_name = std::move(thread_name);
    if (max_threads > 0) {
        pool().setMaxThreadCount(static_cast<int>(max_threads));
    }
}

bool drain_blocking_pool(std::chrono::milliseconds bound) {
    // Clearing first keeps queued jobs from starting as threads come free, so the wait covers only
    // running ones.
    pool().clear();
    return pool().waitForDone(static_cast<int>(bound.count()));
}

struct BlockingPool::Impl {
    QThreadPool pool;
    std::string name;
};

BlockingPool::BlockingPool(std::string thread_name, std::size_t max_threads) : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(thread_name);
    impl_->pool.setMaxThreadCount(static_cast<int>(max_threads > 0 ? max_threads : 1));
}

BlockingPool::~BlockingPool() {
    impl_->pool.clear();
    // Has no time limit, so a job that never returns holds the destructor.
    impl_->pool.waitForDone();
}

void BlockingPool::start(std::function<void()> job) {
    impl_->pool.start([job = std::move(job), name = impl_->name]() mutable {
        if (threads::current_name()[0] == '\0') {
            threads::name_current(name);
        }
        job();
    });
}

namespace detail {

void start_blocking(std::function<void()> job) {
    std::string name;
    {
        std::lock_guard guard(config_lock);
        name = pool_thread_name;
    }
    pool().start([job = std::move(job), name = std::move(name)]() mutable {
        if (threads::current_name()[0] == '\0') {
            threads::name_current(name);
        }
        job();
    });
}

} // namespace detail
} // namespace plat::rt
