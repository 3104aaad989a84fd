// The media viewer's video player as the core drives it, against a fake
// player: starting and replacing it, its commands, the frames it has in
// flight, and when it is stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/core.hpp"
#include "app/forward.hpp"
#include "app/video_player.hpp"
#include "app/session.hpp"
#include "app_fixture.hpp"
#include "screens/chat/state.hpp"
#include "tasks/viewer.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Event = chat::ViewerVideoEvent;

// One player the core started: the commands it got, its frame counter and
// the sender of its events.
struct FakePlayer {
  std::string file;
  // Commands and frame counter are shared with the handle given to the core, so a test can still
  // read them after the core has dropped that handle.
  std::shared_ptr<media::PlayerCommands> commands = std::make_shared<media::PlayerCommands>();
  std::shared_ptr<std::atomic<std::uint64_t>> frames = std::make_shared<std::atomic<std::uint64_t>>(0);
  // Optional so that a test can reset it: dropping the sender closes the event channel.
  std::optional<plat::rt::Sender<media::PlayerEvent>> events;

  // The commands waiting, by their index in the command variant.
  std::vector<std::size_t> taken() {
    // The deadline is the current time, so the loop takes what is queued and stops without
    // waiting. It also empties the queue: a second call shows only newer commands.
    std::vector<std::size_t> out;
    while (auto c = commands->next(std::chrono::steady_clock::now())) out.push_back(c->index());
    return out;
  }
};

chat::ViewerMessage control(chat::ViewerMessage::Kind kind) {
  chat::ViewerMessage m;
  m.kind = kind;
  return m;
}

// Positions of the alternatives in media::PlayerCommand, compared with index(). Reordering that
// variant means changing these too.
constexpr std::size_t play = 0, pause = 1, seek = 2, set_muted = 3, close = 4;

// Puts a fake in place of the real player start. Each start appends to players, so players[0] is
// the first one started and the size tells how many starts there were.
class VideoPlayerGlue : public AppTest {
 protected:
  std::vector<std::unique_ptr<FakePlayer>> players;

  void SetUp() override {
    AppTest::SetUp();
    app.video_player_start = [this](const std::string& file) {
      auto& p = *players.emplace_back(std::make_unique<FakePlayer>());
      p.file = file;
      // The fake keeps the sending end and the core gets the receiving end. With room for 16
      // events, a test can send its few events before the core's task reads them.
      auto [tx, rx] = plat::rt::channel<media::PlayerEvent>(16);
      p.events = std::move(tx);
      return media::VideoPlayerHandle(p.commands, p.frames, std::move(rx));
    };
  }

  // The chat screen with the viewer open on a video (attachment 52).
  void open_video() {
    chat::ChatState& s = sign_in();
    chat::Message m = message(id(10), 1, user(2));
    records::Attachment a;
    a.id = id(52);
    a.filename = "ferias.mp4";
    a.content_type = "video/mp4";
    a.url = "https://exemplo.test/a/52";
    m.attachments = {a};
    // Stored before the viewer opens, since open_viewer carries just the attachment's id and not
    // the attachment itself.
    s.messages[id(10)][1] = m;
    app_update(app, chat_message({chat::MessageTag::open_viewer, id(52)}));
  }
  // The load generation doubles as the item number that ties a player and its events to one video.
  // The viewer must be open.
  std::uint64_t viewer_item() { return chat().media_viewer->load_generation; }

  // The viewer's load of the video ends with its local file.
  tk::Task<AppMessage> file_arrives(const std::string& file) {
    // Carries the current generation, as a finished load would. The core starts the player on it,
    // and the returned task delivers that player's events.
    return app_update(app, with_payload(AppMessageKind::viewer_loaded,
                                        tasks::ViewerLoaded{viewer_item(), std::filesystem::path(file)}));
  }
  tk::Task<AppMessage> start(std::uint64_t item, std::string file) {
    // Goes straight to the action, without a viewer, so a test can choose any item number.
    return run_chat_actions(app, {chat::ActionTag::play_video, chat::VideoStart{item, std::move(file)}});
  }
  // Hands in an event as if a player had sent it; the item may deliberately differ from the one
  // that plays.
  tk::Task<AppMessage> video(std::uint64_t item, Event::Kind kind) {
    Event e;
    e.kind = kind;
    return app_update(app, with_payload(AppMessageKind::viewer_video, ViewerVideo{item, e}));
  }
};

