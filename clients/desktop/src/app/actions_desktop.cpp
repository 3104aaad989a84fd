/*
 * Carries out the actions that concern the desktop and the look of the program: autostart,
 * notifications, full screen, devices, themes, GIF pages and voice rules. desktop_action unpacks
 * the payload and either changes state at once or returns a task. Display values go into the
 * shared atomics of display_settings(), written both by apply_display_settings for the saved
 * settings and by look_task for themes and looks. Slow work such as file dialogs and requests
 * stays in tasks, and its generation number travels along where a later request may replace an
 * earlier one.
 */
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/action_families.hpp"
#include "app/audio_settings.hpp"
#include "app/core_tasks.hpp"
#include "app/desktop_services.hpp"
#include "app/updates.hpp"
#include "app/window_tasks.hpp"
#include "config/folders.hpp"
#include "net/records/call.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/message.hpp"
#include "settings/applied_theme.hpp"
#include "settings/display.hpp"
#include "settings/settings.hpp"
#include "tasks/frame.hpp"
#include "tasks/gifs.hpp"
#include "tasks/lists.hpp"
#include "tasks/look.hpp"
#include "tasks/store.hpp"
#include "tasks/voice.hpp"
#include "tk/widgets.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;

// The time between a look change and the save_due message that look_task sends for it.
constexpr auto look_save_pause = std::chrono::milliseconds(200);

// Start with the session: the change is made at once, and what the system
// holds afterwards is what the settings show, even when the change failed.
ActionTask set_autostart(App& app, const chat::Autostart& choice) {
  const DesktopServices& desktop = desktop_services();
  if (auto written = desktop.autostart_write(choice.enabled, choice.start_hidden); !written) {
    spdlog::warn("não foi possível mudar 'Abrir ao iniciar o Windows' error={}", written.error().message());
  }
  // The system is asked again instead of copying the choice, so a failed write leaves the setting
  // showing the real state.
  app.autostart_enabled = desktop.autostart_is_set();
  return {};
}

ActionTask look_task(App& app, chat::LookTask& t) {
  using Kind = chat::LookTask::Kind;
  switch (t.kind) {
    case Kind::pick_theme: return tasks::theme_file_pick_task(t.generation, desktop_services().dialogs);
    case Kind::pick_background: return tasks::background_file_pick_task(t.generation, desktop_services().dialogs);
    case Kind::apply_theme:
      // The boot error belongs to the chat screen, which may not be open. The palettes are stored
      // either way.
      if (chat::ChatState* chat = chat_screen(app)) chat->theme_boot_error.reset();
      settings::display_settings().applied_theme.store(t.palettes, std::memory_order_relaxed);
      return {};
    case Kind::apply_look: {
      if (!t.look) return {};
      const settings::LookSettings& look = t.look->look;
      settings::DisplaySettings& display = settings::display_settings();
      // Only the presence of a background is published here, not the picture. These are separate
      // relaxed atomics, so a reader on another thread may briefly see one new value beside an old
      // one; none of them may rely on another.
      display.background_shown.store(look.background.has_value(), std::memory_order_relaxed);
      display.glass_pct.store(look.glass_pct, std::memory_order_relaxed);
      display.chat_overlay.store(look.chat_overlay, std::memory_order_relaxed);
      return prune_look_files_task(look, config::config_dir());
    }
    case Kind::save_later: {
      const std::uint64_t generation = t.generation;
      // Nothing is saved here: after the pause a message returns with the generation it was
      // started for. If changes 4 and 5 follow quickly, both messages arrive, and the number lets
      // the receiver tell the outdated one.
      return tk::time::delay(look_save_pause).map([generation](tk::Instant) {
        chat::LookMessage m;
        m.kind = chat::LookMessage::Kind::save_due;
        m.generation = generation;
        return tasks::chat_message({chat::MessageTag::look, std::make_shared<chat::LookMessage>(std::move(m))});
      });
    }
    case Kind::scroll_to_top: return tk::widget::snap_to("settings-scroll", 0.0f, 0.0f);
  }
  return {};
}

ActionTask store_task(const net::ApiClient& api, chat::StoreRequest& r) {
  using Kind = chat::StoreRequest::Kind;
  // All three requests name the package by its hash and theme id. Only the download also carries a
  // generation.
  switch (r.kind) {
    case Kind::fetch_card_image:
      return tasks::store_image_task(api, std::move(r.package_sha256), std::move(r.preview_url), r.theme_id);
    case Kind::fetch_live_preview: return tasks::theme_live_preview_task(api, std::move(r.package_sha256), r.theme_id);
    case Kind::download_package:
      return tasks::theme_package_task(api, std::move(r.package_sha256), r.generation, r.theme_id);
  }
  return {};
}

