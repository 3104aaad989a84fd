#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/viewer.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;
using Kind = ViewerMessage::Kind;

ChatAction viewer(ChatState& s, ViewerMessage m) { return run(s, MessageTag::key, std::move(m)); }
ChatAction viewer(ChatState& s, Kind kind) {
  ViewerMessage m;
  m.kind = kind;
  return viewer(s, std::move(m));
}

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
  m.image = themes::make_image_handle(w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4));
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
  m.width = 800;
  m.height = 600;
  return m;
}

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
  EXPECT_EQ(v.position, 1u);
  EXPECT_TRUE(v.gallery[1].video);
  EXPECT_EQ(v.gallery[1].message->message, 2u);
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);
  EXPECT_TRUE(zoom_is_reset(v.zoom));
  ASSERT_EQ(load.tag, ActionTag::load_viewer_media);
  EXPECT_EQ(load.as<ViewerLoad>(), (ViewerLoad{s.viewer_generation, v.gallery[1]}));
}

TEST(Viewer, AnAttachmentThatIsNeitherPictureNorVideoOpensOutside) {
  ChatState s = with_gallery();
  ChatAction a = run(s, MessageTag::open_viewer, id(51));
  EXPECT_FALSE(s.media_viewer);
  ASSERT_EQ(a.tag, ActionTag::open_attachment);
  EXPECT_EQ(a.as<OpenAttachment>(), (OpenAttachment{id(51), "https://exemplo.test/a/51", "application/pdf", "arquivo51"}));
  EXPECT_TRUE(run(s, MessageTag::open_viewer, id(99)).is_nothing());
}

TEST(Viewer, ZoomsPansAndFitsOnlyAReadyPicture) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  ViewerZoom& z = s.media_viewer->zoom;

  // Still loading: the wheel and the pointer change nothing.
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 2));
  viewer(s, pointer(Kind::viewer_pointer_moved, 100, 100));
  EXPECT_TRUE(zoom_is_reset(z));

  EXPECT_TRUE(viewer(s, loaded(s.media_viewer->load_generation, 1600, 1200)).is_nothing());
  ASSERT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::image);
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 2));
  EXPECT_FLOAT_EQ(z.zoom, 1.5625f);
  viewer(s, pointer(Kind::viewer_pointer_moved, 400, 300));
  viewer(s, Kind::viewer_grab);
  EXPECT_TRUE(z.dragging);
  viewer(s, pointer(Kind::viewer_pointer_moved, 350, 300));
  EXPECT_GT(z.center.x, 0.5f);  // the picture follows the pointer to the left
  viewer(s, Kind::viewer_release);
  EXPECT_FALSE(z.dragging);

  viewer(s, Kind::viewer_grab);
  EXPECT_TRUE(viewer(s, Kind::viewer_fit).is_nothing());
  EXPECT_EQ(z.zoom, 1.0f);
  EXPECT_EQ(z.center, (media::ViewPoint{0.5f, 0.5f}));
  EXPECT_FALSE(z.dragging);
  EXPECT_EQ(z.cursor, (media::ViewPoint{350, 300}));  // fitting keeps the cursor
}

TEST(Viewer, SteppingLoadsTheNextItemAndIgnoresStaleLoads) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  std::uint64_t first = s.media_viewer->load_generation;
  EXPECT_TRUE(viewer(s, Kind::previous).is_nothing());
  viewer(s, loaded(first, 100, 100));
  viewer(s, pointer(Kind::viewer_wheel, 0, 0, 1));

  ChatAction next = viewer(s, Kind::next);
  ASSERT_EQ(next.tag, ActionTag::load_viewer_media);
  const MediaViewer& v = *s.media_viewer;
  EXPECT_EQ(v.position, 1u);
  EXPECT_GT(v.load_generation, first);
  EXPECT_EQ(next.as<ViewerLoad>().generation, v.load_generation);
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);
  EXPECT_TRUE(zoom_is_reset(v.zoom));

  viewer(s, loaded(first, 100, 100));  // the answer for the first item, too late
  EXPECT_EQ(v.media.kind, ViewerMedia::Kind::loading);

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
  go.position = 3;
  EXPECT_TRUE(viewer(s, go).is_nothing());
  go.position = 2;
  EXPECT_EQ(viewer(s, go).tag, ActionTag::load_viewer_media);
  EXPECT_TRUE(viewer(s, Kind::next).is_nothing());  // the last item
}

TEST(Viewer, ThePickerStepKeyStepsTheViewerWhileItIsOpen) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(50));
  s.picker_open = true;
  KeyPress step;
  step.named = KeyPress::Named::picker_step;
  step.direction = 1;
  EXPECT_EQ(run(s, MessageTag::key, step).tag, ActionTag::load_viewer_media);
  EXPECT_EQ(s.media_viewer->position, 1u);
  step.direction = 0;
  run(s, MessageTag::key, step);
  EXPECT_EQ(s.media_viewer->position, 0u);
  step.direction = 2;
  EXPECT_TRUE(run(s, MessageTag::key, step).is_nothing());
}

TEST(Viewer, AProfilePhotoOpensAloneAndCannotBeAnswered) {
  ChatState s = signed_in();
  UserProfile ana = user(2);
  EXPECT_TRUE(run(s, MessageTag::open_viewer_single, ana).is_nothing());
  EXPECT_FALSE(s.media_viewer);

  ana.avatar_url = "/api/users/2/avatar";
  ChatAction load = run(s, MessageTag::open_viewer_single, ana);
  ASSERT_EQ(load.tag, ActionTag::load_viewer_media);
  const ViewerItem& item = load.as<ViewerLoad>().item;
  EXPECT_EQ(item.url, "/api/users/2/avatar");
  EXPECT_EQ(item.content_type, "image/jpeg");
  EXPECT_EQ(item.title, "Foto de Ana");
  EXPECT_FALSE(item.message);
  EXPECT_TRUE(viewer(s, Kind::reply).is_nothing());
  EXPECT_TRUE(s.media_viewer);
}

TEST(Viewer, ReplyAndForwardCloseTheViewerOnTheItemsMessage) {
  ChatState s = with_gallery();
  run(s, MessageTag::open_viewer, id(53));
  viewer(s, Kind::reply);
  EXPECT_FALSE(s.media_viewer);
  ASSERT_TRUE(s.reply_to);
  EXPECT_EQ(s.reply_to->message, 2u);

  run(s, MessageTag::open_viewer, id(50));
  viewer(s, Kind::forward);
  EXPECT_FALSE(s.media_viewer);
  ASSERT_TRUE(s.forward_dialog);
  EXPECT_EQ(s.forward_dialog->message_id, 1u);
}

TEST(Viewer, MessagesForAClosedViewerDoNothing) {
  ChatState s = with_gallery();
  for (Kind k : {Kind::next, Kind::viewer_grab, Kind::viewer_fit, Kind::open_externally}) {
    EXPECT_TRUE(viewer(s, k).is_nothing());
  }
  EXPECT_FALSE(s.media_viewer);
}

}  // namespace
}  // namespace tegul::chat
