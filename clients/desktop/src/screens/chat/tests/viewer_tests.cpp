/*
 * Drives the media viewer by sending messages to a chat state, then checks both the state left
 * behind and the action returned. Opening an item asks for a load tagged with a generation number,
 * and the answer must carry that number to be shown. A picture can then be zoomed and dragged,
 * while a video file starts a player whose events update the viewer and whose controls come back
 * as commands. The helpers at the top and in the middle build these messages, so each test reads
 * as a sequence of user steps and late or current answers.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/pickers/viewer.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;
using Kind = ViewerMessage::Kind;

// Wraps the message in the key tag, which is how the viewer's own messages travel.
ChatAction viewer(ChatState& s, ViewerMessage m) { return run(s, MessageTag::key, std::move(m)); }
ChatAction viewer(ChatState& s, Kind kind) {
  ViewerMessage m;
  m.kind = kind;
  return viewer(s, std::move(m));
}

// Every field but the type follows from n, so a test can spell out the expected result from the
// number alone: 51 gives "arquivo51", an address ending in /51 and a size of 51 bytes.
records::Attachment attachment(std::uint8_t n, std::string type) {
  records::Attachment a;
  a.id = id(n);
  a.filename = "arquivo" + std::to_string(n);
  a.content_type = std::move(type);
  a.url = "https://exemplo.test/a/" + std::to_string(n);
  a.size_bytes = n;
  return a;
}

// Message 1: picture 50 and a PDF 51; message 2: video 52 and picture 53.
ChatState with_gallery() {
  // The viewer skips the PDF, so the gallery is 50, 52, 53 at positions 0, 1, 2. The position
  // checks below depend on that order.
  ChatState s = signed_in();
  Id c = id(10);
  Message first = message(c, 1, user(2));
  first.attachments = {attachment(50, "image/png"), attachment(51, "application/pdf")};
  Message second = message(c, 2, s.own_user);
  second.attachments = {attachment(52, "video/mp4"), attachment(53, "image/jpeg")};
  s.messages[c][1] = first;
  s.messages[c][2] = second;
  return s;
}

ViewerMessage loaded(std::uint64_t generation, std::uint32_t w, std::uint32_t h) {
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  m.generation = generation;
  // Four bytes per pixel. Widening w first makes the whole product a size_t, so it is not computed
  // in 32 bits.
  m.image = themes::make_image_handle(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4));
  // Kept apart from the handle's own size, so a test can declare a larger picture than the pixels
  // it supplies.
  m.image_width = w;
  m.image_height = h;
  return m;
}

ViewerMessage pointer(Kind kind, float x, float y, float amount = 0) {
  ViewerMessage m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.amount = amount;
  // A fixed 800 by 600 area, which puts its middle at 400, 300.
  m.width = 800;
  m.height = 600;
  return m;
}

// Stricter than zoom 1 at the centre: the cursor must be unset too. Fitting a picture keeps the
// cursor, so it does not pass this check.
bool zoom_is_reset(const ViewerZoom& z) {
  return !z.cursor && z.zoom == 1.0f && z.center == media::ViewPoint{0.5f, 0.5f} && !z.dragging;
}

TEST(Viewer, OpensAtAnAttachmentWithTheConversationsPicturesAndVideos) {
  ChatState s = with_gallery();
  ChatAction load = run(s, MessageTag::open_viewer, id(52));
  ASSERT_TRUE(layer_is_open(s, LayerKind::media_viewer));
  const MediaViewer& v = *s.media_viewer;
  ASSERT_EQ(v.gallery.size(), 3u);
  EXPECT_EQ(v.gallery[0].id, id(50));
  EXPECT_EQ(v.gallery[2].id, id(53));
  // Attachment 52 is second in the gallery because the PDF before it does not count.
  EXPECT_EQ(v.position, 1u);
  EXPECT_TRUE(v.gallery[1].video);
  EXPECT_EQ(v.gallery[1].message->message, 2u);
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);
  EXPECT_TRUE(zoom_is_reset(v.zoom));
  ASSERT_EQ(load.tag, ActionTag::load_viewer_media);
  // The load names the generation that its answer has to repeat.
  EXPECT_EQ(load.as<ViewerLoad>(), (ViewerLoad{s.viewer_generation, v.gallery[1]}));
}

TEST(Viewer, AnAttachmentThatIsNeitherPictureNorVideoOpensOutside) {
  ChatState s = with_gallery();
  ChatAction a = run(s, MessageTag::open_viewer, id(51));
  EXPECT_FALSE(s.media_viewer);
  ASSERT_EQ(a.tag, ActionTag::open_attachment);
  EXPECT_EQ(a.as<OpenAttachment>(), (OpenAttachment{id(51), "https://exemplo.test/a/51", "application/pdf", "arquivo51", 51}));
  // An id that no message carries opens nothing, neither the viewer nor an outside program.
  EXPECT_TRUE(run(s, MessageTag::open_viewer, id(99)).is_nothing());
}

TEST(Viewer, ZoomsPansAndFitsOnlyAReadyPicture) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  // Refers into the open viewer, so it may only be used while that viewer stays in place.
  ViewerZoom& z = s.media_viewer->zoom;

  // Still loading: the wheel and the pointer change nothing.
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 2));
  viewer(s, pointer(Kind::viewer_pointer_moved, 100, 100));
  EXPECT_TRUE(zoom_is_reset(z));

  // The wheel works only after an answer with the current generation has put a picture on screen.
  EXPECT_TRUE(viewer(s, loaded(s.media_viewer->load_generation, 1600, 1200)).is_nothing());
  ASSERT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::image);
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 2));
  // 1.5625 is 1.25 times 1.25, so an amount of 2 acts as two steps of 1.25.
  EXPECT_FLOAT_EQ(z.zoom, 1.5625f);
  // The grab carries no coordinates, so the pointer has to be placed first. Moving from 400 to 350
  // then drags the picture 50 to the left, which shifts the viewed centre right of 0.5.
  viewer(s, pointer(Kind::viewer_pointer_moved, 400, 300));
  viewer(s, Kind::viewer_grab);
  EXPECT_TRUE(z.dragging);
  viewer(s, pointer(Kind::viewer_pointer_moved, 350, 300));
  EXPECT_GT(z.center.x, 0.5f);  // the picture follows the pointer to the left
  viewer(s, Kind::viewer_release);
  EXPECT_FALSE(z.dragging);

  // Grabbed again so that fitting is tested in the middle of a drag and has a drag to end.
  viewer(s, Kind::viewer_grab);
  EXPECT_TRUE(viewer(s, Kind::viewer_fit).is_nothing());
  EXPECT_EQ(z.zoom, 1.0f);
  EXPECT_EQ(z.center, (media::ViewPoint{0.5f, 0.5f}));
  EXPECT_FALSE(z.dragging);
  EXPECT_EQ(z.cursor, (media::ViewPoint{350, 300}));  // fitting keeps the cursor
}

// The fitted copy is shown at the whole picture's size; the whole picture
// joins it when it is the current load's and the copy is on screen, and a
// whole picture that could not be had leaves the copy in place.
TEST(Viewer, TakesTheWholePictureAfterItsFittedCopy) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  const std::uint64_t generation = s.media_viewer->load_generation;
  const auto whole = [&](std::uint64_t g, bool picture) {
    ViewerMessage m = picture ? loaded(g, 4000, 3000) : ViewerMessage{};
    // Set after the choice above because the failed variant starts from an empty message.
    m.kind = Kind::media_loaded;
    m.generation = g;
    m.whole = true;
    if (!picture) m.error = "Não consegui abrir essa imagem.";
    return m;
  };
  viewer(s, whole(generation, true));
  EXPECT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::loading) << "no copy on screen yet";
  ViewerMessage copy = loaded(generation, 1000, 750);
  // The copy holds 1000 by 750 pixels but declares 4000 by 3000. The viewer takes its size from
  // the declaration and leaves the image at 1000 wide.
  copy.image_width = 4000;
  copy.image_height = 3000;
  viewer(s, copy);
  const ViewerMedia& media = s.media_viewer->media;
  ASSERT_EQ(media.kind, ViewerMedia::Kind::image);
  EXPECT_EQ(std::pair(media.width, media.height), std::pair(4000u, 3000u));
  EXPECT_EQ(media.image->width, 1000u);
  EXPECT_FALSE(media.full);
  // The picture is valid and a copy is on screen, so only the generation can be the reason to drop
  // it.
  viewer(s, whole(generation - 1, true));
  EXPECT_FALSE(media.full) << "another load's";
  viewer(s, whole(generation, false));
  EXPECT_EQ(media.kind, ViewerMedia::Kind::image) << "the copy stays";
  EXPECT_FALSE(media.full);
  viewer(s, whole(generation, true));
  ASSERT_TRUE(media.full);
  EXPECT_EQ(media.full->width, 4000u);
  // The whole picture is stored beside the copy and does not replace it.
  EXPECT_EQ(media.image->width, 1000u);
}

TEST(Viewer, SteppingLoadsTheNextItemAndIgnoresStaleLoads) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  std::uint64_t first = s.media_viewer->load_generation;
  // The first item has no previous one; stepping does not wrap round to the last.
  EXPECT_TRUE(viewer(s, Kind::previous).is_nothing());
  // Load and zoom the first picture, so that the reset after stepping has something to undo.
  viewer(s, loaded(first, 100, 100));
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 1));

  ChatAction next = viewer(s, Kind::next);
  ASSERT_EQ(next.tag, ActionTag::load_viewer_media);
  const MediaViewer& v = *s.media_viewer;
  EXPECT_EQ(v.position, 1u);
  // Each load needs a newer generation, or the late answer sent below could pass for the current
  // one.
  EXPECT_GT(v.load_generation, first);
  EXPECT_EQ(next.as<ViewerLoad>().generation, v.load_generation);
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);
  EXPECT_TRUE(zoom_is_reset(v.zoom));

  viewer(s, loaded(first, 100, 100));  // the answer for the first item, too late
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);

  // A failed load arrives as the same kind of message, with an error text in place of a picture or
  // file.
  ViewerMessage failed;
  failed.kind = Kind::media_loaded;
  failed.generation = v.load_generation;
  failed.error = "prévia indisponível";
  viewer(s, failed);
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::failed);
  EXPECT_EQ(v.media.error, "prévia indisponível");

  ViewerMessage go;
  go.kind = Kind::go_to;
  go.position = 1;
  EXPECT_TRUE(viewer(s, go).is_nothing());  // already there: no reload
  // One past the end: three items have positions 0 to 2.
  go.position = 3;
  EXPECT_TRUE(viewer(s, go).is_nothing());
  go.position = 2;
  EXPECT_EQ(viewer(s, go).tag, ActionTag::load_viewer_media);
  EXPECT_TRUE(viewer(s, Kind::next).is_nothing());  // the last item
}

TEST(Viewer, ThePickerStepKeyStepsTheViewerWhileItIsOpen) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  // With both open, the key must go to the viewer and not to the picker.
  s.picker_open = true;
  KeyPress step;
  step.named = KeyPress::Named::picker_step;
  step.direction = 1;
  EXPECT_EQ(run(s, MessageTag::key, step).tag, ActionTag::load_viewer_media);
  EXPECT_EQ(s.media_viewer->position, 1u);
  // Direction 0 steps back and 1 steps forward.
  step.direction = 0;
  run(s, MessageTag::key, step);
  EXPECT_EQ(s.media_viewer->position, 0u);
  // Direction 2 is play or pause for a video, so on a picture it does nothing.
  step.direction = 2;
  EXPECT_TRUE(run(s, MessageTag::key, step).is_nothing());
}

TEST(Viewer, AProfilePhotoOpensAloneAndCannotBeAnswered) {
  ChatState s = signed_in();
  UserProfile ana = user(2);
  // This user has no avatar address yet, so there is nothing to open.
  EXPECT_TRUE(run(s, MessageTag::open_viewer_single, ana).is_nothing());
  EXPECT_FALSE(s.media_viewer);

  ana.avatar_url = "/api/users/2/avatar";
  ChatAction load = run(s, MessageTag::open_viewer_single, ana);
  ASSERT_EQ(load.tag, ActionTag::load_viewer_media);
  const ViewerItem& item = load.as<ViewerLoad>().item;
  EXPECT_EQ(item.url, "/api/users/2/avatar");
  EXPECT_EQ(item.content_type, "image/jpeg");
  EXPECT_EQ(item.title, "Foto de Ana");
  // The photo belongs to no message, so the reply below has no target and leaves the viewer open.
  EXPECT_FALSE(item.message);
  EXPECT_TRUE(viewer(s, Kind::reply).is_nothing());
  EXPECT_TRUE(s.media_viewer);
}

TEST(Viewer, ReplyAndForwardCloseTheViewerOnTheItemsMessage) {
  ChatState s = with_gallery();
  // Picture 53 hangs on message 2 and picture 50 on message 1, so the two halves expect different
  // numbers.
  run(s, MessageTag::open_viewer, id(53));
  viewer(s, Kind::reply);
  EXPECT_FALSE(s.media_viewer);
  ASSERT_TRUE(s.reply_to);
  EXPECT_EQ(s.reply_to->message, 2u);

  // Replying closed the viewer, so it must be opened again before forwarding.
  run(s, MessageTag::open_viewer, id(50));
  viewer(s, Kind::forward);
  EXPECT_FALSE(s.media_viewer);
  ASSERT_TRUE(s.forward_dialog);
  EXPECT_EQ(s.forward_dialog->message_id, 1u);
}

// The screen beneath the viewer is kept (its revision stays) while only the
// viewer changes; replying or forwarding closes it for the composer or a
// dialog, and the picker's step key with the viewer closed moves the picker.
TEST(Viewer, OnlyItsOwnChangesKeepTheScreenBeneath) {
  KeyPress step;
  step.named = KeyPress::Named::picker_step;
  step.direction = 1;
  struct Case {
    const char* what;
    bool open;  // the viewer open on picture 50 first
    ChatMessage sent;
    bool kept;
  };
  const Case cases[] = {
      {"open", false, {MessageTag::open_viewer, id(53)}, true},
      {"open outside", false, {MessageTag::open_viewer, id(51)}, true},
      {"loaded", true, {MessageTag::key, loaded(1, 400, 300)}, true},
      {"wheel", true, {MessageTag::key, pointer(Kind::viewer_wheel, 10, 10, 1)}, true},
      {"next", true, {MessageTag::key, ViewerMessage{Kind::next}}, true},
      {"step key", true, {MessageTag::key, step}, true},
      {"reply", true, {MessageTag::key, ViewerMessage{Kind::reply}}, false},
      {"forward", true, {MessageTag::key, ViewerMessage{Kind::forward}}, false},
      {"step key, picker", false, {MessageTag::key, step}, false},
  };
  for (const Case& c : cases) {
    ChatState s = with_gallery();
    // Gives the step key a picker to move in the case where the viewer is closed.
    s.picker_open = true;
    if (c.open) run(s, MessageTag::open_viewer, id(50));
    // Read after the optional opening, so only the message under test can change it.
    const std::uint64_t revision = s.screen_revision;
    chat_update(s, c.sent, {});
    EXPECT_EQ(s.screen_revision == revision, c.kept) << c.what;
  }
}

TEST(Viewer, MessagesForAClosedViewerDoNothing) {
  ChatState s = with_gallery();
  // With no viewer there is no item to act on, and none of these may create one.
  for (Kind k : {Kind::next, Kind::viewer_grab, Kind::viewer_fit, Kind::open_externally}) {
    EXPECT_TRUE(viewer(s, k).is_nothing());
  }
  EXPECT_FALSE(s.media_viewer);
}

// The video of the gallery (attachment 52), its file at hand: the player starts.
ChatState playing_video() {
  // The start action is dropped here and no player event has been sent. The returned state is
  // therefore still video_starting, with no length and not playing; tests send an opened event to
  // go further.
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(52));
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  m.generation = s.media_viewer->load_generation;
  m.video_file = "/tmp/midia/52.mp4";
  viewer(s, std::move(m));
  return s;
}

ChatAction video(ChatState& s, ViewerVideoEvent event, std::optional<std::uint64_t> generation = std::nullopt) {
  ViewerMessage m;
  m.kind = Kind::video_event;
  // Defaults to the current load; pass another number to imitate a late event. The fallback is
  // evaluated even when a number is given, so the viewer must be open either way.
  m.generation = generation.value_or(s.media_viewer->load_generation);
  m.video = std::move(event);
  return viewer(s, std::move(m));
}

ViewerVideoEvent video_event(ViewerVideoEvent::Kind kind, std::chrono::milliseconds time = {}) {
  ViewerVideoEvent e;
  e.kind = kind;
  // Means the video's length for an opened event and the playing position for a frame.
  e.time = time;
  if (kind == ViewerVideoEvent::Kind::frame) {
    // Two by two pixels of four bytes make the 16 bytes.
    e.image = themes::make_image_handle(2, 2, std::vector<std::uint8_t>(16, 255));
    e.width = e.height = 2;
  }
  if (kind == ViewerVideoEvent::Kind::failed) e.error = "O vídeo parou.";
  return e;
}

// Dragging only moves the bar and returns no action; the release is what may yield a seek command.
// Callers therefore get the release's result.
ChatAction seek_to(ChatState& s, float fraction) {
  ViewerMessage drag;
  drag.kind = Kind::seek_drag;
  drag.amount = fraction;
  EXPECT_TRUE(viewer(s, std::move(drag)).is_nothing());
  return viewer(s, Kind::seek_release);
}

// Builds the expected action in full, so a comparison also covers the fields left at their
// defaults.
ChatAction command(VideoCommand::Kind kind, bool muted = false, VideoTime position = {}) {
  VideoCommand c{kind};
  c.muted = muted;
  c.position = position;
  return {ActionTag::video_command, c};
}

using namespace std::chrono_literals;
using Event = ViewerVideoEvent::Kind;

TEST(ViewerVideo, AVideosFileStartsThePlayerForThatLoadOnly) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(52));
  const std::uint64_t generation = s.media_viewer->load_generation;
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  // Sent first, while the viewer is still waiting, so that only the generation can turn this file
  // away.
  m.generation = generation - 1;
  m.video_file = "/tmp/midia/velho.mp4";
  EXPECT_TRUE(viewer(s, m).is_nothing()) << "an earlier load";
  EXPECT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::loading);

  m.generation = generation;
  m.video_file = "/tmp/midia/52.mp4";
  ChatAction start = viewer(s, std::move(m));
  ASSERT_EQ(start.tag, ActionTag::play_video);
  EXPECT_EQ(start.as<VideoStart>(), (VideoStart{generation, "/tmp/midia/52.mp4"}));
  const MediaViewer& v = *s.media_viewer;
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::video_starting);
  // The length stays unknown until the player reports it on opening the file.
  EXPECT_FALSE(v.video_length);
  EXPECT_FALSE(v.playing || v.ended || v.muted || v.seeking);
}

TEST(ViewerVideo, FollowsThePlayersEventsOfItsOwnLoad) {
  ChatState s = playing_video();
  const MediaViewer& v = *s.media_viewer;
  video(s, video_event(Event::opened, 4s));
  // The 4 seconds come from the opened event and are what seek fractions are later multiplied by.
  EXPECT_EQ(v.video_length, VideoTime(4s));
  EXPECT_TRUE(v.playing);

  video(s, video_event(Event::frame, 1500ms));
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::video_frame);
  EXPECT_EQ(v.media.frame_time, VideoTime(1500ms));
  // Without a drag, a frame sets both its own time and the position shown to the user.
  EXPECT_EQ(v.video_position, VideoTime(1500ms));
  ASSERT_TRUE(v.media.image);

  video(s, video_event(Event::frame, 3s), v.load_generation - 1);
  EXPECT_EQ(v.video_position, VideoTime(1500ms)) << "a frame of an earlier load";

  // While the seek bar is held, frames show but the position stays the user's.
  ViewerMessage drag;
  drag.kind = Kind::seek_drag;
  // A quarter of 4 seconds would be 1 second, yet the position stays at 1.5 seconds while the bar
  // is held.
  drag.amount = 0.25f;
  viewer(s, std::move(drag));
  video(s, video_event(Event::frame, 2s));
  EXPECT_EQ(v.media.frame_time, VideoTime(2s));
  EXPECT_EQ(v.video_position, VideoTime(1500ms));
  viewer(s, Kind::seek_release);

  video(s, video_event(Event::ended));
  EXPECT_FALSE(v.playing);
  EXPECT_TRUE(v.ended);
  // The ended event carries no time of its own; the position is taken from the known length.
  EXPECT_EQ(v.video_position, VideoTime(4s));

  video(s, video_event(Event::failed));
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::failed);
  EXPECT_EQ(v.media.error, "O vídeo parou.");
  // Once playback has failed, even a frame of the current load must not bring the video back.
  video(s, video_event(Event::frame, 1s));
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::failed) << "no video any more";
}

TEST(ViewerVideo, ControlsBecomePlayerCommands) {
  ChatState s = playing_video();
  const MediaViewer& v = *s.media_viewer;
  // Before the player has opened the file only mute works.
  EXPECT_TRUE(viewer(s, Kind::play_pause).is_nothing());
  // A fraction cannot become a time until the length is known.
  EXPECT_TRUE(seek_to(s, 0.5f).is_nothing());
  // Each press flips the flag, and the command carries the new value.
  EXPECT_EQ(viewer(s, Kind::mute), command(VideoCommand::Kind::set_muted, true));
  EXPECT_EQ(viewer(s, Kind::mute), command(VideoCommand::Kind::set_muted, false));

  video(s, video_event(Event::opened, 4s));
  EXPECT_EQ(viewer(s, Kind::play_pause), command(VideoCommand::Kind::pause));
  // The flag changes with the press itself, without waiting for an event from the player.
  EXPECT_FALSE(v.playing);
  KeyPress space;
  space.named = KeyPress::Named::picker_step;
  space.direction = 2;
  EXPECT_EQ(run(s, MessageTag::key, space), command(VideoCommand::Kind::play)) << "the play key";
  EXPECT_TRUE(v.playing);

  // 1.5 of the length is held to 1, giving 4 seconds; 0.25 gives 1 second.
  EXPECT_EQ(seek_to(s, 1.5f), command(VideoCommand::Kind::seek, false, 4s)) << "clamped to the end";
  EXPECT_EQ(seek_to(s, 0.25f), command(VideoCommand::Kind::seek, false, 1s));
  EXPECT_EQ(v.video_position, VideoTime(1s));
  EXPECT_TRUE(viewer(s, Kind::seek_release).is_nothing()) << "released without a drag";

  // Play after the end starts over.
  video(s, video_event(Event::ended));
  // Only a play command goes out, while the viewer clears its ended flag and moves its position
  // back to 0.
  EXPECT_EQ(viewer(s, Kind::play_pause), command(VideoCommand::Kind::play));
  EXPECT_FALSE(v.ended);
  EXPECT_EQ(v.video_position, VideoTime(0));
  // A seek after the end clears it too.
  video(s, video_event(Event::ended));
  seek_to(s, 0.5f);
  EXPECT_FALSE(v.ended);
}

TEST(ViewerVideo, APictureHasNoVideoControls) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  // Loaded first, so the controls are refused because this is a picture and not because it is
  // still loading.
  viewer(s, loaded(s.media_viewer->load_generation, 4, 3));
  for (Kind k : {Kind::play_pause, Kind::mute, Kind::seek_release}) EXPECT_TRUE(viewer(s, k).is_nothing());
  EXPECT_TRUE(seek_to(s, 0.5f).is_nothing());
  // The event bears the current generation, so being a picture is what keeps the frame out.
  video(s, video_event(Event::frame, 1s));
  EXPECT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::image);
  EXPECT_FALSE(s.media_viewer->muted);
}

}  // namespace
}  // namespace tegul::chat
