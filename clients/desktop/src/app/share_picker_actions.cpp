/*
 * Turns picker events and background results into changes of the chat screen's picker state and
 * into the tasks to run next. Opening raises the picker generation and starts a listing; each
 * accepted listing or preview then asks for the previews still wanted, so the work feeds itself
 * while the picker is open. A chosen source leaves as a command to the running call.
 */
#include "app/share_picker_actions.hpp"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "tasks/logout.hpp"

namespace tegul::app {

namespace {

using Task = tk::Task<AppMessage>;

// A screen's number is parsed from its text id: "2" becomes kind 0, id 2. Text that is no number
// leaves the id at `source.window`.
calls::CaptureSource from_listed(const tasks::CaptureSource& source) {
  std::uint64_t id = source.window;
  if (!source.is_window) std::from_chars(source.id.data(), source.id.data() + source.id.size(), id);
  return {static_cast<std::uint8_t>(source.is_window ? 1 : 0), id, source.title};
}

// The way back for preview tasks: kind 1, id 500 gives the text "500" and window 500, while a
// screen keeps window 0.
tasks::CaptureSource to_listed(const calls::CaptureSource& source) {
  const bool window = source.kind == 1;
  return {std::to_string(source.id), window ? source.id : 0, window, source.title};
}

// Null as soon as one link is missing, which is how results arriving after the picker closed are
// dropped.
calls::SharePickerState* open_picker(App& app) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat->call_ui || !chat->call_ui->share_picker) return nullptr;
  return &*chat->call_ui->share_picker;
}

// One preview task for each source the picker wants one of now.
Task request_share_previews(App& app) {
  calls::SharePickerState* picker = open_picker(app);
  if (!picker) return {};
  std::vector<Task> tasks;
  for (const calls::CaptureSource& source : calls::share_picker_preview_requests(*picker))
    tasks.push_back(tasks::share_preview_task(to_listed(source), app.picker_generation));
  return Task::batch(std::move(tasks));
}

// A task that succeeded without an image gives an empty string, not a preview.
calls::PreviewResult preview_of(tasks::TextResult<themes::ImageHandle> preview) {
  if (!preview) return std::move(preview.error());
  if (!*preview) return std::string();
  const themes::RgbaImage& image = **preview;
  return calls::PreviewReady{tk::Image::from_rgba(image.width, image.height, image.pixels), image.width, image.height,
                             image.width, image.height};
}

}  // namespace

Task share_source(App& app, calls::CaptureTarget target) {
  if (chat::ChatState* chat = chat_screen(app); chat && chat->call_ui) chat->call_ui->camera_choices.reset();
  if (!app.call) return {};
  // A refused command comes back as text for the chat's notice; nothing is retried.
  if (auto refused = calls::call_command_send(*app.call, calls::command::StartShare{std::move(target)})) {
    if (chat::ChatState* chat = chat_screen(app)) chat->notice = std::move(*refused);
  }
  return {};
}

AppMessage picker_refresh_message() { return with_payload(AppMessageKind::picker, PickerRefresh{}); }

Task open_share_picker(App& app, chat::ChatState& chat) {
  chat::CallUi& ui = *chat.call_ui;
  ui.camera_requested = false;
  ui.camera_choices.reset();
  ui.share_picker = calls::SharePickerState{};
  ui.share_picker->loading = true;
  if (settings::motion_allowed()) {
    // An opening animation left from an earlier picker is removed first, so only one of this kind
    // runs.
    std::erase_if(chat.layer_animations.opening,
                  [](const chat::LayerAnimation& a) { return a.kind == chat::LayerKind::call_picker; });
    chat::start_open_animation(chat.layer_animations, chat::LayerKind::call_picker);
  }
  // Raised before the task is made, so the listing carries the new number: after 4 becomes 5, an
  // answer marked 4 is ignored.
  ++app.picker_generation;
  return tasks::capture_sources_task(app.picker_generation);
}

// The picker must be open: neither the chat screen nor the picker is checked here.
Task share_picker_event(App& app, const calls::PickerMessage& event) {
  chat::ChatState* chat = chat_screen(app);
  calls::SharePickerState& picker = *chat->call_ui->share_picker;
  if (auto target = calls::share_picker_update(picker, event)) {
    // The title is read before the reset, which destroys the picker holding it.
    chat->call_ui->shared_source_title = picker.selected ? picker.selected->title : std::string();
    chat->call_ui->share_picker.reset();
    return share_source(app, std::move(*target));
  }
  Task previews = request_share_previews(app);
  if (!std::holds_alternative<calls::picker::ResetPreviews>(event)) return previews;
  return Task::batch({std::move(previews), tasks::capture_sources_task(app.picker_generation)});
}

Task apply_picker_result(App& app, AppMessage& message) {
  calls::SharePickerState* picker = open_picker(app);
  if (!picker) return {};
  // A refresh keeps the generation, so previews still under way remain valid.
  if (message.boxed_as<PickerRefresh>()) return tasks::capture_sources_task(app.picker_generation);
  if (auto listed = message.take_payload<tasks::SourcesListed>()) {
    if (listed->request != app.picker_generation) return {};
    std::variant<std::vector<calls::CaptureSource>, std::string> listing;
    if (listed->result) {
      std::vector<calls::CaptureSource> sources;
      for (const tasks::CaptureSource& s : *listed->result) sources.push_back(from_listed(s));
      listing = std::move(sources);
    } else {
      listing = std::move(listed->result.error());
    }
    // A failed listing is handed over too, as its error text.
    calls::share_picker_apply_sources(*picker, listing);
    return request_share_previews(app);
  }
  if (auto preview = message.take_payload<tasks::SharePreview>()) {
    if (preview->request != app.picker_generation) return {};
    calls::share_picker_store_preview(*picker, from_listed(preview->source), preview_of(std::move(preview->preview)));
    return request_share_previews(app);
  }
  return {};
}

}  // namespace tegul::app
