/*
 * Runs the media viewer's video and carries messages both ways between the player and the chat
 * screen. play_video starts a player, keeps its handle in app.video_player and spawns pump_events,
 * which wraps the player's events as viewer_video messages. forward_viewer_video takes such a
 * message on to the viewer, while video_command sends commands the other way. The viewer's load
 * generation ties a player to its video, so late events of an earlier player can be told apart.
 */
#include "app/video_player.hpp"

#include <memory>
#include <utility>
#include <variant>

#include "app/forward.hpp"
#include "runtime/spawn.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::app {
namespace {

using Event = chat::ViewerVideoEvent;

Event viewer_event(media::PlayerEvent e) {
  Event out;
  if (auto* frame = std::get_if<media::player_event::Frame>(&e)) {
    out.kind = Event::Kind::frame;
    out.image = std::move(frame->image);
    out.width = frame->width;
    out.height = frame->height;
    out.time = frame->pts;
  } else if (auto* opened = std::get_if<media::player_event::Opened>(&e)) {
    out.kind = Event::Kind::opened;
    out.time = opened->duration;
    out.has_audio = opened->has_audio;
  } else if (auto* error = std::get_if<media::player_event::Error>(&e)) {
    out.kind = Event::Kind::failed;
    out.error = std::move(error->text);
  } else {
    // Whatever is not a frame, an opening or an error counts as the end, so a new kind of player
    // event would reach the viewer as ended until it gets its own branch.
    out.kind = Event::Kind::ended;
  }
  return out;
}

// Hands the player's events on until the player ends (its event channel
// closes) or nobody listens any more.
plat::rt::Task<void> pump_events(plat::rt::Receiver<media::PlayerEvent> events, tk::Sender<AppMessage> out,
                                 std::uint64_t item) {
  while (auto event = co_await events.recv()) {
    if (!out.send(with_payload(AppMessageKind::viewer_video, ViewerVideo{item, viewer_event(std::move(*event))}))) {
      break;
    }
  }
  out.close();
}

media::PlayerCommand player_command(const chat::VideoCommand& c) {
  using Kind = chat::VideoCommand::Kind;
  switch (c.kind) {
    case Kind::play: return media::command::Play{};
    case Kind::pause: return media::command::Pause{};
    case Kind::set_muted: return media::command::SetMuted{c.muted};
    case Kind::seek: break;
  }
  // Seek breaks out of the switch to here, so a value outside the enum also returns a command, a
  // seek to c.position.
  return media::command::Seek{c.position};
}

}  // namespace

tk::Task<AppMessage> play_video(App& app, chat::VideoStart start) {
  media::VideoPlayerHandle handle =
      app.video_player_start ? app.video_player_start(start.file) : media::spawn_video_player(start.file);
  // The receiver leaves the handle before the handle moves into app.video_player: the pump reads
  // the events while the app keeps the handle for commands. The task moves the receiver out when
  // it runs, so it can deliver the events only once.
  auto events = std::make_shared<plat::rt::Receiver<media::PlayerEvent>>(std::move(handle.events()));
  stop_video_player(app);
  app.video_player.emplace(std::move(handle), start.generation);
  const std::uint64_t item = start.generation;
  return tk::Task<AppMessage>::run([events, item](tk::Sender<AppMessage> out) {
    plat::rt::spawn(pump_events(std::move(*events), std::move(out), item));
  });
}

tk::Task<AppMessage> video_command(App& app, const chat::VideoCommand& command) {
  if (app.video_player) app.video_player->handle.send(player_command(command));
  return {};
}

void stop_video_player(App& app) {
  // Dropping the handle sends the player its stop and lets go of its commands.
  app.video_player.reset();
}

void video_player_pass(App& app) {
  if (!app.video_player) return;
  const chat::ChatState* chat = chat_screen(app);
  // The generation must match as well: with a player for item 7 and a viewer at load 8, the player
  // stops although a video is shown.
  const bool shown = chat && chat->media_viewer && chat->media_viewer->media.is_video() &&
                     chat->media_viewer->load_generation == app.video_player->item;
  if (!shown) stop_video_player(app);
}

tk::Task<AppMessage> forward_viewer_video(App& app, ViewerVideo video) {
  // The player counts only the frames it has sent, so only a frame of its own
  // video takes one off.
  if (video.event.kind == Event::Kind::frame && app.video_player && app.video_player->item == video.item) {
    app.video_player->handle.frame_received();
  }
  chat::ViewerMessage m;
  m.kind = chat::ViewerMessage::Kind::video_event;
  m.generation = video.item;
  m.video = std::move(video.event);
  return forward_chat_message(app, {chat::MessageTag::key, std::move(m)});
}

}  // namespace tegul::app
