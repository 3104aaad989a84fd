#include "app/send.hpp"

#include <utility>

#include "app/forward.hpp"
#include "app/session.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/state.hpp"
#include "tasks/logout.hpp"

namespace tegul::app {

namespace {

// Each map keeps at most 64 unmatched entries: a partner that never comes (a
// lost echo, an echo of a message sent from another device) is forgotten
// when the map fills.
constexpr std::size_t echo_map_limit = 63;

std::optional<std::chrono::nanoseconds> match(EchoTimes& partners, EchoTimes& own, std::uint64_t message,
                                              tk::Instant at, bool partner_is_later) {
  if (auto found = partners.find(message); found != partners.end()) {
    const auto elapsed = partner_is_later ? found->second - at : at - found->second;
    partners.erase(found);
    return std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed), std::chrono::nanoseconds(0));
  }
  if (own.size() > echo_map_limit) own.clear();
  own[message] = at;
  return std::nullopt;
}

}  // namespace

double milliseconds(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::optional<std::chrono::nanoseconds> echo_match_send(App& app, std::uint64_t message, tk::Instant sent_at) {
  return match(app.echo_seen_at, app.echo_sent_at, message, sent_at, true);
}

std::optional<std::chrono::nanoseconds> echo_match_gateway(App& app, std::uint64_t message, tk::Instant now) {
  return match(app.echo_sent_at, app.echo_seen_at, message, now, false);
}

tk::Task<AppMessage> on_send_finished(App& app, tasks::SendFinished finished) {
  if (!finished.result && finished.result.error().is(net::ServiceError::Kind::SessionExpired)) {
    return sign_out_expired(app);
  }
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return {};
  if (finished.result) {
    if (auto took = echo_match_send(app, finished.result->id, finished.started)) {
      app.record("send_to_echo", milliseconds(*took));
    }
  }
  auto delay = chat::apply_send_finished(*chat, finished.sequence, std::move(finished.result));
  if (!delay) return {};
  // Local ids start again with every chat screen: a wait from an older one
  // must not wake an entry of the new one.
  return chat_scoped(app, tasks::send_retry_timer_task(*delay, finished.sequence));
}

}  // namespace tegul::app
