#include "net/api/client.hpp"

#include <functional>

#include "runtime/blocking.hpp"

namespace tegul::net {

ApiClient api_client_new(std::string_view base, std::shared_ptr<SessionStore> store) {
  return api_client_new(base, std::move(store), http_client_build());
}

ApiClient api_client_new(std::string_view base, std::shared_ptr<SessionStore> store, HttpClient http) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  ApiClient c;
  c.base = std::make_shared<const std::string>(base);
  c.http = std::make_shared<const HttpClient>(std::move(http));
  c.tokens = std::make_shared<TokenCell>();
  c.refresh_lock = std::make_shared<plat::rt::Mutex>();
  c.store = std::move(store);
  return c;
}

std::optional<std::string> api_token_get(const ApiClient& client) {
  std::lock_guard guard(client.tokens->lock);
  return client.tokens->state.access_token;
}

void api_set_persist(const ApiClient& client, bool persist) {
  std::lock_guard guard(client.tokens->lock);
  client.tokens->state.persist = persist;
}

namespace {

// Brings the store in line with the tokens in memory, under the store lock:
// whatever order two of these run in, the last one leaves the store holding
// what memory holds by then. A refresh token is kept only while persist is on.
void store_sync(const ApiClient& client) {
  std::lock_guard order(client.tokens->store_lock);
  std::optional<std::string> keep;
  {
    std::lock_guard guard(client.tokens->lock);
    if (client.tokens->state.persist) keep = client.tokens->state.refresh_token;
  }
  if (keep) {
    client.store->save(*keep);
  } else {
    client.store->remove();
  }
}

// Changes the tokens in memory at once, then brings the store in line on the
// blocking pool and waits for it.
plat::rt::Task<void> update_tokens(ApiClient client, std::function<void(TokenState&)> update) {
  {
    std::lock_guard guard(client.tokens->lock);
    update(client.tokens->state);
  }
  auto done = plat::rt::blocking([client] { store_sync(client); });
  co_await std::move(done);
}

}  // namespace

plat::rt::Task<void> api_tokens_set(ApiClient client, TokenPair tokens) {
  return update_tokens(std::move(client), [tokens = std::move(tokens)](TokenState& state) {
    state.access_token = tokens.access_token;
    state.refresh_token = tokens.refresh_token;
  });
}

plat::rt::Task<void> api_tokens_clear(ApiClient client) {
  return update_tokens(std::move(client), [](TokenState& state) { state = TokenState{}; });
}

void api_tokens_forget(const ApiClient& client) {
  {
    std::lock_guard guard(client.tokens->lock);
    client.tokens->state = TokenState{};
  }
  plat::rt::detail::start_blocking([client] { store_sync(client); });
}

plat::rt::Task<bool> api_tokens_restore(ApiClient client) {
  auto job = [client] {
    std::lock_guard order(client.tokens->store_lock);
    auto loaded = client.store->load();
    if (!loaded) return false;
    std::lock_guard guard(client.tokens->lock);
    client.tokens->state.refresh_token = std::move(*loaded);
    client.tokens->state.persist = true;
    return true;
  };
  auto running = plat::rt::blocking(std::move(job));
  auto found = co_await std::move(running);
  co_return found.value_or(false);
}

}  // namespace tegul::net