TEST_F(VideoPlayerGlue, TheViewersVideoPlaysAndItsEventsReachTheViewer) {
  open_video();
  tk::Task<AppMessage> events = file_arrives("/tmp/midia/52.mp4");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0]->file, "/tmp/midia/52.mp4");
  ASSERT_TRUE(app.video_player);
  EXPECT_EQ(app.video_player->item, viewer_item());
  // The player has started but sent no frame, so the viewer does not show a picture yet.
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::video_starting);

  // The player opens the file, shows one frame and ends; its channel closes.
  players[0]->events->try_send(media::player_event::Opened{3s, 2, 2, false});
  // The image is 2 by 2 pixels at four bytes each, hence 16 bytes.
  players[0]->events->try_send(media::player_event::Frame{themes::make_image_handle(2, 2, std::vector<std::uint8_t>(16)), 2, 2, 1s});
  players[0]->events->try_send(media::player_event::Ended{});
  // With the sender gone the channel closes, which lets the event task finish inside run.
  players[0]->events.reset();
  std::vector<AppMessage> out = run(std::move(events));
  ASSERT_EQ(out.size(), 3u);
  for (AppMessage& m : out) {
    ASSERT_EQ(m.kind, AppMessageKind::boxed) << "scoped to this chat screen";
    // run only collects the messages; the viewer changes once each one is passed to app_update.
    app_update(app, std::move(m));
  }
  const chat::MediaViewer& v = *chat().media_viewer;
  EXPECT_EQ(v.media.kind, chat::ViewerMedia::Kind::video_frame);
  EXPECT_EQ(v.video_length, chat::VideoTime(3s));
  EXPECT_TRUE(v.ended);
  // The last frame was at 1 s, but the end moves the position to the full length of 3 s.
  EXPECT_EQ(v.video_position, chat::VideoTime(3s));
  EXPECT_TRUE(app.video_player) << "the viewer still shows its video";

  // The controls reach the player.
  app_update(app, chat_message({chat::MessageTag::key, control(chat::ViewerMessage::Kind::play_pause)}));
  app_update(app, chat_message({chat::MessageTag::key, control(chat::ViewerMessage::Kind::mute)}));
  // After the end, play_pause sends play and not pause.
  EXPECT_EQ(players[0]->taken(), (std::vector<std::size_t>{play, set_muted}));
}

TEST_F(VideoPlayerGlue, ANewVideoStopsTheOneThatPlays) {
  sign_in();
  start(3, "/tmp/a.mp4");
  start(4, "/tmp/b.mp4");
  ASSERT_EQ(players.size(), 2u);
  // The replaced player gets a single close and nothing else, while the new one starts with an
  // empty queue.
  EXPECT_EQ(players[0]->taken(), std::vector<std::size_t>{close});
  EXPECT_TRUE(players[0]->commands->closed()) << "its commands let go";
  ASSERT_TRUE(app.video_player);
  EXPECT_EQ(app.video_player->item, 4u);
  EXPECT_TRUE(players[1]->taken().empty());
  EXPECT_FALSE(players[1]->commands->closed());
}

TEST_F(VideoPlayerGlue, CommandsGoToTheRunningPlayerOnly) {
  sign_in();
  using C = chat::VideoCommand;
  auto send = [&](C c) { return run_chat_actions(app, {chat::ActionTag::video_command, c}); };
  EXPECT_EQ(send(C{C::Kind::pause}).units(), 0u) << "no player: nothing";
  start(3, "/tmp/a.mp4");
  EXPECT_EQ(send(C{C::Kind::pause}).units(), 0u);
  C to{C::Kind::seek};
  to.position = 2s;
  send(to);
  C muted{C::Kind::set_muted};
  muted.muted = true;
  send(muted);
  std::vector<media::PlayerCommand> got;
  while (auto c = players[0]->commands->next(std::chrono::steady_clock::now())) got.push_back(*c);
  // Three and not four: the pause sent before the start was dropped, not kept for the next player.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].index(), pause);
  EXPECT_EQ(std::get<media::command::Seek>(got[1]).position, media::Duration(2s));
  EXPECT_TRUE(std::get<media::command::SetMuted>(got[2]).muted);
}

