#pragma once
// Runtime tasks as toolkit tasks: the work starts when the toolkit runs the
// task, and its value, mapped to a message, comes back through the update.
// Brings in Qt and the coroutine library: include it only in .cpp files.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "runtime/spawn.hpp"
#include "tk/future.hpp"

namespace tegul::app {

// `to_message` gets the task's value (nothing for a task without one).
template <class T, class F>
auto from_runtime(plat::rt::Task<T> task, F to_message) {
  auto held = std::make_shared<std::optional<plat::rt::Task<T>>>(std::move(task));
  std::function<QCoro::Task<T>()> make = [held] {
    plat::rt::Task<T> running = std::move(**held);
    held->reset();
    return plat::rt::to_qcoro(std::move(running));
  };
  return tk::perform_lazy<T>(std::move(make), std::move(to_message));
}

// Work whose result nobody reads: it runs, and nothing comes back.
template <class M, class T>
tk::Task<M> run_discarded(plat::rt::Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    return from_runtime(std::move(task), [] { return tk::Nothing{}; }).template discard<M>();
  } else {
    return from_runtime(std::move(task), [](T) { return tk::Nothing{}; }).template discard<M>();
  }
}

}  // namespace tegul::app
