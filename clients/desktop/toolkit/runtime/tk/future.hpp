#pragma once
// Tasks from coroutines and futures: the work runs wherever it runs (often a
// worker thread behind a QFuture); its result, mapped through f, becomes the
// task's output on the UI thread. Include this only where it is needed: it
// brings in Qt and the coroutine library.

#include <QFuture>
#include <QPointer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "tk/task.hpp"

namespace tk {

namespace detail {

template <class T, class F>
QCoro::Task<> forward_result(QCoro::Task<T> task, std::shared_ptr<Emitter> out, F f) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    if (!out->is_closed()) out->deliver(std::any(f()));
  } else {
    T value = co_await std::move(task);
    if (!out->is_closed()) out->deliver(std::any(f(std::move(value))));
  }
  out->finish();
}

template <class T>
QCoro::Task<T> await_future(QFuture<T> future) {
  if constexpr (std::is_void_v<T>) {
    co_await future;
  } else {
    co_return co_await future;
  }
}

template <class T, class F>
using mapped_t = typename std::conditional_t<std::is_void_v<T>, std::invoke_result<F>, std::invoke_result<F, T>>::type;

}  // namespace detail

// Starts the coroutine from make when the task runs, on the UI thread.
template <class T, class F, class M = detail::mapped_t<T, F>>
Task<M> perform_lazy(std::function<QCoro::Task<T>()> make, F f) {
  return Task<M>(detail::start_node([make = std::move(make), f = std::move(f)](std::shared_ptr<Emitter> e) {
    detail::forward_result(make(), std::move(e), f);
  }));
}

// A coroutine that was already started; its result is taken when it ends.
template <class T, class F, class M = detail::mapped_t<T, F>>
Task<M> perform(QCoro::Task<T> running, F f) {
  auto holder = std::make_shared<std::optional<QCoro::Task<T>>>(std::move(running));
  return Task<M>(detail::start_node([holder, f = std::move(f)](std::shared_ptr<Emitter> e) {
    if (*holder) detail::forward_result(std::move(**holder), std::move(e), f);
    holder->reset();
  }));
}

template <class T, class F, class M = detail::mapped_t<T, F>>
Task<M> perform(QFuture<T> future, F f) {
  return perform_lazy<T>(std::function<QCoro::Task<T>()>([future] { return detail::await_future(future); }),
                         std::move(f));
}

}  // namespace tk
