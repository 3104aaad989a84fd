#pragma once
// Authorised sending: the one-attempt senders, the authorised send with its
// single shared token refresh, and the conditional download of a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "net/api/client.hpp"
#include "net/api/decode.hpp"
#include "net/records/account.hpp"
#include "net/api/service_error.hpp"

namespace tegul::net {

// The bounds of a download: at most `max_bytes` of body, all of it within
// `download_time_limit(max_bytes)`, and the body handed to `sink` when one
// is set. A request without them takes the client's own.
struct Download {
  std::uint64_t max_bytes = default_body_limit;
  BodySink sink;
};

// A minute, and a second more for every 64 KiB the download may bring: data
// that keeps moving, but too slowly to ever finish, still ends.
plat::rt::Duration download_time_limit(std::uint64_t max_bytes);

// One exchange with the bearer token; no retry. A successful answer whose
// body passes its cap is a Network error.
plat::rt::Task<ApiResult<HttpAnswer>> api_send(const ApiClient& client, std::string method, std::string path,
                                               std::string token, std::optional<json::Value> body,
                                               std::optional<std::string> key,
                                               std::optional<Download> download = std::nullopt);

// At most two exchanges and one refresh; every answer but a final 401 is
// handed back undecoded.
plat::rt::Task<ApiResult<HttpAnswer>> api_send_authorized(ApiClient client, std::string method, std::string path,
                                                          std::optional<json::Value> body = std::nullopt,
                                                          std::optional<std::string> key = std::nullopt,
                                                          std::optional<Download> download = std::nullopt);

// One refresh at a time; skipped when the stale token is no longer current.
plat::rt::Task<ApiResult<Empty>> api_refresh_session(ApiClient client, std::optional<std::string> stale);

// Exchanges the refresh token for a new pair (no refresh lock taken).
plat::rt::Task<ApiResult<records::AuthResponse>> api_refresh_tokens(ApiClient client);

// Raw bytes with their content type and, for files, their name.
plat::rt::Task<ApiResult<HttpAnswer>> api_upload_raw(const ApiClient& client, std::string method, std::string path,
                                                     std::string token, std::string_view bytes,
                                                     std::string content_type, std::optional<std::string> file_name);

// GET with If-None-Match when an entity tag is given. A successful answer
// whose body passes the download's cap comes back marked `body_over_limit`.
plat::rt::Task<ApiResult<HttpAnswer>> api_get_conditional(const ApiClient& client, std::string path,
                                                          std::string token, std::optional<std::string> etag,
                                                          Download download);

// Bytes other than A-Z, a-z, 0-9, "-", "." and "_" as "%XX".
std::string percent_encode_filename(std::string_view name);

// One path segment: percent-encoded so that it stays one segment; "." and
// ".." (and the empty text) are refused.
std::optional<std::string> path_segment(std::string_view text);

// A file path of the service: begins with "/api/" and has no dot-segment.
bool is_api_file_path(std::string_view path);

struct TempFetchOutcome {
  enum class Kind : std::uint8_t { Fetched, NotModified, Failed };
  Kind kind = Kind::Failed;
  std::string bytes;                // Fetched, when the download has no sink
  std::optional<std::string> etag;  // Fetched
  std::string text;                 // Failed: the user text
  bool access_lost = false;         // Failed
};

// With a sink, the fetched file's body goes there as it comes (only a
// successful answer reaches it, so it sees one body at most); what it holds
// after a Failed outcome is to be thrown away.
plat::rt::Task<TempFetchOutcome> fetch_temp_file(ApiClient client, std::string path, std::optional<std::string> etag,
                                                 Download download = {});

}  // namespace tegul::net
