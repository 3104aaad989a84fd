/*
 * Starts, answers and leaves calls through the API client, as coroutine tasks. join_call asks for
 * a room and hands it out only after call_join_matches has tied the answer to the API host, the
 * channel and the call that were requested. leave_call picks its endpoint by whether the call id
 * is known, and leave_call_bounded races it against a deadline.
 */
#include "net/api/calls.hpp"

#include <QUrl>

#include "i18n/tr.hpp"
#include "net/api/send.hpp"
#include "runtime/select.hpp"
#include "runtime/spawn.hpp"

namespace tegul::net {

namespace {

using plat::rt::Task;

int default_port(const QUrl& u) {
  const QString s = u.scheme();
  return s == QLatin1String("https") || s == QLatin1String("wss") ? 443 : 80;
}

// The id as the room name spells it: hyphenated or 32 digits, lower case.
bool names_id(std::string_view text, const json::Uuid& id) {
  std::string hyphenated = id.to_string();
  std::string simple;
  for (char c : hyphenated) {
    if (c != '-') simple += c;
  }
  return text == hyphenated || text == simple;
}

bool room_matches(std::string_view room, const json::Uuid& channel, const std::optional<json::Uuid>& call) {
  constexpr std::string_view prefix = "tegul-";
  // substr clamps on a shorter room name, so that simply fails the comparison.
  if (room.substr(0, prefix.size()) != prefix) return false;
  room.remove_prefix(prefix.size());
  // Without a call the remainder must be the channel id alone; an extra call id makes it fail.
  if (!call) return names_id(room, channel);
  // The hyphenated id contains '-' itself, so the split cannot be made at the first hyphen. Both
  // id lengths are tried, and the separator is expected right after.
  for (std::size_t length : {std::size_t{36}, std::size_t{32}}) {
    if (room.size() > length && room[length] == '-' && names_id(room.substr(0, length), channel) &&
        names_id(room.substr(length + 1), *call)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The scheme must correspond to the base, so https asks for wss and anything else for ws. A single
// mismatch refuses the room.
bool call_join_matches(const records::CallJoin& join, std::string_view base, const json::Uuid& channel,
                       const std::optional<json::Uuid>& call) {
  QUrl room_url(QString::fromStdString(join.url), QUrl::StrictMode);
  QUrl rest(QString::fromUtf8(base.data(), static_cast<qsizetype>(base.size())), QUrl::StrictMode);
  if (!room_url.isValid() || !rest.isValid()) return false;
  if (room_url.host() != rest.host()) return false;
  if (room_url.port(default_port(room_url)) != rest.port(default_port(rest))) return false;
  QString wanted = rest.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws");
  if (room_url.scheme() != wanted) return false;
  if (!room_url.userName().isEmpty() || !room_url.password().isEmpty() || room_url.hasQuery() ||
      room_url.hasFragment()) {
    return false;
  }
  if (join.channel_id != channel) return false;
  // Presence is compared first, so both ids exist by the time they are dereferenced. A call id
  // that was not asked for is refused as well.
  if (join.call_id.has_value() != call.has_value() || (call && *join.call_id != *call)) return false;
  return room_matches(join.room, channel, call);
}

std::string_view call_action_name(CallAction action) {
  switch (action) {
    case CallAction::accept: return "accept";
    case CallAction::decline: return "decline";
    case CallAction::leave: return "leave";
  }
  // Only a value outside the enumerators gets here, and it is treated as leaving.
  return "leave";
}

Task<ApiResult<records::CallSession>> call_action(ApiClient client, json::Uuid call, CallAction action) {
  // The action name is the last path segment, as in /api/calls/<id>/accept.
  std::string path = "/api/calls/" + call.to_string() + "/" + std::string(call_action_name(action));
  return api_request<records::CallSession>(std::move(client), "POST", std::move(path), json::Value(json::Object{}));
}

Task<ApiResult<records::CallJoin>> join_call(ApiClient client, json::Uuid channel, bool video, bool ring,
                                             std::optional<json::Uuid> call) {
  json::Object body;
  body.insert("video", video);
  body.insert("ring", ring);
  body.insert("call_id", call ? json::Value(call->to_string()) : json::Value());
  // Copied before the client is moved into the request, because the check after the await still
  // needs it.
  std::string base = *client.base;
  auto join = co_await api_request<records::CallJoin>(std::move(client), "POST",
                                                      "/api/channels/" + channel.to_string() + "/call",
                                                      json::Value(std::move(body)));
  if (!join) co_return join;
  if (!call_join_matches(*join, base, channel, call)) {
    co_return tl::unexpected(ServiceError::server(i18n::tr("O servidor devolveu uma sala de chamada inválida.")));
  }
  co_return join;
}

Task<ApiResult<Empty>> leave_call(ApiClient client, json::Uuid channel, std::optional<json::Uuid> call) {
  if (call) {
    auto left = co_await call_action(std::move(client), *call, CallAction::leave);
    // The leave action answers with a session; only its error is passed on, and success becomes
    // Empty.
    if (!left) co_return tl::unexpected(std::move(left.error()));
    co_return Empty{};
  }
  co_return co_await api_request_empty(std::move(client), "DELETE", "/api/channels/" + channel.to_string() + "/call");
}

// An empty result means that no answer came, through timeout or a lost sender; a failed request
// still arrives as an ApiResult.
Task<std::optional<ApiResult<Empty>>> leave_call_bounded(ApiClient client, json::Uuid channel,
                                                        std::optional<json::Uuid> call, plat::rt::Clock* clock) {
  plat::rt::Clock& c = clock ? *clock : plat::rt::system_clock();
  // The deadline is one fixed instant three seconds ahead.
  const plat::rt::Instant deadline = plat::rt::saturating_add(c.now(), std::chrono::seconds(3));
  auto [tx, rx] = plat::rt::oneshot<ApiResult<Empty>>();
  // Captures nothing: the parameters are held in the coroutine's own frame, so the spawned task
  // does not refer to locals here.
  auto run = [](ApiClient cl, json::Uuid ch, std::optional<json::Uuid> ca,
                plat::rt::OneshotSender<ApiResult<Empty>> done) -> Task<void> {
    done.send(co_await leave_call(std::move(cl), ch, ca));
  };
  // Dropping this task, or running out of time, drops the request with it.
  plat::rt::AbortOnDrop leave(plat::rt::spawn(run(std::move(client), channel, call, std::move(tx))).abort_handle());
  auto waiting = plat::rt::select(rx.source(), plat::rt::Sleep(c, deadline));
  auto first = co_await std::move(waiting);
  // Index 0 is the receiver, in the order given to select; index 1 is the sleep.
  if (first.index() == 0) {
    auto& got = std::get<0>(first);
    // got is empty when the sender went away without sending an answer.
    if (got) co_return std::move(*got);
    co_return std::nullopt;
  }
  // Time is up; an answer that is already there still counts.
  if (auto late = rx.try_recv()) co_return std::move(*late);
  co_return std::nullopt;
}

}  // namespace tegul::net
