/*
 * Sends the REST requests that carry the bearer token and renews the session when the server
 * answers 401. A sender wraps one attempt in a callable that takes a token; send_with_refresh runs
 * it, renews through api_refresh_session on 401, and runs it once more with the token then held.
 * Every request here goes out through send_once, which turns transport failures into errors but
 * returns other statuses as answers, so callers must still look at the status. The tokens and the
 * refresh lock are shared through the client.
 */
#include "net/api/send.hpp"

#include <functional>

#include "net/api/bodies.hpp"
#include "net/api/request.hpp"

#include "i18n/tr.hpp"
#include "json/json.hpp"
#include "config/server.hpp"
#include "net/log.hpp"

namespace tegul::net {

using config::percent_encode;

namespace {

using plat::rt::Task;

// The final true marks the header sensitive, which is what makes the HTTP client drop it when a
// redirect leaves the first origin.
HttpHeader bearer(const std::string& token) { return {"Authorization", "Bearer " + token, true}; }

// Without a download the request keeps its fields unset and the client's own body cap applies.
// With one, the time limit follows from the cap, so raising the cap also lengthens the wait
// allowed.
void bound(HttpRequest& request, const std::optional<Download>& download) {
  if (!download) return;
  request.max_body_bytes = download->max_bytes;
  request.time_limit = download_time_limit(download->max_bytes);
  request.body_sink = download->sink;
}

// A successful answer cut short at its cap is a Network error, unless the
// caller keeps it (`over_limit_kept`) to say what happened itself.
Task<ApiResult<HttpAnswer>> send_once(const ApiClient& client, HttpRequest request, bool over_limit_kept = false) {
  // Label and cap are read first because the request is moved into the exchange below.
  std::string label = request_label(request);
  const std::uint64_t cap = request.max_body_bytes.value_or(client.http->settings().max_body_bytes);
  auto got = co_await client.http->exchange(std::move(request));
  if (!got) co_return tl::unexpected(api_network_error(got.error(), label));
  if (got->body_over_limit) {
    // A successful answer is useless cut short; another one keeps its status.
    const std::string cause = "o corpo da resposta " + std::to_string(got->status) + " passa de " +
                              std::to_string(cap) + " bytes";
    const bool success = got->status >= 200 && got->status <= 299;
    if (success && !over_limit_kept) co_return tl::unexpected(api_network_error(cause, label));
    // The answer still goes back with body_over_limit set, so a caller that asked to keep it must
    // test that flag.
    log::warn("tegul::net::api", "resposta do servidor cortada no limite", {{"request", label}, {"detail", cause}});
  }
  co_return std::move(*got);
}

}  // namespace

// One minute plus a second for each whole 64 KiB of the cap. A 10 MiB cap gives 60 + 160 = 220
// seconds; a cap under 64 KiB gives just 60, as the division drops the remainder.
plat::rt::Duration download_time_limit(std::uint64_t max_bytes) {
  return std::chrono::seconds(60) + std::chrono::seconds(max_bytes / (64 * 1024));
}

// One attempt with the token given: a 401 comes back as an ordinary answer. The path is appended
// to the base as it stands, so its segments must already be encoded. The client is held by
// reference and must outlive the task.
Task<ApiResult<HttpAnswer>> api_send(const ApiClient& client, std::string method, std::string path, std::string token,
                                     std::optional<json::Value> body, std::optional<std::string> key,
                                     std::optional<Download> download) {
  HttpRequest r{std::move(method), *client.base + path, {bearer(token)}, std::nullopt};
  bound(r, download);
  if (key) r.headers.push_back({"Idempotency-Key", std::move(*key)});
  if (body) {
    r.headers.push_back({"Content-Type", "application/json"});
    r.body = json::to_text(*body);
  }
  co_return co_await send_once(client, std::move(r));
}

namespace {

using Attempt = std::function<Task<ApiResult<HttpAnswer>>(std::string token)>;

// The authorised pattern under every sender: the current token, one attempt,
// and on 401 the shared refresh and one more attempt; a second 401 ends the
// session.
Task<ApiResult<HttpAnswer>> send_with_refresh(ApiClient client, Attempt attempt) {
  auto token = api_token_get(client);
  if (!token) co_return tl::unexpected(ServiceError::session_expired());
  auto first = co_await attempt(*token);
  // Only a 401 leads to a second attempt; a transport failure is returned at once, since the
  // request may already have reached the server.
  if (!first || first->status != 401) co_return first;
  auto refreshed = co_await api_refresh_session(client, token);
  if (!refreshed) co_return tl::unexpected(std::move(refreshed.error()));
  // Read again instead of reusing a result, because another call may have done the refresh, or the
  // tokens may have gone meanwhile.
  auto renewed = api_token_get(client);
  if (!renewed) co_return tl::unexpected(ServiceError::session_expired());
  auto second = co_await attempt(*renewed);
  if (second && second->status == 401) {
    api_tokens_forget(client);
    co_return tl::unexpected(ServiceError::session_expired());
  }
  co_return second;
}

}  // namespace

// The attempts are named before they are awaited: g++ 12 mishandles
// temporaries with captures inside a co_await.
Task<ApiResult<HttpAnswer>> api_send_authorized(ApiClient client, std::string method, std::string path,
                                                std::optional<json::Value> body, std::optional<std::string> key,
                                                std::optional<Download> download) {
  // The captures refer to this coroutine's own parameters, which live until the awaited send ends.
  // Body and key are copied on each call, not moved, so the second attempt carries the same
  // content and the same Idempotency-Key.
  Attempt attempt = [&client, &method, &path, &body, &key, &download](std::string token) {
    return api_send(client, method, path, std::move(token), body, key, download);
  };
  co_return co_await send_with_refresh(client, std::move(attempt));
}

Task<ApiResult<HttpAnswer>> api_upload_send(ApiClient client, std::string method, std::string path,
                                            std::string_view bytes, std::string content_type,
                                            std::optional<std::string> file_name) {
  // The view is read again on a second attempt, so the bytes must stay valid through the refresh
  // as well.
  Attempt attempt = [&](std::string token) {
    return api_upload_raw(client, method, path, std::move(token), bytes, content_type, file_name);
  };
  co_return co_await send_with_refresh(client, std::move(attempt));
}

// The lock is held across the whole refresh, so concurrent callers queue. If two requests fail
// with token A, the first swaps it for B; the second then finds B instead of A and returns without
// another request. Passing no stale token forces a refresh. Success can also mean the token is
// gone, so callers must read it again.
Task<ApiResult<Empty>> api_refresh_session(ApiClient client, std::optional<std::string> stale) {
  auto held = co_await client.refresh_lock->lock();
  if (stale) {
    auto current = api_token_get(client);
    if (!current || *current != *stale) co_return Empty{};
  }
  auto outcome = co_await api_refresh_tokens(client);
  if (!outcome) co_return tl::unexpected(std::move(outcome.error()));
  co_return Empty{};
}

// Goes straight to send_once: through send_with_refresh, a 401 here would start another refresh.
// The inner block releases the token mutex before anything is awaited.
Task<ApiResult<records::AuthResponse>> api_refresh_tokens(ApiClient client) {
  std::optional<std::string> refresh;
  {
    std::lock_guard guard(client.tokens->lock);
    refresh = client.tokens->state.refresh_token;
  }
  if (!refresh) co_return tl::unexpected(ServiceError::session_expired());
  // The body starts as an empty string so that there is something to write into; dereferencing an
  // unset optional would be undefined.
  HttpRequest r{"POST", *client.base + "/api/auth/refresh", {{"Content-Type", "application/json"}}, std::string()};
  write_refresh_body(*refresh, *r.body);
  auto answer = co_await send_once(client, std::move(r));
  if (!answer) co_return tl::unexpected(std::move(answer.error()));
  // Only a 401 drops the tokens. A network error leaves them in place, so a later call can try the
  // refresh again.
  if (answer->status == 401) {
    api_tokens_forget(client);
    co_return tl::unexpected(ServiceError::session_expired());
  }
  auto auth = api_decode<records::AuthResponse>(*answer);
  if (!auth) co_return auth;
  // Stored before returning, because send_with_refresh reads the new token from the shared state,
  // not from this result.
  co_await api_tokens_set(client, *auth);
  co_return auth;
}

Task<ApiResult<HttpAnswer>> api_upload_raw(const ApiClient& client, std::string method, std::string path,
                                           std::string token, std::string_view bytes, std::string content_type,
                                           std::optional<std::string> file_name) {
  // Copies the bytes into the request, so each attempt holds a second full copy of the upload
  // while it runs.
  HttpRequest r{std::move(method), *client.base + path, {bearer(token), {"Content-Type", std::move(content_type)}},
                std::string(bytes)};
  if (file_name) r.headers.push_back({"X-Filename", percent_encode_filename(*file_name)});
  co_return co_await send_once(client, std::move(r));
}

Task<ApiResult<HttpAnswer>> api_get_conditional(const ApiClient& client, std::string path, std::string token,
                                                std::optional<std::string> etag, Download download) {
  HttpRequest r{"GET", *client.base + path, {bearer(token)}, std::nullopt};
  bound(r, download);
  if (etag) r.headers.push_back({"If-None-Match", std::move(*etag)});
  // Keeps an answer that passed its cap, so that fetch_temp_file can report the file as too large
  // instead of a network error.
  co_return co_await send_once(client, std::move(r), true);
}

std::string percent_encode_filename(std::string_view name) { return percent_encode(name, "-._"); }

// Empty and dot segments give no value, because they would change which path the URL names;
// callers must handle nullopt.
std::optional<std::string> path_segment(std::string_view text) {
  if (text.empty() || text == "." || text == "..") return std::nullopt;
  return percent_encode(text, "-._~@");
}

// Looks only at the part before the first "?" or "#", one segment at a time: "/api/a/../b" is
// refused, while dots inside a query do not count.
bool is_api_file_path(std::string_view path) {
  if (path.size() < 5 || path.substr(0, 5) != "/api/") return false;
  std::string_view route = path.substr(0, path.find_first_of("?#"));
  std::size_t at = 0;
  while (at <= route.size()) {
    std::size_t slash = route.find('/', at);
    std::string_view segment = route.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (segment == "." || segment == ".." || segment == "%2e" || segment == "%2E" || segment == "%2e%2e" ||
        segment == "%2E%2E" || segment == ".%2e" || segment == "%2e.") {
      return false;
    }
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return true;
}

// Failures come back as an outcome with a text for the user, not as an error. With a sink set,
// pieces may already have been delivered before a Failed outcome, so the receiver must discard
// them.
Task<TempFetchOutcome> fetch_temp_file(ApiClient client, std::string path, std::optional<std::string> etag,
                                       Download download) {
  using Kind = TempFetchOutcome::Kind;
  auto failed = [](std::string text, bool lost) {
    TempFetchOutcome o;
    o.kind = Kind::Failed;
    o.text = std::move(text);
    o.access_lost = lost;
    return o;
  };
  auto from_error = [&](const ServiceError& e) { return failed(api_error_text(e), e.is(ServiceError::Kind::SessionExpired)); };

  // Checked before any send because the path is joined to the base as plain text and the request
  // carries the token.
  if (!is_api_file_path(path)) co_return failed(i18n::tr("Endereço de arquivo inválido."), false);
  Attempt attempt = [&](std::string token) {
    return api_get_conditional(client, path, std::move(token), etag, download);
  };
  auto answer = co_await send_with_refresh(client, std::move(attempt));
  if (!answer) co_return from_error(answer.error());
  const HttpAnswer& a = *answer;
  if (a.status == 304) co_return TempFetchOutcome{Kind::NotModified, {}, {}, {}, false};
  if (a.status >= 200 && a.status <= 299) {
    // A file larger than it may be is refused as that, not as a lost connection.
    if (a.body_over_limit) co_return failed(i18n::tr("arquivo grande demais"), false);
    if (a.body_error) co_return from_error(api_network_error(*a.body_error, a.request));
    TempFetchOutcome o;
    o.kind = Kind::Fetched;
    // Empty when the download has a sink, since the body went there.
    o.bytes = a.body;
    if (auto tag = a.header("ETag")) {
      bool visible = true;
      // A tag with other bytes is dropped and the file still counts as fetched. The tag goes back
      // later as a header value, where a line break would make the client refuse the request.
      for (unsigned char c : *tag) visible = visible && ((c >= 0x20 && c <= 0x7E) || c == '\t');
      if (visible) o.etag = std::string(*tag);
    }
    co_return o;
  }
  if (a.status == 403 || a.status == 404 || a.status == 410) {
    co_return failed(i18n::tr("Você não tem mais acesso a este arquivo."), true);
  }
  // A text cut off midway is not shown; the status alone then makes the message.
  std::string text = a.body_error ? std::string() : body_text(a.body);
  co_return failed(api_status_error(a.status, text), false);
}

}  // namespace tegul::net
