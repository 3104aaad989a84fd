/*
 * Carries a running call's events into the shown call, and tells the call which streams and
 * picture sizes the windows want. A state event replaces the snapshot and may start frame uploads;
 * each upload answers with a FrameAllocated event, which can start the next upload for its track.
 * In the other direction, the two send functions work out what is wanted, compare it with what was
 * last sent, and remember it only when the call accepted it, so a refused one is tried again on
 * the next run.
 */
#include "app/call_stage.hpp"

#include <algorithm>
#include <utility>

#include "screens/chat/dialogs/layers.hpp"
#include "settings/display.hpp"
#include "tk/task.hpp"
#include "screens/chat/state.hpp"
#include "tasks/calls.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

bool participant_missing(const std::vector<calls::CallParticipant>& people, const std::string& identity) {
  return std::none_of(people.begin(), people.end(),
                      [&](const calls::CallParticipant& p) { return p.identity == identity; });
}

// Uploads one frame of a track; the answer comes back as an event of this call.
Task upload_frame(std::uint64_t generation, std::string key, tk::Image image) {
  // The image is captured as well as uploaded, so that the answer can be matched by image id with
  // the one shown by then.
  return Task(tk::allocate_image(image).map(
      [generation, key = std::move(key), image](std::variant<tk::Allocation, tk::AllocationError> result) {
        // A failed upload leaves this empty and the event is still sent, so the track's upload
        // state hears of failures too.
        std::optional<tk::Allocation> allocation;
        if (auto* done = std::get_if<tk::Allocation>(&result)) allocation = std::move(*done);
        return call_runtime(generation, calls::event::FrameAllocated{image, std::move(allocation), key});
      }));
}

// The order matters: the deafened report and the clock compare the old snapshot with the new one,
// so they come before the move into ui.snapshot, while the feeds, the stage and the menu check
// read the stored one after it.
Task apply_snapshot(App& app, chat::CallUi& ui, calls::CallSnapshot snapshot) {
  // The service hears of the deafened state when it changes, and once connected.
  const bool report = snapshot.deafened != ui.snapshot.deafened || (snapshot.connected && !ui.snapshot.connected);
  // The connected clock keeps running while the call reconnects.
  if (snapshot.connected && !ui.connected_since) {
    ui.connected_since = app.now();
    ui.timer_offset = {};
  } else if (!snapshot.connected && ui.connected_since && !snapshot.reconnecting) {
    // Only a call that is neither connected nor reconnecting stops the clock. A drop with
    // reconnecting set keeps connected_since, so the next connected snapshot does not start again
    // from zero.
    ui.connected_since.reset();
    ui.timer_offset = {};
  }
  std::vector<Task> tasks;
  // With rich graphics off nothing is uploaded here; send_video_boxes then tells the call the tile
  // sizes instead.
  if (settings::display_settings().rich_graphics.load(std::memory_order_relaxed)) {
    for (auto& [key, image] : calls::sync_frame_uploads(ui.frames, snapshot.frames))
      tasks.push_back(upload_frame(app.call_generation, std::move(key), std::move(image)));
  }
  ui.live = snapshot.connected || snapshot.reconnecting;
  ui.snapshot = std::move(snapshot);
  calls::feed_frames(ui.frames, ui.snapshot.frames);
  // The boxes of tracks that went are forgotten.
  std::erase_if(ui.video_boxes, [&](const auto& box) { return !ui.frames.feeds.contains(box.first); });
  calls::reconcile_stage(ui.stage, calls::call_streams(ui.snapshot), calls::own_identity(ui.snapshot));
  // A menu left open for someone who has gone would refer to nobody.
  if (ui.menu_participant && participant_missing(ui.snapshot.participants, *ui.menu_participant))
    ui.menu_participant.reset();
  if (report) tasks.push_back(tasks::call_state_report_task(app.api, ui.channel, ui.snapshot.deafened));
  return Task::batch(std::move(tasks));
}

Task apply_frame_allocated(App& app, chat::CallUi& ui, calls::event::FrameAllocated done) {
  const bool in_popout = app.popout_window && calls::tile_shown_in_popout(ui.snapshot.frames, done.track_key,
                                                                          app.popout_window->stream);
  // Any image handed back is uploaded next, so a track's following upload starts from the answer
  // to the one before.
  std::optional<tk::Image> next =
      calls::frame_allocated(ui.frames, done.track_key, done.image, std::move(done.allocation), in_popout);
  // The tiles change only if the image just answered is the one now shown for its track; otherwise
  // they keep their picture.
  if (auto shown = ui.frames.shown.find(done.track_key);
      shown != ui.frames.shown.end() && shown->second.id() == done.image.id()) {
    for (calls::VideoFrameEntry& tile : ui.snapshot.frames) {
      if (tile.key == done.track_key) tile.image = shown->second;
    }
    // The feeds are filled from the snapshot's tiles, so they are refreshed after the tiles are
    // patched.
    calls::feed_frames(ui.frames, ui.snapshot.frames);
  }
  if (!next) return {};
  return upload_frame(app.call_generation, std::move(done.track_key), std::move(*next));
}

}  // namespace

