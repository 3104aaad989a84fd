#include "net/api/client.hpp"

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

// Each update and its vault call run as one job under the store lock, so a
// later update never reaches the vault before an earlier one, even when the
// task that asked is dropped meanwhile.
plat::rt::Task<void> api_tokens_set(ApiClient client, TokenPair tokens) {
  auto job = [client, tokens]() mutable {
    std::lock_guard order(client.tokens->store_lock);
    bool persist = false;
    {
      std::lock_guard guard(client.tokens->lock);
      client.tokens->state.access_token = std::move(tokens.access_token);
      client.tokens->state.refresh_token = tokens.refresh_token;
      persist = client.tokens->state.persist;
    }
    if (persist) {
      client.store->save(tokens.refresh_token);
    } else {
      client.store->remove();
    }
  };
  auto done = plat::rt::blocking(std::move(job));
  co_await std::move(done);
}

plat::rt::Task<void> api_tokens_clear(ApiClient client) {
  auto job = [client] {
    std::lock_guard order(client.tokens->store_lock);
    {
      std::lock_guard guard(client.tokens->lock);
      client.tokens->state = TokenState{};
    }
    client.store->remove();
  };
  auto done = plat::rt::blocking(std::move(job));
  co_await std::move(done);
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
