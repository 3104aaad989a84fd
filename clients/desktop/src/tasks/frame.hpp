#pragma once
// What every background task shares. A task owns copies of what it needs (a
// clone of the REST client, ids, texts, bytes), runs off the user-interface
// thread and ends in exactly one AppMessage, which the toolkit hands to the
// application's update. Its body is a runtime task that makes that message;
// `launch` turns the body into the toolkit task the core returns.
//
// Blocking work (files, images, devices) runs as a job on the runtime's
// blocking pool; a job that ends abnormally becomes the task's own fixed text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

#include "app_message/message.hpp"
#include "i18n/tr.hpp"
#include "json/uuid.hpp"
#include "net/api/client.hpp"
#include "net/api/decode.hpp"
#include "net/api/http.hpp"
#include "net/api/service_error.hpp"
#include "runtime/blocking.hpp"
#include "runtime/task.hpp"
#include "runtime/waker.hpp"
#include "tk/task.hpp"

namespace tegul::chat {
struct ChatMessage;
}

namespace tegul::tasks {

using app::AppMessage;
using app::AppMessageKind;
using AppTask = tk::Task<AppMessage>;

template <class T>
using ApiResult = net::ApiResult<T>;
// What a request with no answer data gives: nothing, or the error.
using Done = net::ApiResult<void>;
// An answer, or the error already turned into the user's text.
template <class T>
using TextResult = tl::expected<T, std::string>;

// A result that names what it answers: the server or conversation the task
// was started for, whatever is selected when the answer arrives.
template <class T>
struct IdResult {
  json::Uuid id;
  T result;
};

// The toolkit task of a body: the body runs on the tasks' thread (see
// TaskThread) and its message is delivered on the user-interface thread. A
// body that ends by an exception (never by design) is logged and delivers
// nothing.
AppTask launch(plat::rt::Task<AppMessage> body);

// The thread task bodies run on while it exists: "tegul-tasks", a worker with
// its own event loop, so requests and answer decoding stay off the
// user-interface thread. Without one (tests, tools), bodies run on the thread
// that starts them. One at a time; the program makes it at start.
class TaskThread {
 public:
  TaskThread();
  ~TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where bodies run now: the task thread's loop, or none.
plat::rt::Executor task_executor();

// Starts `body` on the task thread, or on the calling thread without one;
// it runs to its end by itself.
void start_on_tasks(plat::rt::Task<void> body);

// A message of the kind carrying the value in its own box.
template <class T>
AppMessage result_message(AppMessageKind kind, T value) {
  return app::with_payload(kind, std::move(value));
}

// `action_done`: success, or the error itself.
AppMessage action_done(ApiResult<net::Empty> result);
AppMessage action_done(Done result);
// `chat` with a chat-screen message.
AppMessage chat_message(chat::ChatMessage message);

// One exchange with the service outside the session: no bearer token, no
// refresh, no measure. A transport failure is Network, logged without the
// address.
plat::rt::Task<ApiResult<net::HttpAnswer>> send_unauthorised(const net::ApiClient& client, net::HttpRequest request);

// The error turned into the user's text; a success passes unchanged.
template <class T>
  requires(!std::is_void_v<T>)
TextResult<T> with_error_text(ApiResult<T> result) {
  if (result) return std::move(*result);
  return tl::unexpected(net::api_error_text(result.error()));
}
TextResult<void> with_error_text(ApiResult<net::Empty> result);
TextResult<void> with_error_text(Done result);

// Runs `job` on the blocking pool and gives its value; a job that ended
// abnormally (it threw, or the pool never ran it) gives `failed_text`
// translated. The job's own failures are texts too.
template <class F>
  requires std::is_same_v<typename std::invoke_result_t<F>::error_type, std::string>
plat::rt::Task<std::invoke_result_t<F>> job_or(F job, std::string failed_text) {
  auto done = co_await plat::rt::blocking(std::move(job));
  if (!done) co_return tl::unexpected(i18n::tr(failed_text));
  co_return std::move(*done);
}

}  // namespace tegul::tasks