// Events that arrive with no call shown are dropped. The call generation is not compared here, so
// an event must already belong to the shown call.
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
    auto& listed = std::get<std::vector<calls::SourceEntry>>(sources->listing);
    // Screens and windows are chosen in the share picker, never here.
    if (std::any_of(listed.begin(), listed.end(), [](const calls::SourceEntry& e) {
          return e.target.kind != calls::CaptureTarget::Kind::camera;
        }))
      return {};
    // Read before the assignment, so a new listing for an open chooser does not replay the
    // animation. An empty listing also opens the chooser, since the choices are then set.
    const bool opening = !ui.camera_choices;
    ui.camera_choices = std::move(listed);
    if (opening) chat::start_open_animation(chat->layer_animations, chat::LayerKind::call_picker);
    return {};
  }
  if (auto* done = std::get_if<calls::event::FrameAllocated>(&event)) return apply_frame_allocated(app, ui, std::move(*done));
  if (auto* audio = std::get_if<calls::event::AudioReport>(&event)) {
    // Copied before the status is moved away; a report without a notice leaves the earlier device
    // error standing.
    if (audio->status.notice) chat->device_error = audio->status.notice;
    chat->audio_status = std::move(audio->status);
    return {};
  }
  return {};
}

void apply_stage_command(chat::CallUi& ui, calls::StageCommand command) {
  using Kind = calls::StageCommand::Kind;
  // The kind is read before the command is moved below. Other kinds leave the stage open or closed
  // as it was.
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
  // The faces strip, when it alone shows the call, draws no video.
  const bool faces_only = chat->home_selected && chat->sidebar_tab == 0 && !ui.stage_open && !ui.dialing &&
                          chat->prefs.call_layout == settings::CallLayout::faces;
  // The main window counts as watching only while it shows the call's own conversation with video;
  // settings, another home tab, a hidden or minimized window, or the faces strip alone turn it
  // off.
  wanted.watching = chat->open_conversation == ui.channel && !home_elsewhere && !chat->settings_section &&
                    app.window_shown && !app.main_minimized && !faces_only;
  if (wanted.watching) wanted.keys = calls::watched_stream_keys(ui.snapshot, ui.stage);
  // The pop-out's stream is wanted whatever the main window does: with that window minimized, the
  // list holds just this key and show_others is false.
  if (app.popout_window &&
      std::find(wanted.keys.begin(), wanted.keys.end(), app.popout_window->stream) == wanted.keys.end())
    wanted.keys.push_back(app.popout_window->stream);
  if (app.watched_streams_sent == wanted) return;
  calls::SubscriptionFocus focus;
  for (const calls::StreamKey& key : wanted.keys) focus.focused.emplace_back(key.identity, key.kind == calls::screen_stream);
  focus.show_others = wanted.watching;
  // A returned text means refusal, and leaving early keeps the old record.
  if (calls::call_command_send(*app.call, calls::command::SetFocus{std::move(focus)})) return;
  app.watched_streams_sent = std::move(wanted);
}

void send_video_boxes(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !app.call || !chat->call_ui) return;
  if (settings::display_settings().rich_graphics.load(std::memory_order_relaxed)) return;
  chat::CallUi& ui = *chat->call_ui;
  // The pop-out window draws its stream at its own size.
  auto wanted = ui.video_boxes;
  if (app.popout_window) {
    // Only the copy is trimmed, so the tile's box is still known when the pop-out closes.
    std::erase_if(wanted, [&](const auto& box) {
      return calls::tile_shown_in_popout(ui.snapshot.frames, box.first, app.popout_window->stream);
    });
  }
  if (wanted == ui.video_boxes_sent) return;
  calls::command::ShowSizes sizes;
  for (const auto& [track, box] : wanted) sizes.sizes.emplace(track, box);
  if (calls::call_command_send(*app.call, std::move(sizes))) return;
  ui.video_boxes_sent = std::move(wanted);
}

}  // namespace tegul::app
