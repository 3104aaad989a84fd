#pragma once
// The blocking pool: plain functions that block (files, image work, vault
// calls) run on a QThreadPool, and the caller awaits their value without
// holding a thread. A job that ends by an exception, or that the pool drops
// unrun, is a job failure; the job's own errors belong in its value. When the
// awaiting task is dropped the job still runs to its end and its value is
// dropped.
#include <cstddef>
#include <exception>
#include <functional>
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

namespace detail {
void start_blocking(std::function<void()> job);
void log_failure(const char *what, const std::exception_ptr &error);
} // namespace detail

// co_await blocking(f): runs f() on the pool; its value, or JobError::failed.
template <typename F>
Task<JobResult<std::invoke_result_t<F>>> blocking(F job) {
    using R = std::invoke_result_t<F>;
    auto [tx, rx] = oneshot<JobResult<R>>();
    detail::start_blocking(as_function([job = std::move(job), done = std::move(tx)]() mutable {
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
    }));
    auto outcome = co_await rx;
    if (!outcome) {
        co_return tl::unexpected(JobError::failed);
    }
    co_return std::move(*outcome);
}

} // namespace plat::rt
