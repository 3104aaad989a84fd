#include "app/passes.hpp"

#include <utility>

#include "app/call_stage.hpp"
#include "app/core_tasks.hpp"
#include "app/desktop_services.hpp"
#include "app/popout.hpp"
#include "app/forward.hpp"
#include "app/overlay.hpp"
#include "app/presence.hpp"
#include "app/video_player.hpp"
#include "app/ringing.hpp"
#include "app/runtime_task.hpp"
#include "app/window_tasks.hpp"
#include "screens/chat/pickers/attachment_cache.hpp"
#include "screens/chat/people/avatars.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "tasks/art.hpp"
#include "tasks/banners.hpp"
#include "tasks/conversation.hpp"
#include "tasks/fetches.hpp"
#include "tasks/gifs.hpp"
#include "tasks/look.hpp"
#include "tasks/messages.hpp"
#include "tasks/server_profiles.hpp"
#include "tray/badge.hpp"
#include "tray/thread.hpp"
#include "ui/icons.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

// The chat screen's own requests after each update: the open server's
// member profiles, due seen counts, the files of dropped previews, the chat
// background's cover and saved pictures, the pictures the planners want now
// (GIFs, avatars, attachment previews, server icons, custom art), the due
// member list and the send queue's next message, one in flight at a time.
// They belong to this chat screen: answers for an older one are dropped, so
// they never refill a cache that a sign-out emptied.
Task chat_requests_pass(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return {};
  const tk::Instant now = app.now();
  const bool rich = settings::display_settings().rich_graphics.load(std::memory_order_relaxed);
  const std::optional<chat::Id> members = chat::members_fetch_due(*chat);
  std::optional<chat::OutboxSend> next = chat::outbox_next_to_send(chat->outbox);
  const auto icons = std::exchange(chat->art_targets, {});
  const std::vector<chat::AvatarFetch> avatars = chat::avatars_to_fetch(*chat, now);
  const std::vector<chat::MediaFetch> media = chat::plan_media_prefetch(*chat, rich);
  const std::vector<std::string> gifs = chat::gif_preview_fetch_tasks(*chat);
  const std::vector<chat::ProfileArtRequest> profile_art = chat::collect_animated_art(*chat);
  std::optional<chat::SeenCountsRequest> seen = chat::seen_counts_request_due(*chat, now);

  std::vector<Task> requests;
  // The open server's per-server names and pictures, every five minutes.
  if (chat->selected_server && chat::server_profiles_due(*chat, *chat->selected_server, now)) {
    requests.push_back(tasks::load_member_profiles_task(app.api, *chat->selected_server));
  }
  if (seen) requests.push_back(tasks::load_seen_counts_task(app.api, seen->channel, std::move(seen->ids)));
  if (!chat->attachment_media.forgotten.empty()) {
    requests.push_back(release_attachment_media_task(std::exchange(chat->attachment_media.forgotten, {}), app.temp_store));
  }
  // The chat background: a cover for the window's size, saved pictures read.
  if (auto cover = chat::background_render_due(*chat)) {
    requests.push_back(tasks::background_render_task(std::move(*cover)));
  }
  for (themes::SavedLook& saved : saved_background_loads_due(*chat)) {
    requests.push_back(tasks::saved_background_load_task(std::move(saved), rich));
  }
  for (const std::string& url : gifs) requests.push_back(tasks::gif_preview_task(url));
  for (const chat::ProfileArtRequest& art : profile_art) {
    const auto kind = art.slot == chat::ArtSlot::banner ? tasks::ProfileArtKind::banner : tasks::ProfileArtKind::photo;
    requests.push_back(tasks::load_profile_art_task(app.api, art.address, kind, art.animated));
  }
  for (const auto& [key, path] : avatars) requests.push_back(tasks::avatar_fetch_task(app.api, key, path));
  for (const chat::MediaFetch& m : media) {
    requests.push_back(tasks::attachment_preview_task(app.api, app.temp_store, m.content_type, m.id, m.size_bytes, m.url));
  }
  for (const auto& [target, path] : icons) requests.push_back(tasks::icon_fetch_task(app.api, target, path));
  if (members) requests.push_back(tasks::members_fetch_task(app.api, *members));
  for (const chat::ArtFetchJob& art : chat::art_images_to_fetch(*chat, now)) {
    requests.push_back(tasks::fetch_art_image_task(app.api, static_cast<tasks::ArtKind>(art.kind), art.id, art.url));
  }
  if (next) requests.push_back(tasks::outbox_send_task(app.api, std::move(*next), now));
  return chat_scoped(app, Task::batch(std::move(requests)));
}

// A stored byte above 6 counts as the first entry (the built-in icon, the
// source language).
std::uint8_t within_six(std::uint8_t value) { return value > 6 ? 0 : value; }

// The window icon follows the chosen icon collection (the built-in one
// outside the chat screen).
Task window_icon_pass(const App& app) {
  const chat::ChatState* chat = chat_screen(app);
  const std::uint8_t wanted = chat ? within_six(static_cast<std::uint8_t>(chat->prefs.icon_collection)) : 0;
  std::atomic<std::uint8_t>& applied = settings::display_settings().icon_collection;
  if (within_six(applied.load(std::memory_order_relaxed)) == wanted) return {};
  applied.store(wanted, std::memory_order_relaxed);
  std::optional<tk::window::Icon> icon = ui::window_icon_for_collection(wanted);
  if (!icon) return {};
  return on_main_window([icon = std::move(*icon)](tk::WindowId id) -> Task { return tk::window::set_icon(id, icon); });
}

