/*
 * Runs task bodies and delivers the message each one makes. Starting a launched task spawns
 * deliver, which puts the body on the task thread's executor, waits for its end and sends the
 * message on. That executor is shared state, published by TaskThread's constructor and withdrawn
 * by its destructor; while none is set, bodies are spawned from the calling thread.
 */
#include "tasks/frame.hpp"

#include <mutex>
#include <optional>

#include <spdlog/spdlog.h>

#include "runtime/spawn.hpp"
#include "runtime/worker.hpp"
#include "screens/chat/message.hpp"

namespace tegul::tasks {
namespace {

std::mutex place_lock;
plat::rt::Executor place;  // guarded by place_lock

template <class T>
plat::rt::JoinHandle<T> spawn_on_tasks(plat::rt::Task<T> body) {
  // task_executor gives a copy taken under the lock, so the lock is not held while spawning.
  if (const plat::rt::Executor where = task_executor(); where.valid()) {
    return plat::rt::spawn_on(where, [body = std::move(body)]() mutable { return std::move(body); });
  }
  return plat::rt::spawn(std::move(body));
}

plat::rt::Task<void> deliver(plat::rt::Task<AppMessage> body, tk::Sender<AppMessage> out) {
  tl::expected<AppMessage, plat::rt::JoinError> done = co_await spawn_on_tasks(std::move(body)).join();
  if (done) {
    out.send(std::move(*done));
  } else {
    spdlog::error("tarefa terminou sem mensagem motivo={}",
                  done.error() == plat::rt::JoinError::failed ? "falha" : "interrompida");
  }
  // Reached with or without a message, so the receiver's side ends even when the body failed.
  out.close();
}

}  // namespace

struct TaskThread::Impl {
  plat::rt::Worker worker{"tegul-tasks"};
};

TaskThread::TaskThread() : impl_(std::make_unique<Impl>()) {
  std::lock_guard guard(place_lock);
  place = impl_->worker.executor();
}

TaskThread::~TaskThread() {
  {
    std::lock_guard guard(place_lock);
    // Cleared only while it is still this worker's, so a later TaskThread's executor would stay in
    // place.
    if (place == impl_->worker.executor()) place = {};
  }
  // The worker ends only after its executor is withdrawn; in the other order, task_executor could
  // hand out the loop of a worker already gone.
  impl_.reset();
}

void start_on_tasks(plat::rt::Task<void> body) { (void)spawn_on_tasks(std::move(body)); }

plat::rt::Executor task_executor() {
  std::lock_guard guard(place_lock);
  return place;
}

AppTask launch(plat::rt::Task<AppMessage> body) {
  // Copies of the callback share this one body, and the first run takes it.
  auto held = std::make_shared<plat::rt::Task<AppMessage>>(std::move(body));
  return AppTask::run([held](tk::Sender<AppMessage> out) {
    if (!*held) {  // a task value run a second time has nothing left to run
      out.close();
      return;
    }
    (void)plat::rt::spawn(deliver(std::move(*held), std::move(out)));
  });
}

AppMessage action_done(ApiResult<net::Empty> result) {
  if (result) return action_done(Done{});
  return action_done(Done(tl::unexpected(std::move(result.error()))));
}

AppMessage action_done(Done result) { return result_message(AppMessageKind::action_done, std::move(result)); }

AppMessage chat_message(chat::ChatMessage message) {
  return {AppMessageKind::chat, std::make_shared<chat::ChatMessage>(std::move(message))};
}

plat::rt::Task<ApiResult<net::HttpAnswer>> send_unauthorised(const net::ApiClient& client, net::HttpRequest request) {
  // Taken before the request is moved into the exchange, because the error below still needs it.
  const std::string label = net::request_label(request);
  auto answer = co_await client.http->exchange(std::move(request));
  // Only a failed exchange becomes an error here. The status of an answer is not looked at, so the
  // caller must check it.
  if (!answer) co_return tl::unexpected(net::api_network_error(answer.error(), label));
  co_return std::move(*answer);
}

TextResult<void> with_error_text(Done result) {
  if (result) return {};
  return tl::unexpected(net::api_error_text(result.error()));
}

TextResult<void> with_error_text(ApiResult<net::Empty> result) {
  if (result) return {};
  return tl::unexpected(net::api_error_text(result.error()));
}

}  // namespace tegul::tasks
