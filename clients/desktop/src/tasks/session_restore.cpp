#include "tasks/session_restore.hpp"

#include "net/api/send.hpp"

namespace tegul::tasks {
namespace {

plat::rt::Task<AppMessage> restore_body(net::ApiClient client) {
  // Named first: g++ 12 mishandles a task made inside a condition's co_await.
  auto restoring = net::api_tokens_restore(client);
  const bool found = co_await std::move(restoring);
  if (!found) {
    co_return result_message(AppMessageKind::booted, Booted(tl::unexpected(net::ServiceError::session_expired())));
  }
  co_return result_message(AppMessageKind::booted, co_await net::api_refresh_tokens(std::move(client)));
}

}  // namespace

AppTask session_restore_task(net::ApiClient client) { return launch(restore_body(std::move(client))); }

}  // namespace tegul::tasks