// The chat screen's copy of the update status, the start-with-the-system
// switch and the tray's presence.
void desktop_status_pass(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return;
  chat::UpdateState wanted = chat::UpdateState::none;
  switch (app.update_status.state) {
    case update::UpdateState::ready: wanted = chat::UpdateState::ready; break;
    case update::UpdateState::installing: wanted = chat::UpdateState::installing; break;
    case update::UpdateState::outdated: wanted = chat::UpdateState::too_old; break;
    default: break;
  }
  // A banner the user put away stays away while the same update waits.
  if (!(chat->update_state == chat::UpdateState::hidden && wanted == chat::UpdateState::ready)) {
    chat->update_state = wanted;
  }
  const auto& v = app.update_status.version;
  chat->update_version = wanted == chat::UpdateState::none
                             ? std::string()
                             : std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  chat->autostart_enabled = app.autostart_enabled;
  chat->window_shown = app.window_shown && !app.main_minimized;
  chat->tray_present = app.tray_available;
}

// The taskbar's unread count follows the chat screen while the badge is on.
Task badge_pass(App& app, const std::optional<tray::TrayState>& tray_before) {
  const chat::ChatState* chat = chat_screen(app);
  const std::uint32_t count = chat && app.settings.tray.taskbar_badge ? chat::total_unread_count(*chat) : 0;
  const std::pair<std::uint32_t, bool> wanted{count, app.settings.tray.mute_notifications};
  const bool language_changed =
      tray_before && app.tray_state_sent && tray_before->language != app.tray_state_sent->language;
  if (app.badge_shown == wanted && !language_changed) return {};
  app.badge_shown = wanted;
  return run_discarded<AppMessage>(
      plat::rt::blocking([set = desktop_services().taskbar_badge, wanted] { set(wanted.first, wanted.second); }));
}

// The tray thread learns of a changed unread count, language, icon, mute
// switch or a ready update.
void tray_pass(App& app) {
  const chat::ChatState* chat = chat_screen(app);
  const settings::DisplaySettings& display = settings::display_settings();
  const tray::TrayState wanted{chat ? chat::total_unread_count(*chat) : 0,
                               within_six(display.language.load(std::memory_order_relaxed)),
                               within_six(display.icon_collection.load(std::memory_order_relaxed)),
                               app.settings.tray.mute_notifications,
                               app.update_status.state == update::UpdateState::ready};
  if (app.tray_state_sent == wanted) return;
  app.tray_state_sent = wanted;
  if (app.tray_available) tray::tray_notify(wanted);
}

// The login screen is never left hidden in the tray.
Task login_shown_pass(App& app) {
  if (app.window_shown || !std::holds_alternative<screen::Login>(app.screen)) return {};
  return show_main_window(app);
}

// Once loading is over, whoever waits for the first screen is told, once.
void loading_over_pass(App& app) {
  if (std::holds_alternative<screen::Loading>(app.screen)) return;
  if (app.on_first_screen) std::exchange(app.on_first_screen, nullptr)();
}

// In the light graphics mode the view is rebuilt only when what it shows changed.
void view_fingerprint_pass(App& app) {
  if (settings::display_settings().rich_graphics.load(std::memory_order_relaxed)) return;
  std::uint64_t fingerprint = 0;
  if (std::holds_alternative<screen::Login>(app.screen)) fingerprint = 1;
  if (const chat::ChatState* chat = chat_screen(app)) fingerprint = chat::view_fingerprint(*chat);
  if (const auto* offline = std::get_if<screen::Offline>(&app.screen)) {
    fingerprint = (offline->server_down ? 1u : 0u) | 2u;
  }
  if (fingerprint == app.view_fingerprint) return;
  app.view_fingerprint = fingerprint;
  app.view_generation = !app.view_generation;
}

}  // namespace

std::vector<themes::SavedLook> saved_background_loads_due(chat::ChatState& chat) {
  using Slot = chat::BackgroundSlot::Kind;
  std::vector<themes::SavedLook> loads;
  const settings::LookSettings& prefs = chat.prefs.look;
  if (chat.look.own_image.kind == Slot::due && prefs.background) {
    chat.look.own_image.kind = Slot::preparing;
    loads.emplace_back(*prefs.background);
  }
  if (chat.look.theme_image.kind == Slot::due && prefs.theme) {
    chat.look.theme_image.kind = Slot::preparing;
    loads.emplace_back(themes::SavedThemeHash{prefs.theme->hash});
  }
  return loads;
}

void after_update_passes(App& app, std::vector<tk::Task<AppMessage>>& tasks) {
  leaving_voice_settings_pass(app);
  tasks.push_back(chat_requests_pass(app));
  tasks.push_back(window_icon_pass(app));
  desktop_status_pass(app);
  const std::optional<tray::TrayState> tray_before = app.tray_state_sent;
  tray_pass(app);
  tasks.push_back(Task::batch({badge_pass(app, tray_before), login_shown_pass(app)}));
  video_player_pass(app);
  ringing_pass(app);
  view_fingerprint_pass(app);
  loading_over_pass(app);
  tasks.push_back(capture_pass(app));
  send_watched_streams(app);
  send_video_boxes(app);
  popout_pass(app, tasks);
  tasks.push_back(overlay_pass(app));
}

}  // namespace tegul::app
