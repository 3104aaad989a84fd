#pragma once
// The request shapes the task bodies share, for the tasks' own sources: a
// request whose answer travels in the message (alone or with the id it was
// asked for), and one whose answer is read, so a malformed one fails, and
// then dropped for `action_done`. Paths take ids as lower-case hyphenated
// text.

#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "models/unicode.hpp"
#include "net/api/request.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

inline std::string guild_path(const json::Uuid& server, std::string_view rest = {}) {
  return "/api/guilds/" + server.to_string() + std::string(rest);
}
inline std::string channel_path(const json::Uuid& channel, std::string_view rest = {}) {
  return "/api/channels/" + channel.to_string() + std::string(rest);
}
inline std::string id_part(const json::Uuid& id) { return "/" + id.to_string(); }

// The most a picture of the service (a profile photo, a server icon, a
// banner) may weigh when fetched: the largest picture anyone may pick for one.
inline constexpr std::uint64_t picture_max_bytes = 8'388'608;

// A text trimmed of Unicode white space at both ends.
inline std::string trimmed(std::string_view text) { return std::string(models::trim_white_space(text)); }

template <class T>
plat::rt::Task<AppMessage> answer_body(net::ApiClient client, AppMessageKind kind, std::string method,
                                       std::string path, std::optional<json::Value> body = std::nullopt) {
  co_return result_message(kind, co_await net::api_request<T>(std::move(client), std::move(method), std::move(path),
                                                              std::move(body)));
}

template <class T>
plat::rt::Task<AppMessage> id_answer_body(net::ApiClient client, AppMessageKind kind, json::Uuid id,
                                          std::string method, std::string path,
                                          std::optional<json::Value> body = std::nullopt) {
  auto got = co_await net::api_request<T>(std::move(client), std::move(method), std::move(path), std::move(body));
  co_return result_message(kind, IdResult<ApiResult<T>>{id, std::move(got)});
}

template <class T>
Done dropped(ApiResult<T> result) {
  if (result) return {};
  return tl::unexpected(std::move(result.error()));
}

template <class T = net::Empty>
plat::rt::Task<AppMessage> done_body(net::ApiClient client, std::string method, std::string path,
                                     std::optional<json::Value> body = std::nullopt) {
  co_return action_done(dropped(co_await net::api_request<T>(std::move(client), std::move(method), std::move(path),
                                                             std::move(body))));
}

}  // namespace tegul::tasks
