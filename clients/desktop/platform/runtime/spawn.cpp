#include "runtime/spawn.hpp"

#include <unordered_set>

#include <spdlog/spdlog.h>

namespace plat::rt::detail {
namespace {

// The tasks started on this thread and not yet finished.
thread_local std::unordered_set<TaskCell *> live_roots;

} // namespace

void TaskCell::drop_root() {
    if (finished) {
        return;
    }
    finished = true;
    live_roots.erase(this);
    // The running task owns its cell; the cell stays until this call is done.
    auto keep = std::move(self);
    auto dropped = std::move(root);
    dropped.reset();
}

void start_root(const std::shared_ptr<TaskCell> &cell, Task<void> root) {
    {
        std::lock_guard guard(cell->lock);
        cell->loop = Executor::current();
        if (cell->abort_requested) {
            cell->finished = true;
            return; // dropping `root` drops the task before it ran
        }
    }
    cell->root = std::move(root);
    cell->self = cell;
    live_roots.insert(cell.get());
    // The last step of the root destroys its own frame through the cell.
    TaskCell *raw = cell.get();
    raw->root.start_detached([raw] { raw->drop_root(); });
}

void log_failure(const char *what, const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        spdlog::warn("{} ended by an exception: {}", what, e.what());
    } catch (...) {
        spdlog::warn("{} ended by an exception", what);
    }
}

void drop_all_roots() {
    while (!live_roots.empty()) {
        (*live_roots.begin())->drop_root();
    }
}

} // namespace plat::rt::detail

namespace plat::rt {

void AbortHandle::abort() const {
    if (!cell_) {
        return;
    }
    Executor loop;
    {
        std::lock_guard guard(cell_->lock);
        cell_->abort_requested = true;
        loop = cell_->loop;
    }
    // Not yet started: the start sees the flag. Started: the drop runs on the
    // task's own thread, between two of its steps.
    loop.post([cell = cell_] { cell->drop_root(); });
}

} // namespace plat::rt
