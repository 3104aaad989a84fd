#pragma once
// The REST client handle: base address, HTTP client, the session's tokens,
// the single token refresh and the store of the refresh token. Copies share
// everything; the state lives as long as the last copy.
//
// Lock order: the refresh lock, then the store lock, then the token lock. The
// token lock is held only to copy or replace tokens; the store lock serialises
// token updates with their vault writes, so overlapping updates reach the
// vault in the order they happened.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/api/http.hpp"
#include "net/session_store/session_store.hpp"
#include "runtime/sync.hpp"
#include "runtime/task.hpp"

namespace tegul::net {

struct TokenState {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  bool persist = false;  // keep signed in: store the refresh token
};

// Shared token holder; see the lock order above.
struct TokenCell {
  std::mutex store_lock;
  std::mutex lock;
  TokenState state;
};

struct ApiClient {
  std::shared_ptr<const std::string> base;
  std::shared_ptr<const HttpClient> http;
  std::shared_ptr<TokenCell> tokens;
  std::shared_ptr<plat::rt::Mutex> refresh_lock;
  std::shared_ptr<SessionStore> store;
};

// The pair of tokens that sign-in, registration and refresh hand out.
struct TokenPair {
  std::string access_token;
  std::string refresh_token;
};

// Every "/" at the end of the base goes.
ApiClient api_client_new(std::string_view base, std::shared_ptr<SessionStore> store);
ApiClient api_client_new(std::string_view base, std::shared_ptr<SessionStore> store, HttpClient http);

std::optional<std::string> api_token_get(const ApiClient& client);
void api_set_persist(const ApiClient& client, bool persist);

// These touch the session store, which blocks; they run it on the blocking pool.
// New tokens; the store saves the refresh token when persist is on, else deletes it.
plat::rt::Task<void> api_tokens_set(ApiClient client, TokenPair tokens);
// Forgets both tokens and persist; deletes the stored refresh token.
plat::rt::Task<void> api_tokens_clear(ApiClient client);
// The same at once, for a session the service refused: the deletion from the
// store goes on behind, so nobody waits for a slow store to learn that the
// session has ended.
void api_tokens_forget(const ApiClient& client);
// Loads a stored refresh token into memory (persist on); true when one was found.
plat::rt::Task<bool> api_tokens_restore(ApiClient client);

// Any answer with access_token and refresh_token members (the sign-in answer).
template <class A>
  requires requires(const A& a) { a.access_token; a.refresh_token; }
plat::rt::Task<void> api_tokens_set(ApiClient client, const A& answer) {
  return api_tokens_set(std::move(client), TokenPair{answer.access_token, answer.refresh_token});
}

}  // namespace tegul::net
