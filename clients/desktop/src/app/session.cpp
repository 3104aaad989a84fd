#include "app/session.hpp"

#include <atomic>
#include <utility>
#include <vector>

#include "app/actions.hpp"
#include "app/calls.hpp"
#include "app/forward.hpp"
#include "app/plugin_tasks.hpp"
#include "app/presence.hpp"
#include "app/runtime_task.hpp"
#include "app/video_player.hpp"
#include "config/invite.hpp"
#include "net/api/client.hpp"
#include "perf/counters.hpp"
#include "perf/log.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/update.hpp"
#include "settings/display.hpp"
#include "tasks/lists.hpp"
#include "themes/avatar_cache.hpp"
#include "themes/boot.hpp"
#include "themes/package_reader.hpp"
#include "themes/resources.hpp"

namespace tegul::app {

namespace {

// The first chat screen of the process measures how long start-up took to
// reach it; the flag is set whether or not the log is on.
void note_first_chat_screen(const App& app) {
  static std::atomic<bool> seen{false};
  if (seen.exchange(true)) return;
  if (auto started = perf::perf_started_at()) app.record("startup_to_chat_ready", perf::perf_ms_since(*started));
}

}  // namespace

tk::Task<AppMessage> enter_chat_screen(App& app, const records::AuthResponse& session) {
  end_call_locally(app);
  ++app.chat_generation;
  note_first_chat_screen(app);
  // Each session keeps its downloads in a folder of its own.
  if (app.temp_store) {
    media::temp_store_close(*app.temp_store);
    app.temp_store = media::temp_store_new(app.temp_store->root);
  }

  auto chat = std::make_shared<chat::ChatState>(chat::chat_new(
      session.user, app.settings, themes::failed_boot_theme_hash(), settings::motion_allowed()));
  // Why the saved theme failed at start is told once, to the first chat screen.
  chat::ChatAction look_action;
  if (auto failure = themes::take_boot_theme_error()) {
    chat::LookMessage notice;
    notice.kind = chat::LookMessage::Kind::show_notice;
    notice.text = themes::theme_package_error_text(*failure);
    look_action = chat::chat_update(
        *chat, chat::ChatMessage{chat::MessageTag::look, std::make_shared<chat::LookMessage>(std::move(notice))},
        app.now());
  }
  // What an expired session of the same user could not send goes out now,
  // and what it was writing waits for its conversation to be opened again.
  if (auto kept = std::exchange(app.kept_outbox, nullptr); kept && kept->user == session.user.id) {
    chat->kept_draft = std::move(kept->draft);
    chat::outbox_take_back(chat->outbox, std::move(*kept), session.user.id);
  }
  app.screen = screen::Chat{std::move(chat)};

  std::vector<tk::Task<AppMessage>> work;
  // The invitation file is read only now, so one that came before the
  // sign-in survives a run that ends on the login screen.
  std::optional<std::string> invite = std::move(app.pending_invite);
  app.pending_invite.reset();
  if (!invite) invite = config::take_pending_invite();
  if (invite) work.push_back(open_invite_code(app, std::move(*invite)));
  work.push_back(run_chat_actions(app, std::move(look_action)));
  work.push_back(main_window_size_task());
  work.push_back(chat_scoped(app, tasks::load_guilds_task(app.api)));
  if (app.plugins) {
    auto to_self = [](AppMessage m) { return m; };
    work.push_back(from_runtime(plugin_list_task(app.plugins), to_self));
    work.push_back(from_runtime(plugin_catalogue_task(app.plugins, app.api), to_self));
  }
  return tk::Task<AppMessage>::batch(std::move(work));
}

tk::Task<AppMessage> sign_out(App& app, std::optional<std::string> notice) {
  app.kept_outbox.reset();
  end_call_locally(app);
  tk::Task<AppMessage> forget = run_discarded<AppMessage>(net::api_tokens_clear(app.api));
  ++app.chat_generation;
  stop_video_player(app);
  if (app.temp_store) media::temp_store_close(*app.temp_store);
  themes::avatar_cache_clear();
  themes::art_cache_clear();
  perf::cache_stats()[perf::Cache::arte].bytes.store(0, std::memory_order_relaxed);
  app.screen = screen::Login{login::login_state_fresh(std::move(notice))};
  return forget;
}

tk::Task<AppMessage> sign_out_expired(App& app) {
  // The messages still waiting and the text being written are kept for the
  // next sign-in (an expiry seen on the login screen keeps those kept before).
  std::shared_ptr<chat::KeptOutbox> kept = std::move(app.kept_outbox);
  if (const chat::ChatState* chat = chat_screen(app); chat) {
    // The text in the composer, else one kept from before and not yet back.
    std::optional<std::pair<chat::Id, std::string>> draft = chat->kept_draft;
    if (chat->open_conversation && !chat->draft.empty()) draft = std::pair{*chat->open_conversation, chat->draft};
    if (!chat->outbox.entries.empty() || draft) {
      kept = std::make_shared<chat::KeptOutbox>(chat::outbox_keep(chat->outbox, chat->own_user.id));
      kept->draft = std::move(draft);
    }
  }
  auto work = sign_out(app, net::api_error_text(net::ServiceError::session_expired()));
  app.kept_outbox = std::move(kept);
  return work;
}

tk::Task<AppMessage> on_service_error(App& app, const net::ServiceError& error) {
  if (error.is(net::ServiceError::Kind::SessionExpired)) return sign_out_expired(app);
  if (chat::ChatState* chat = chat_screen(app)) chat->notice = net::api_error_text(error);
  return {};
}

}  // namespace tegul::app
