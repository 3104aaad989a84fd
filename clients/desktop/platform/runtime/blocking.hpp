#pragma once
// The blocking pool: plain functions that block (files, image work, vault
// calls) run on a QThreadPool, and the caller awaits their value without
// holding a thread. A job that ends by an exception, or that the pool drops
// unrun, is a job failure; the job's own errors belong in its value. When the
// awaiting task is dropped the job still runs to its end and its value is
// dropped.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <tl/expected.hpp>

#include "runtime/channel.hpp"
#include "runtime/task.hpp"

namespace plat::rt {

enum class JobError {
    failed, // the job threw, or never ran
};

template <typename T>
using JobResult = tl::expected<T, JobError>;

// Sets the pool's thread name (all pool threads share it) and size; call once
// at start, before the first job. A size of 0 keeps the default.
void configure_blocking_pool(std::string thread_name, std::size_t max_threads);

// For the end of the program: drops the shared pool's jobs that have not
// started and waits up to `bound` for those that run, so that none is still
// using what the program's exit tears down. False when some still ran.
bool drain_blocking_pool(std::chrono::milliseconds bound);

// A pool of its own, apart from the shared one, for work that must neither
// wait behind other blocking jobs nor hold their threads for long (plug-in
// calls). Its threads share one name. Destroying it waits for the jobs that
// run and drops those that have not started.
class BlockingPool {
public:
    BlockingPool(std::string thread_name, std::size_t max_threads);
    ~BlockingPool();
    BlockingPool(const BlockingPool &) = delete;
    BlockingPool &operator=(const BlockingPool &) = delete;

    void start(std::function<void()> job);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace detail {
void start_blocking(std::function<void()> job);
void log_failure(const char *what, const std::exception_ptr &error);

// Runs `job` on `pool`, or on the shared pool when there is none.
template <typename F>
Task<JobResult<std::invoke_result_t<F>>> run_blocking(F job, BlockingPool *pool);
} // namespace detail

// co_await blocking(f): runs f() on the pool; its value, or JobError::failed.
template <typename F>
Task<JobResult<std::invoke_result_t<F>>> blocking(F job) {
    return detail::run_blocking(std::move(job), nullptr);
}

// co_await blocking_on(pool, f): the same on a pool of its own, which must
// outlive the job.
template <typename F>
Task<JobResult<std::invoke_result_t<F>>> blocking_on(BlockingPool &pool, F job) {
    return detail::run_blocking(std::move(job), &pool);
}

template <typename F>
Task<JobResult<std::invoke_result_t<F>>> detail::run_blocking(F job, BlockingPool *pool) {
    using R = std::invoke_result_t<F>;
    auto [tx, rx] = oneshot<JobResult<R>>();
    auto run = as_function([job = std::move(job), done = std::move(tx)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                job();
                done.send(JobResult<R>{});
            } else {
                done.send(JobResult<R>(job()));
            }
        } catch (...) {
            detail::log_failure("blocking job", std::current_exception());
            done.send(tl::unexpected(JobError::failed));
        }
    });
    if (pool) {
        pool->start(std::move(run));
    } else {
        start_blocking(std::move(run));
    }
    auto outcome = co_await rx;
    if (!outcome) {
        co_return tl::unexpected(JobError::failed);
    }
    co_return std::move(*outcome);
}

} // namespace plat::rt