// The voice room's rules: loaded with the server's roles and members, or saved.
ActionTask voice_rules_task(const net::ApiClient& api, chat::VoicePolicyRequest& r) {
  if (r.save) {
    return tasks::save_voice_policy_task(api, r.server, r.channel, records::VoicePolicy{r.base, std::move(r.rules)});
  }
  // The rules belong to one channel, while the roles and members are loaded for the whole server.
  // Saving needs neither and sends a single request.
  return ActionTask::batch({tasks::load_voice_policy_task(api, r.server, r.channel),
                            tasks::load_policy_roles_task(api, r.server),
                            tasks::load_policy_members_task(api, r.server)});
}

}  // namespace

// Publishes the saved settings to the shared display values. It does not store the settings or
// write them to disk; save_settings does that after calling it.
void apply_display_settings(const settings::Settings& s) {
  settings::DisplaySettings& display = settings::display_settings();
  display.reduce_motion.store(s.reduce_motion, std::memory_order_relaxed);
  display.spacing.store(static_cast<std::uint8_t>(s.spacing), std::memory_order_relaxed);
  display.underline_links.store(s.underline_links, std::memory_order_relaxed);
  bool light = s.theme == settings::ThemeMode::light;
  // The system's preference is read at this moment only, so a later change of it takes effect when
  // this function runs again.
  if (s.theme == settings::ThemeMode::system) light = desktop_services().system_light();
  // Contrast and lightness are independent flags in one value: a light theme with high contrast
  // sets both, and a dark theme without it gives 0. Storing them together means a reader never
  // sees half of a change.
  const std::uint8_t appearance =
      (s.high_contrast ? settings::appearance_high_contrast : 0) | (light ? settings::appearance_light : 0);
  display.appearance.store(appearance, std::memory_order_relaxed);
}

ActionTask desktop_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::set_autostart:
      return with_action_payload<chat::Autostart>(action, [&](const chat::Autostart& a) { return set_autostart(app, a); });
    case ActionTag::install_update: return apply_update_message(app, update::event::ApplyNow{});
    case ActionTag::show_notification:
      return with_action_payload<chat::Notification>(action, [](chat::Notification& n) {
        // The payload's number is capped before the cast, so a value of 7 becomes 2 and the result
        // stays within 0 to 2.
        const auto sound = static_cast<settings::NotifySound>(std::min<std::uint8_t>(n.sound, 2));
        return toast_task({std::move(n.title), std::move(n.body), sound, std::nullopt});
      });
    case ActionTag::set_full_screen:
      return with_action_payload<bool>(action, [&](bool on) { return fullscreen_window_task(app, on); });
    // The voice settings opened: the devices now; the microphone and
    // output tests (their edit kinds) start or stop in the audio engine.
    case ActionTag::list_devices: {
      const auto* kind = action_payload<std::uint8_t>(action);
      if (kind && (*kind == 13 || *kind == 14)) return apply_audio_settings_change(app, {*kind, std::nullopt});
      // A missing payload, or a kind other than the two tests, ends up here and lists the devices.
      return tasks::list_devices_task();
    }
    case ActionTag::run_look_task:
      return with_action_payload<chat::LookTask>(action, [&](chat::LookTask& t) { return look_task(app, t); });
    case ActionTag::load_theme_catalogue: return tasks::theme_catalogue_task(api);
    case ActionTag::theme_store:
      return with_action_payload<chat::StoreRequest>(action, [&](chat::StoreRequest& r) { return store_task(api, r); });
    case ActionTag::gif_page:
      return with_action_payload<chat::GifPageRequest>(action, [](chat::GifPageRequest& g) {
        // The offset selects the page, and the generation goes with the request to mark which
        // search it belongs to.
        return tasks::gif_search_task(std::move(g.url), g.offset, g.generation);
      });
    case ActionTag::save_voice_rules:
      return with_action_payload<chat::VoicePolicyRequest>(
          action, [&](chat::VoicePolicyRequest& r) { return voice_rules_task(api, r); });
    default: return {};
  }
}

}  // namespace tegul::app
