#include "app/call_stage.hpp"

#include <algorithm>
#include <utility>

#include "screens/chat/layers.hpp"
#include "screens/chat/state.hpp"
#include "tasks/calls.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

bool participant_missing(const std::vector<calls::CallParticipant>& people, const std::string& identity) {
  return std::none_of(people.begin(), people.end(),
                      [&](const calls::CallParticipant& p) { return p.identity == identity; });
}

Task apply_snapshot(App& app, chat::CallUi& ui, calls::CallSnapshot snapshot) {
  // The service hears of the deafened state when it changes, and once connected.
  const bool report = snapshot.deafened != ui.snapshot.deafened || (snapshot.connected && !ui.snapshot.connected);
  // The connected clock keeps running while the call reconnects.
  if (snapshot.connected && !ui.connected_since) {
    ui.connected_since = app.now();
    ui.timer_offset = {};
  } else if (!snapshot.connected && ui.connected_since && !snapshot.reconnecting) {
    ui.connected_since.reset();
    ui.timer_offset = {};
  }
  ui.live = snapshot.connected || snapshot.reconnecting;
  ui.snapshot = std::move(snapshot);
  calls::reconcile_stage(ui.stage, calls::call_streams(ui.snapshot), calls::own_identity(ui.snapshot));
  if (ui.menu_participant && participant_missing(ui.snapshot.participants, *ui.menu_participant))
    ui.menu_participant.reset();
  if (!report) return {};
  return tasks::call_state_report_task(app.api, ui.channel, ui.snapshot.deafened);
}

}  // namespace

Task apply_call_event(App& app, calls::CallEvent event) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui) return {};
  chat::CallUi& ui = *chat->call_ui;
  if (auto* state = std::get_if<calls::event::State>(&event)) return apply_snapshot(app, ui, std::move(state->snapshot));
  if (auto* notice = std::get_if<calls::event::Notice>(&event)) {
    chat->notice = std::move(notice->text);
    return {};
  }
  if (auto* sources = std::get_if<calls::event::Sources>(&event)) {
    if (auto* why = std::get_if<std::string>(&sources->listing)) {
      chat->notice = std::move(*why);
      return {};
    }
    const bool opening = !ui.camera_choices;
    ui.camera_choices = std::move(std::get<std::vector<calls::SourceEntry>>(sources->listing));
    if (opening) chat::start_open_animation(chat->layer_animations, chat::LayerKind::call_picker);
    return {};
  }
  if (auto* audio = std::get_if<calls::event::AudioReport>(&event)) {
    if (audio->status.notice) chat->device_error = audio->status.notice;
    chat->audio_status = std::move(audio->status);
    return {};
  }
  return {};
}

void apply_stage_command(chat::CallUi& ui, calls::StageCommand command) {
  using Kind = calls::StageCommand::Kind;
  if (command.kind == Kind::focus_only || command.kind == Kind::add) ui.stage_open = true;
  calls::stage_focus_toggle(ui.stage, std::move(command), calls::call_streams(ui.snapshot),
                            calls::own_identity(ui.snapshot));
  ui.menu_participant.reset();
}

void send_watched_streams(App& app) {
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !app.call || !chat->call_ui) return;
  const chat::CallUi& ui = *chat->call_ui;
  const bool home_elsewhere = chat->home_selected && chat->sidebar_tab != 0;
  WatchedStreams wanted;
  wanted.call = app.call->generation;
  wanted.watching = chat->open_conversation == ui.channel && !home_elsewhere && !chat->settings_section &&
                    app.window_shown && !app.main_minimized;
  if (wanted.watching) wanted.keys = calls::watched_stream_keys(ui.snapshot, ui.stage);
  if (app.popout_window &&
      std::find(wanted.keys.begin(), wanted.keys.end(), app.popout_window->stream) == wanted.keys.end())
    wanted.keys.push_back(app.popout_window->stream);
  if (app.watched_streams_sent == wanted) return;
  calls::SubscriptionFocus focus;
  for (const calls::StreamKey& key : wanted.keys) focus.focused.emplace_back(key.identity, key.kind == calls::screen_stream);
  focus.show_others = wanted.watching;
  if (calls::call_command_send(*app.call, calls::command::SetFocus{std::move(focus)})) return;
  app.watched_streams_sent = std::move(wanted);
}

}  // namespace tegul::app
