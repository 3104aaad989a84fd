/*
 * Turns reports about windows, audio devices, idle time and screen capture into changes of App and
 * of the chat state it shows. Handlers get that state from chat_screen and test it for null before
 * writing to it. The two passes work from state instead: they compare what is wanted now with what
 * was last asked of the main window or told to the call, and send a request on a difference.
 * capture_pass and on_capture_hidden meet in call_window_flag and capture_hide_unsupported, while
 * the tick and the voice settings pass both end the device test through release_audio_test.
 */
#include "app/presence.hpp"

#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/forward.hpp"
#include "app/overlay.hpp"
#include "app/window_tasks.hpp"
#include "calls/commands.hpp"
#include "screens/chat/columns.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/quiet.hpp"
#include "screens/chat/state.hpp"
#include "tasks/lists.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;
using namespace std::chrono_literals;

// Idle this long or longer counts as away.
constexpr auto away_after = 300s;

bool voice_settings_shown(const chat::ChatState& chat) {
  return chat.settings_section == static_cast<std::uint8_t>(chat::SettingsSection::voice);
}

bool any_test_on(const std::optional<calls::AudioStatus>& status) {
  return status && (status->mic_test || status->tone_test);
}

}  // namespace

Task on_window_focus(App& app, WindowFocus focus) {
  if (is_overlay_window(app, focus.window)) return {};
  return forward_chat_message(app, chat::ChatMessage{chat::MessageTag::window_focus, focus.focused});
}

Task on_window_sized(App& app, WindowSized sized) {
  if (is_overlay_window(app, sized.window)) return {};
  if (app.popout_window && app.popout_window->window == sized.window) return {};
  app.main_minimized = sized.width < 1.0f || sized.height < 1.0f;
  // Returning here keeps the last height and side panel answer, instead of storing those of a
  // window without any area.
  if (app.main_minimized) return {};
  if (chat::ChatState* chat = chat_screen(app)) {
    if (chat->call_ui) chat->call_ui->view_height = sized.height;
    chat->side_panel_fits = chat::side_panel_room(sized.width);
  }
  return {};
}

Task main_window_size_task() {
  return on_main_window([](tk::WindowId id) {
    return tk::window::get_size(id).map(
        [id](tk::Size size) { return with_payload(AppMessageKind::window_sized, WindowSized{id, size.width, size.height}); });
  });
}

Task on_window_minimized(App& app, WindowMinimized minimized) {
  if (is_overlay_window(app, minimized.window)) return {};
  if (app.popout_window && app.popout_window->window == minimized.window) return {};
  app.main_minimized = minimized.minimized;
  return {};
}

Task on_audio_devices(App& app, AppMessage& message) {
  auto listed = message.take_payload<tasks::AudioDevicesListed>();
  chat::ChatState* chat = chat_screen(app);
  if (!listed || !chat) return {};
  chat->devices_listing = false;
  // Two layers are tested: `listed` is empty when the message carried no such payload, `*listed`
  // is false when the listing itself failed. The listing mark above is cleared in both outcomes.
  if (*listed) {
    chat->devices = std::move(**listed);
  } else {
    chat->device_error = std::move(listed->error());
  }
  return {};
}

void release_audio_test(App& app) { app.audio_test.reset(); }

Task on_audio_tick(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !voice_settings_shown(*chat) || !app.audio_test) {
    release_audio_test(app);
    return {};
  }
  calls::AudioStatus status = app.audio_test->take_status();
  if (status.notice) chat->device_error = *status.notice;
  // This must be worked out before audio_status is overwritten below, as it compares the last
  // copied status with the new one. With mic_test on before and both tests off now it is true;
  // when no test was marked running before it is false, so an engine whose test has not shown up
  // yet is kept.
  const bool finished = any_test_on(chat->audio_status) && !(status.mic_test || status.tone_test);
  chat->audio_status = std::move(status);
  if (finished) release_audio_test(app);
  return {};
}

Task on_self_spot(App& app, tray::SelfSpot spot) {
  if (chat::ChatState* chat = chat_screen(app)) chat->self_spot = spot;
  return {};
}