TEST_F(VideoPlayerGlue, OnlyFramesOfThePlayingVideoFreeTheirPlace) {
  open_video();
  file_arrives("/tmp/midia/52.mp4");
  const std::uint64_t item = viewer_item();
  // The reference stays valid even when the core drops its player, because the fake also owns the
  // counter.
  std::atomic<std::uint64_t>& frames = *players[0]->frames;
  struct Case {
    std::uint64_t item;
    Event::Kind kind;
    std::uint64_t before, after;
  };
  // A frame event of the playing item takes one off the count, 2 to 1. Another item's frame or
  // another kind of event leaves 2, and a count of 0 stays 0.
  for (const Case& c : {Case{item, Event::Kind::frame, 2, 1}, Case{item + 1, Event::Kind::frame, 2, 2},
                        Case{item, Event::Kind::opened, 2, 2}, Case{item, Event::Kind::ended, 2, 2},
                        Case{item, Event::Kind::frame, 0, 0}}) {
    frames = c.before;
    video(c.item, c.kind);
    EXPECT_EQ(frames.load(), c.after) << "item +" << (c.item - item) << ", kind " << int(c.kind);
  }
  // Two frames with one in flight: zero, never a wrapped-around count.
  frames = 1;
  // The first frame takes 1 to 0 and the second must leave it there; an unsigned subtraction below
  // zero would give a huge count.
  video(item, Event::Kind::frame);
  video(item, Event::Kind::frame);
  EXPECT_EQ(frames.load(), 0u);
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::video_frame) << "still forwarded";
  frames = 2;
  video(item, Event::Kind::failed);
  EXPECT_EQ(frames.load(), 2u) << "a failure is no frame";
}

TEST_F(VideoPlayerGlue, EventsWithoutAPlayerStillReachTheViewer) {
  open_video();
  file_arrives("/tmp/midia/52.mp4");
  const std::uint64_t item = viewer_item();
  // Drops the player but leaves the viewer open: forwarding an event must not depend on a running
  // player.
  app.video_player.reset();
  video(item, Event::Kind::frame);
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::video_frame);
}

TEST_F(VideoPlayerGlue, ThePlayerStopsOnceTheViewerLeavesItsVideo) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const std::vector<Case> cases = {
      {"the viewer closes", [&] { app_update(app, chat_message({chat::MessageTag::escape, {}})); }},
      {"the viewer moves", [&] {
         // A second entry in the gallery gives next something to move to.
         chat().media_viewer->gallery.push_back(chat().media_viewer->gallery.front());
         app_update(app, chat_message({chat::MessageTag::key, control(chat::ViewerMessage::Kind::next)}));
       }},
      {"the player fails", [&] { video(viewer_item(), Event::Kind::failed); }},
      {"the user signs out", [&] { sign_out(app, std::nullopt); }},
  };
  for (const Case& c : cases) {
    // Makes players[0] the player of this round and not one left from an earlier case.
    players.clear();
    open_video();
    file_arrives("/tmp/midia/52.mp4");
    // An unrelated message passes through app_update first, to show that the player is not stopped
    // while its video is on screen.
    app_update(app, plain(AppMessageKind::idle_check));
    ASSERT_TRUE(app.video_player) << c.what << ": kept while shown";
    c.leave();
    EXPECT_FALSE(app.video_player) << c.what;
    EXPECT_EQ(players[0]->taken(), std::vector<std::size_t>{close}) << c.what;
  }
}

}  // namespace
}  // namespace tegul::app
