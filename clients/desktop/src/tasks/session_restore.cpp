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
  auto refreshed = co_await net::api_refresh_tokens(client);
  // A refused token leaves the store before start-up goes on, so that the
  // next start does not ask with it again.
  if (!refreshed && refreshed.error().is(net::ServiceError::Kind::SessionExpired)) {
    auto clearing = net::api_tokens_clear(client);
    co_await std::move(clearing);
  }
  co_return result_message(AppMessageKind::booted, std::move(refreshed));
}

}  // namespace

AppTask session_restore_task(net::ApiClient client) { return launch(restore_body(std::move(client))); }

}  // namespace tegul::tasks