Task on_capture_hidden(App& app, CaptureHidden outcome) {
  if (outcome.result) return {};
  spdlog::warn("não deu para ocultar o Tegul da captura erro={} ocultar={}", outcome.result.error(), outcome.asked);
  chat::ChatState* chat = chat_screen(app);
  if (outcome.asked && chat) {
    chat->capture_hide_unsupported = true;
    // With hiding marked unsupported, capture_pass no longer wants the exclusion. Clearing the
    // flag makes the two agree, so no request to switch it off follows the failure.
    app.call_window_flag = false;
  }
  return {};
}

Task on_idle_check(App& app, std::optional<std::chrono::milliseconds> idle) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return Task().unchanged();
  using chat::OwnStatus;
  chat::ChatAction action;
  // Nothing to change (idle time unknown, away already, another status
  // chosen, or here as before): the screen stays while it tells the time right.
  if (!idle || (*idle >= away_after ? chat->own_status != OwnStatus::online : !chat->auto_away))
    return chat::keep_shown_clock(*chat) ? Task().unchanged() : Task();
  if (*idle >= away_after) {
    chat->auto_away = true;
    chat->own_status = OwnStatus::away;
    action = {chat::ActionTag::set_status, static_cast<std::uint8_t>(OwnStatus::away)};
  } else {
    // The mark goes even when the status is no longer away. With auto_away set, an own status of
    // do_not_disturb and an idle time of 2 s, the status stays and the action keeps its default
    // value.
    chat->auto_away = false;
    if (chat->own_status == OwnStatus::away) {
      chat->own_status = OwnStatus::online;
      action = {chat::ActionTag::set_status, static_cast<std::uint8_t>(OwnStatus::online)};
    }
  }
  return run_chat_actions(app, std::move(action));
}

std::optional<std::uint64_t> reported_call_key(const App& app) {
  const chat::ChatState* chat = chat_screen(app);
  // Every state the call task sends is a connected one.
  if (!chat || !chat->call_ui || !app.call || !chat->call_ui->snapshot.connected) return std::nullopt;
  return app.call->generation;
}

Task capture_pass(App& app) {
  chat::ChatState* chat = chat_screen(app);
  const std::optional<std::uint64_t> key = reported_call_key(app);
  std::vector<Task> tasks;
  bool wanted = false;
  if (key) {
    // A key exists only when reported_call_key found a chat state, so `chat` is not null here.
    wanted = chat->prefs.audio.hide_in_screen_share && !chat->capture_hide_unsupported;
    // The key is the call's generation: going from none to 4, or from 4 to 5, asks for the
    // window's spot once, and later updates with the same key do not.
    if (app.call_window_call != key) {
      app.call_window_call = key;
      tasks.push_back(self_spot_task());
    }
  } else if (app.call_window_call) {
    app.call_window_call.reset();
    if (chat) {
      chat->self_spot = {};
      chat->capture_hide_unsupported = false;
    }
  }
  if (wanted != app.call_window_flag) {
    // Stored before the outcome is known, so that the updates in between do not ask again. Without
    // a key `wanted` stays false, which switches an active exclusion off when the call ends.
    app.call_window_flag = wanted;
    tasks.push_back(
        on_main_window([wanted](tk::WindowId id) { return capture_exclusion_reported_task(id, wanted); }));
  }
  return Task::batch(std::move(tasks));
}

void leaving_voice_settings_pass(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (chat && (voice_settings_shown(*chat) || (chat->call_ui && chat->call_ui->device_menu_open))) {
    // Set again at every update with a device view open, which arms the single report sent after
    // it closes.
    if (app.call) app.call_hears_device_view = true;
    return;
  }
  release_audio_test(app);
  // Told once, not on every update, so that the call's command channel stays
  // free for the user's commands; a refused send is tried at the next update.
  if (app.call && app.call_hears_device_view &&
      !calls::call_command_send(*app.call, calls::command::ReportAudioStatus{false})) {
    app.call_hears_device_view = false;
  }
  if (!chat || !any_test_on(chat->audio_status)) return;
  // Both marks are cleared along with the stop command, so the next update returns at the check
  // above and does not send it again.
  chat->audio_status->mic_test = false;
  chat->audio_status->tone_test = false;
  if (app.call) (void)calls::call_command_send(*app.call, calls::command::RunAudioTest{calls::AudioTest{}});
}

}  // namespace tegul::app
