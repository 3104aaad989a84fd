/*
 * Feeds messages into the chat update and turns the action it returns into a task. Viewer results
 * and invitation codes are wrapped as chat messages and take the same path, so the chat state
 * changes in one routine.
 */
#include "app/forward.hpp"

#include <utility>

#include "app/actions.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/update.hpp"

namespace tegul::app {

tk::Task<AppMessage> chat_scoped(const App& app, tk::Task<AppMessage> task) {
  if (task.units() == 0) return task;
  // Copied at the time of asking. Read later, inside the lambda, it would be the newer generation
  // and a stale answer would look current.
  const std::uint64_t generation = app.chat_generation;
  return task.map([generation](AppMessage m) { return boxed(std::move(m), generation); });
}

tk::Task<AppMessage> forward_chat_message(App& app, chat::ChatMessage message) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat) return {};
  chat::ChatOutcome outcome = chat::chat_update_outcome(*chat, std::move(message), app.now());
  // A tick that found nothing due asks for nothing: the screen stays as it is.
  if (outcome.unchanged) return tk::Task<AppMessage>().unchanged();
  tk::Task<AppMessage> work = run_chat_actions(app, std::move(outcome.action));
  // The work still runs when the screen is kept; only the task is marked as changing nothing.
  return outcome.screen_kept ? work.unchanged() : work;
}

tk::Task<AppMessage> run_chat_actions(App& app, chat::ChatAction action) {
  return chat_scoped(app, perform_action(app, std::move(action)));
}

tk::Task<AppMessage> forward_viewer_loaded(App& app, tasks::ViewerLoaded loaded) {
  chat::ViewerMessage m;
  m.kind = chat::ViewerMessage::Kind::media_loaded;
  m.generation = loaded.request;
  m.whole = loaded.whole;
  if (auto* picture = std::get_if<tasks::PreparedImage>(&loaded.result)) {
    // Both sides must be known, so the two sources never mix: a whole size of 4000 x 0 falls back
    // to the picture's own width and height.
    const bool sized = loaded.whole_width > 0 && loaded.whole_height > 0;
    m.image = std::move(picture->image);
    m.image_width = sized ? loaded.whole_width : picture->width;
    m.image_height = sized ? loaded.whole_height : picture->height;
  } else if (auto* error = std::get_if<std::string>(&loaded.result)) {
    m.error = std::move(*error);
  } else {
    m.video_file = std::get<std::filesystem::path>(loaded.result).string();
  }
  return forward_chat_message(app, {chat::MessageTag::key, std::move(m)});
}

tk::Task<AppMessage> open_invite_code(App& app, std::string code) {
  if (!chat_screen(app)) {
    app.pending_invite = std::move(code);
    return {};
  }
  return forward_chat_message(app, chat::ChatMessage{chat::MessageTag::accept_invite_code, std::move(code)});
}

}  // namespace tegul::app
