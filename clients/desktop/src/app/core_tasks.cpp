/*
 * Turns small side jobs into tasks for the update loop. Jobs whose outcome nobody waits for go
 * through run_discarded, with file and desktop work moved to the blocking pool. The profile style
 * save answers with a batch of messages, and the highlight timer with a delayed chat message. What
 * depends on the order of updates, such as the settings ticket and the prune generation, is taken
 * while the task is being made and not inside the job.
 */
#include "app/core_tasks.hpp"

#include <chrono>
#include <utility>

#include "app/desktop_services.hpp"
#include "app_message/results.hpp"
#include "app/runtime_task.hpp"
#include "config/server.hpp"
#include "net/api/http.hpp"
#include "net/api/request.hpp"
#include "net/log.hpp"
#include "net/payloads/bodies.hpp"
#include "net/records/user.hpp"
#include "runtime/blocking.hpp"
#include "screens/chat/message.hpp"
#include "settings/file.hpp"
#include "tasks/frame.hpp"
#include "tasks/look.hpp"
#include "themes/folders.hpp"

namespace tegul::app {

namespace {

constexpr std::size_t analytics_address_limit = 1024;
constexpr auto highlight_time = std::chrono::milliseconds(1'600);
constexpr const char* profile_style_path = "/api/users/@me/profile-style";

using Task = tk::Task<AppMessage>;

AppMessage style_loaded(std::optional<std::string> style) {
  chat::ProfileEditorMessage m;
  m.kind = chat::ProfileEditorMessage::Kind::style_loaded;
  m.value = std::move(style);
  return chat_message(chat::ChatMessage{chat::MessageTag::profile_editor, std::move(m)});
}

// Each request is named before it is awaited: g++ 12 mishandles temporaries
// inside a co_await expression.
plat::rt::Task<std::vector<AppMessage>> save_profile_style(net::ApiClient api, std::optional<std::string> style) {
  json::Value body = payloads::body_value(payloads::ProfileStyleRequest{std::move(style)});
  // This request gets a copy of the client because a refusal needs it again for the GET; only that
  // last use moves it.
  auto put = net::api_request<records::ProfileStyleChoice>(api, "PUT", profile_style_path, std::move(body));
  auto saved = co_await std::move(put);
  // The editor receives the style from the service's answer, not the one that was sent.
  if (saved) co_return std::vector<AppMessage>{style_loaded(std::move(saved->profile_style))};
  // The error goes first and the held style second. If the GET fails too, the error is the only
  // message and the editor keeps what it shows.
  std::vector<AppMessage> out{tasks::action_done(tasks::Done(tl::unexpected(std::move(saved.error()))))};
  auto get = net::api_request<records::ProfileStyleChoice>(std::move(api), "GET", profile_style_path);
  auto held = co_await std::move(get);
  if (held) out.push_back(style_loaded(std::move(held->profile_style)));
  co_return out;
}

plat::rt::Task<void> report_view(std::string address) {
  // Built at the first report and shared by all later ones.
  static const net::HttpClient client = net::http_client_build();
  auto exchange = client.exchange(net::HttpRequest{"GET", std::move(address), {}, std::nullopt});
  (void)co_await std::move(exchange);
}

}  // namespace

Task toast_task(notify::ToastRequest request) {
  // The function is copied out of the services here, so the job does not reach into them from the
  // pool and a later replacement of the services does not affect this toast.
  return run_discarded<AppMessage>(
      plat::rt::blocking([show = desktop_services().toast, request = std::move(request)] { show(request); }));
}

Task typing_task(const net::ApiClient& api, const json::Uuid& channel) {
  return run_discarded<AppMessage>(
      net::api_request_empty(api, "POST", "/api/channels/" + channel.to_string() + "/typing"));
}

Task settings_save_task(settings::Settings settings) {
  // Posted now, in the order of the updates, so that an exit or a restart
  // can write whatever is still waiting (drain_settings_saves).
  const std::uint64_t ticket = settings::settings_writer().post(std::move(settings));
  // The job carries only the ticket, since the settings are already with the writer.
  auto job = [ticket] {
    if (auto saved = settings::settings_writer().drain(ticket); !saved) {
      net::log::warn("tegul::app::actions", "não foi possível salvar as preferências", {{"error", saved.error().text}});
    }
  };
  return run_discarded<AppMessage>(plat::rt::blocking(std::move(job)));
}

Task profile_style_task(const net::ApiClient& api, std::optional<std::string> style) {
  // One batch keeps the order of the messages, so the error is applied before the held style is
  // put back.
  return from_runtime(save_profile_style(api, std::move(style)), [](std::vector<AppMessage> messages) {
    return with_payload(AppMessageKind::batch, std::move(messages));
  });
}

Task release_attachment_media_task(std::vector<json::Uuid> ids, media::TempStoreHandle store) {
  if (ids.empty() || !store) return {};
  return run_discarded<AppMessage>(
      plat::rt::blocking([ids = std::move(ids), store = std::move(store)] { media::temp_store_forget(*store, ids); }));
}

Task prune_look_files_task(const settings::LookSettings& look, std::optional<std::filesystem::path> config_folder) {
  themes::LookFilesGate& gate = tasks::look_files_gate();
  // Counted here, in the order of the look changes, because pool jobs may run in another order.
  // The job hands its number back so that the pruning can tell whether a later change has
  // overtaken it.
  const std::uint64_t generation = themes::request_prune(gate);
  // Only the hashes are copied, so the job holds no reference to the caller's look. An absent
  // theme or background stays empty, which means the look names no file of that kind.
  std::optional<std::string> theme, background;
  if (look.theme) theme = look.theme->hash;
  if (look.background) background = look.background->hash;
  auto job = [&gate, generation, folder = std::move(config_folder), theme = std::move(theme),
              background = std::move(background)] {
    (void)themes::prune_look_folders(gate, generation, folder, theme, background);
  };
  return run_discarded<AppMessage>(plat::rt::blocking(std::move(job)));
}

Task clear_highlight_task(std::uint64_t message) {
  // The id travels with the timer so that the receiver can tell which highlight has run out.
  return tk::time::delay(highlight_time).map([message](tk::Instant) {
    return chat_message(chat::ChatMessage{chat::MessageTag::highlight_shown, message});
  });
}

bool gif_analytics_allowed(std::string_view address) {
  // Tested before the address is parsed: 1024 bytes pass, 1025 do not.
  if (address.size() > analytics_address_limit) return false;
  auto host = config::https_host(address);
  // The whole host must match, so neither a subdomain nor a longer name that contains the host
  // passes.
  return host && *host == config::gif_analytics_host();
}

Task gif_analytics_task(std::string address) {
  // A refused address stops here, before the request is made or the shared client is built.
  if (!gif_analytics_allowed(address)) return {};
  return run_discarded<AppMessage>(report_view(std::move(address)));
}

}  // namespace tegul::app
