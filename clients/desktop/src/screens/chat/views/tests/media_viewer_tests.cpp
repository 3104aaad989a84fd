#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "fixture.hpp"
#include "i18n/language.hpp"
#include "media/intake.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/conversation/viewer_video.hpp"
#include "ui/fonts.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace std::chrono_literals;
using views::testing::add_conversation;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;
using Kind = ViewerMessage::Kind;

constexpr MessageId notes_message = 5015;  // "Tenho, posso tirar foto das notas do capítulo 12."
constexpr MessageId photos_message = 5040;
const std::string photos_text = "Fotos da trilha de domingo";

// A picture with something to see in it: a sky over a slope.
themes::ImageHandle photo(std::uint32_t w, std::uint32_t h, std::uint8_t tint) {
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
      const bool ground = y * 3 > h * 2 - x * h / w / 2;
      p[0] = static_cast<std::uint8_t>(ground ? 60 + tint : 120 + 100 * y / h);
      p[1] = static_cast<std::uint8_t>(ground ? 110 + 60 * x / w : 170 + 60 * y / h);
      p[2] = static_cast<std::uint8_t>(ground ? 50 : 235 - tint);
      p[3] = 255;
    }
  }
  return themes::make_image_handle(w, h, std::move(px));
}

records::Attachment attachment(std::uint8_t n, std::string name, std::string type, std::uint64_t size) {
  records::Attachment a;
  a.id = chat::testing::id(n);
  a.filename = std::move(name);
  a.content_type = std::move(type);
  a.url = "/api/attachments/" + std::to_string(n);
  a.size_bytes = size;
  return a;
}

const records::Attachment notes = attachment(90, "notas-capitulo-12.png", "image/png", 845'000);
const records::Attachment trail = attachment(91, "trilha-serra.jpg", "image/jpeg", 3'400'000);
const records::Attachment falls = attachment(92, "cachoeira.mp4", "video/mp4", 18'000'000);

// The sample's conversation with three media: a picture of the notes, then
// the trail's picture and the waterfall's video in the newest message. The
// pictures' previews are at hand, as after their first load.
Sample with_media(std::string trail_name = trail.filename) {
  Sample sm = sample();
  add_conversation(sm);
  ChatState& s = sm.state;
  s.unread_divider.reset();
  s.layer_animations.motion_allowed = false;
  MessageTree& tree = s.messages[*s.open_conversation];
  tree.at(notes_message).attachments = {notes};
  Message photos = tree.at(5039);
  photos.id = photos_message;
  photos.content = photos_text;
  photos.created_at.seconds += 60;
  photos.reactions.clear();
  records::Attachment named = trail;
  named.filename = std::move(trail_name);
  photos.attachments = {named, falls};
  tree.emplace(photos.id, std::move(photos));
  s.attachment_media.images[notes.id] = photo(300, 220, 10);
  s.attachment_media.images[trail.id] = photo(340, 230, 60);
  return sm;
}

ChatMessage viewer(ViewerMessage m) { return message(MessageTag::key, std::move(m)); }

ViewerMessage loaded_picture(const ChatState& s, std::uint32_t w, std::uint32_t h, bool whole = false) {
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  m.generation = s.media_viewer->load_generation;
  m.image = photo(whole ? w : w / 2, whole ? h : h / 2, 60);
  m.image_width = w;
  m.image_height = h;
  m.whole = whole;
  return m;
}

// The current item's video file, or the reason it cannot be shown.
ViewerMessage loaded_video(const ChatState& s) {
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  m.generation = s.media_viewer->load_generation;
  m.video_file = "/tmp/cachoeira.mp4";
  return m;
}
ViewerMessage load_failed(const ChatState& s, std::string text) {
  ViewerMessage m;
  m.kind = Kind::media_loaded;
  m.generation = s.media_viewer->load_generation;
  m.error = std::move(text);
  return m;
}

ViewerMessage video_event(const ChatState& s, ViewerVideoEvent e) {
  ViewerMessage m;
  m.kind = Kind::video_event;
  m.generation = s.media_viewer->load_generation;
  m.video = std::move(e);
  return m;
}

ViewerVideoEvent opened(VideoTime length, bool sound) {
  ViewerVideoEvent e;
  e.kind = ViewerVideoEvent::Kind::opened;
  e.time = length;
  e.has_audio = sound;
  return e;
}

ViewerVideoEvent frame(VideoTime at) {
  ViewerVideoEvent e;
  e.kind = ViewerVideoEvent::Kind::frame;
  e.image = photo(640, 360, 120);
  e.width = 640;
  e.height = 360;
  e.time = at;
  return e;
}

// Clicks the trail's picture in its row, below the message's text.
void click_trail_picture(Screen& screen) {
  const auto text = screen.h.find_text(photos_text);
  ASSERT_TRUE(text);
  screen.h.click({text->x + 60, text->y + text->height + 60});
  screen.h.frame();
}

template <class T>
std::vector<T> actions_of(const std::vector<ChatAction>& actions, ActionTag tag) {
  std::vector<T> out;
  for (const ChatAction& a : actions) {
    if (a.tag == tag) out.push_back(a.as<T>());
    if (a.tag == ActionTag::batch)
      for (const ChatAction& b : a.as<ActionList>())
        if (b.tag == tag) out.push_back(b.as<T>());
  }
  return out;
}

std::string glyph(char32_t code_point) { return ui::icon_text(code_point); }

// A click on a picture opens it where it stands in the conversation's
// gallery; the arrows, the keys and the thumbnails step through it, each
// step loading the item afresh, and the media keeps its width whether or not
// an arrow stands beside it.
TEST(MediaViewer, OpensFromAPictureAndStepsThroughTheConversation) {
  Sample sm = with_media();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  click_trail_picture(screen);
  ASSERT_TRUE(s.media_viewer);
  EXPECT_EQ(s.media_viewer->position, 1u);
  auto loads = actions_of<ViewerLoad>(screen.actions(), ActionTag::load_viewer_media);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].item.id, trail.id);
  for (const char* t : {"Bruno Lima", "Carregando…"}) EXPECT_TRUE(screen.h.find_text(t)) << t;
  EXPECT_TRUE(screen.h.find_text("Hoje, " + clock_time_label(s.messages[*s.open_conversation].at(photos_message).created_at) +
                                 " \xC2\xB7 trilha-serra.jpg \xC2\xB7 2 de 3"));

  screen.send(viewer(loaded_picture(s, 4000, 3000)));
  ASSERT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::image);
  EXPECT_EQ(s.media_viewer->media.width, 4000u) << "the zoom works on the whole picture's size";
  EXPECT_TRUE(screen.h.find_text("Roda do mouse dá zoom · arraste para mover"));
  screen.send(viewer(loaded_picture(s, 4000, 3000, true)));
  ASSERT_TRUE(s.media_viewer->media.full);
  EXPECT_EQ(s.media_viewer->media.full->width, 4000u);

  const auto middle = screen.h.find_id("viewer-media");
  ASSERT_TRUE(middle);
  struct Step {
    const char* how;
    std::uint64_t position;
    const char* counter;
  };
  const Step steps[] = {{"next arrow", 2, "3 de 3"}, {"previous key", 1, "2 de 3"}, {"previous arrow", 0, "1 de 3"},
                        {"next key", 1, "2 de 3"},   {"thumbnail 2", 2, "3 de 3"},   {"thumbnail 0", 0, "1 de 3"}};
  for (const Step& step : steps) {
    const std::string how = step.how;
    if (how == "next arrow") ASSERT_TRUE(screen.h.click_id("viewer-next"));
    if (how == "previous arrow") ASSERT_TRUE(screen.h.click_id("viewer-previous"));
    if (how.starts_with("thumbnail")) ASSERT_TRUE(screen.h.click_id("viewer-thumbnail-" + how.substr(10)));
    if (how.ends_with("key")) {
      KeyPress key;
      key.named = KeyPress::Named::picker_step;
      key.direction = how == "next key" ? 1 : 0;
      key.pressed = true;
      screen.send(message(MessageTag::key, key));
    }
    screen.h.frame();
    ASSERT_EQ(s.media_viewer->position, step.position) << how;
    EXPECT_EQ(s.media_viewer->media.kind, ViewerMedia::Kind::loading) << how;
    EXPECT_TRUE(screen.h.find_text("Carregando…")) << how;
    EXPECT_EQ(actions_of<ViewerLoad>(screen.actions(), ActionTag::load_viewer_media).size(), 1u) << how;
    const auto area = screen.h.find_id("viewer-media");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->x, middle->x) << how;
    EXPECT_EQ(area->width, middle->width) << how;
    EXPECT_EQ(screen.h.find_id("viewer-previous")->width, 52) << how;
    EXPECT_EQ(screen.h.find_id("viewer-next")->width, 52) << how;
  }
  EXPECT_TRUE(screen.h.find_text(viewer_time_label(s.messages[*s.open_conversation].at(notes_message).created_at,
                                                   s.utc_now()) +
                                 " \xC2\xB7 notas-capitulo-12.png \xC2\xB7 1 de 3"));
  ASSERT_TRUE(screen.h.click_id("viewer-thumbnail-0"));
  screen.h.frame();
  EXPECT_TRUE(screen.actions().empty()) << "the current item is not loaded again";
}

// Opening the viewer, its pictures arriving, stepping and zooming are laid
// over the screen as it was built: nothing beneath is built again (the memo
// check comparing it with a fresh build all the while), also when the clock's
// ticks that found nothing due came before each step, and so is closing it
// with Escape. A reply from the viewer fills the composer beneath, and
// builds it again.
TEST(MediaViewer, OpensLoadsAndStepsOverTheScreenAsItWasBuilt) {
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "memo check on" : "memo check off, builds counted");
    Sample sm = with_media();
    Screen screen(sm.state);
    ChatState& s = screen.state();
    screen.h.check_memoised(checked);
    screen.send(message(MessageTag::idle_12));
    const std::uint64_t revision = s.screen_revision;
    ViewerMessage next;
    next.kind = Kind::next;
    ViewerMessage wheel;
    wheel.kind = Kind::viewer_wheel;
    wheel.amount = 2;
    wheel.width = 1200;
    wheel.height = 800;
    const std::vector<std::pair<const char*, std::function<ChatMessage()>>> steps = {
        {"open", [] { return message(MessageTag::open_viewer, notes.id); }},
        {"fitted copy", [&] { return viewer(loaded_picture(s, 4000, 3000)); }},
        {"whole picture", [&] { return viewer(loaded_picture(s, 4000, 3000, true)); }},
        {"wheel", [&] { return viewer(wheel); }},
        {"next", [&] { return viewer(next); }},
        {"next picture", [&] { return viewer(loaded_picture(s, 800, 600)); }},
    };
    for (const auto& [what, make] : steps) {
      screen.send(message(MessageTag::second_tick));
      tk::lazy_work() = {};
      screen.send(make());
      screen.h.frame();
      ASSERT_TRUE(s.media_viewer) << what;
      if (!checked) EXPECT_EQ(tk::lazy_work().built, 0u) << what << ": the screen beneath kept";
      if (std::string(what) == "wheel") EXPECT_GT(s.media_viewer->zoom.zoom, 1.0f);
    }
    EXPECT_EQ(s.media_viewer->position, 1u);
    EXPECT_EQ(s.media_viewer->media.width, 800u);
    EXPECT_EQ(s.screen_revision, revision);

    // Closed with Escape, it leaves the screen beneath as it was too.
    tk::lazy_work() = {};
    screen.send(message(MessageTag::escape));
    screen.h.frame();
    EXPECT_FALSE(s.media_viewer);
    if (!checked) EXPECT_EQ(tk::lazy_work().built, 0u) << "closed: the screen beneath kept";
    EXPECT_EQ(s.screen_revision, revision);
    EXPECT_TRUE(screen.h.memo_differences().empty());

    screen.send(message(MessageTag::open_viewer, notes.id));

    ViewerMessage reply;
    reply.kind = Kind::reply;
    screen.send(viewer(reply));
    screen.h.frame();
    EXPECT_FALSE(s.media_viewer);
    EXPECT_TRUE(s.reply_to);
    EXPECT_NE(s.screen_revision, revision) << "the composer beneath shows the reply";
  }
}

// A notice that comes while the viewer shows a picture stands clear of the
// viewer's top bar, its hint and its thumbnails, in a middling window and a
// large one; once the viewer closes it goes back to the window's foot.
TEST(MediaViewer, ANoticeLeavesTheViewersBarsHintAndThumbnailsUncovered) {
  for (const tk::Size size : {tk::Size{1280, 800}, tk::Size{1920, 1080}}) {
    SCOPED_TRACE(size.width);
    Sample sm = with_media();
    Screen screen(sm.state, size);
    ChatState& s = screen.state();
    click_trail_picture(screen);
    ASSERT_TRUE(s.media_viewer);
    screen.send(viewer(loaded_picture(s, 4000, 3000)));
    s.notice = "O catálogo de plugins não está disponível no servidor.";
    screen.send(message(MessageTag::idle_12));
    const auto notice = screen.h.find_id("information-notice");
    ASSERT_TRUE(notice);
    for (const char* id : {"viewer-close", "viewer-thumbnails"}) {
      const auto part = screen.h.find_id(id);
      ASSERT_TRUE(part) << id;
      EXPECT_FALSE(notice->intersects(*part)) << id;
    }
    const auto hint = screen.h.find_text("Roda do mouse dá zoom · arraste para mover");
    ASSERT_TRUE(hint);
    EXPECT_FALSE(notice->intersects(*hint));
    EXPECT_LE(notice->bottom(), float(size.height));
    if (size.width == 1920) views::testing::save_png(screen.h, "media_viewer_notice");

    screen.send(message(MessageTag::escape));
    screen.h.frame();
    ASSERT_FALSE(s.media_viewer);
    const auto at_foot = screen.h.find_id("information-notice");
    ASSERT_TRUE(at_foot);
    EXPECT_GT(at_foot->y, float(size.height) / 2) << "back near the window's foot";
  }
}

// A video: "Abrindo o vídeo…" and no bar until the player has the file,
// then a click on the stage or the play button plays and pauses, the sound
// button mutes, and a drag of the slider seeks once it is let go.
TEST(MediaViewer, PlaysPausesSeeksAndMutesAVideo) {
  Sample sm = with_media();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  click_trail_picture(screen);
  ASSERT_TRUE(screen.h.click_id("viewer-next"));
  screen.h.frame();
  ASSERT_EQ(s.media_viewer->gallery[s.media_viewer->position].id, falls.id);
  screen.actions();
  screen.send(viewer(loaded_video(s)));
  EXPECT_EQ(actions_of<VideoStart>(screen.actions(), ActionTag::play_video).size(), 1u);
  EXPECT_TRUE(screen.h.find_text("Abrindo o vídeo…"));
  EXPECT_FALSE(screen.h.find_id("video-seek"));

  screen.send(viewer(video_event(s, opened(75s, true))));
  EXPECT_TRUE(screen.h.find_text("Abrindo o vídeo…")) << "no frame yet";
  screen.send(viewer(video_event(s, frame(59s))));
  EXPECT_FALSE(screen.h.find_text("Abrindo o vídeo…"));
  for (const char* t : {"0:59", "1:15"}) EXPECT_TRUE(screen.h.find_text(t)) << t;
  EXPECT_FALSE(screen.h.find_id("video-play-mark")) << "playing";
  EXPECT_TRUE(screen.h.find_text(glyph(assets::icon_pause)));

  const auto commands = [&] { return actions_of<VideoCommand>(screen.actions(), ActionTag::video_command); };
  ASSERT_TRUE(screen.h.click_id("viewer-media"));
  screen.h.frame();
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, VideoCommand::Kind::pause);
  EXPECT_TRUE(screen.h.find_id("video-play-mark"));
  ASSERT_TRUE(screen.h.click_id("video-play"));
  screen.h.frame();
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, VideoCommand::Kind::play);
  EXPECT_FALSE(screen.h.find_id("video-play-mark"));

  ASSERT_TRUE(screen.h.click_id("video-sound"));
  screen.h.frame();
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, VideoCommand::Kind::set_muted);
  EXPECT_TRUE(sent[0].muted);
  EXPECT_TRUE(screen.h.find_text(glyph(assets::icon_volume_x)));

  // Dragged to the middle: the elapsed time follows the handle, and the
  // player seeks only once it is let go.
  const auto seek = screen.h.find_id("video-seek");
  ASSERT_TRUE(seek);
  screen.h.move_to({seek->x + seek->width * 0.2f, seek->center().y});
  screen.h.press(tk::MouseButton::Left);
  screen.h.move_to({seek->x + seek->width * 0.5f, seek->center().y});
  screen.h.frame();
  EXPECT_TRUE(s.media_viewer->seeking);
  EXPECT_TRUE(commands().empty());
  screen.send(viewer(video_event(s, frame(60s))));
  const std::uint64_t dragged = static_cast<std::uint64_t>(75.0 * s.media_viewer->seek_fraction);
  EXPECT_TRUE(screen.h.find_text(video_time_label(dragged))) << "not the playing position";
  screen.h.release(tk::MouseButton::Left);
  screen.h.frame();
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, VideoCommand::Kind::seek);
  EXPECT_NEAR(std::chrono::duration<double>(sent[0].position).count(), 37.5, 0.5);

  ViewerVideoEvent ended;
  ended.kind = ViewerVideoEvent::Kind::ended;
  screen.send(viewer(video_event(s, ended)));
  EXPECT_TRUE(screen.h.find_id("video-play-mark"));
  EXPECT_EQ(screen.h.find_text(glyph(assets::icon_rotate_ccw)).has_value(), true) << "replay on the mark and the button";
}

// The bar's labels and its sound button, from what the player said.
TEST(MediaViewer, VideoBarFollowsThePlayer) {
  views::testing::prepare_text();
  struct Case {
    const char* name;
    std::optional<VideoTime> length;
    VideoTime position;
    std::optional<float> scrub;
    bool sound, muted;
    std::vector<std::string> shown;
    bool sound_button;
  };
  const Case cases[] = {
      {"59 s", 120s, 59s, std::nullopt, true, false, {"0:59", "2:00", glyph(assets::icon_volume)}, true},
      {"an hour", 4000s, 3600s, std::nullopt, true, false, {"1:00:00", "1:06:40"}, true},
      {"dragged", 100s, 10s, 0.25f, true, false, {"0:25", "1:40"}, true},
      {"muted", 100s, 0s, std::nullopt, true, true, {glyph(assets::icon_volume_x)}, true},
      {"no sound", 100s, 0s, std::nullopt, false, false, {"0:00", "1:40"}, false},
      {"no length", std::nullopt, 5s, std::nullopt, true, false, {"0:05", "0:00"}, false},
  };
  for (const Case& c : cases) {
    MediaViewer v;
    v.media.kind = ViewerMedia::Kind::video_frame;
    v.video_length = c.length;
    v.video_position = c.position;
    v.seeking = c.scrub.has_value();
    v.seek_fraction = c.scrub.value_or(0);
    v.has_audio = c.sound;
    v.muted = c.muted;
    v.playing = true;
    auto h = views::testing::harness([v] { return video_controls_bar(v); }, {700, 80});
    for (const std::string& t : c.shown) EXPECT_TRUE(h.find_text(t)) << c.name << ": " << t;
    EXPECT_EQ(h.find_id("video-sound").has_value(), c.sound_button) << c.name;
  }
}

// A picture that cannot be shown says why and offers the computer's
// program, which opens the attachment.
TEST(MediaViewer, ShowsTheFailureWithTheOpenButton) {
  Sample sm = with_media();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  click_trail_picture(screen);
  screen.send(viewer(load_failed(s, "Não consegui abrir essa imagem.")));
  EXPECT_TRUE(screen.h.find_text("Não consegui abrir essa imagem."));
  screen.actions();
  const auto media = screen.h.find_id("viewer-media");
  ASSERT_TRUE(media);
  const auto button = screen.h.find_text("Abrir no programa do computador");
  ASSERT_TRUE(button);
  EXPECT_TRUE(media->contains(button->center())) << "the button of the failure, not the tip of the top bar's";
  screen.h.click(button->center());
  screen.h.frame();
  const auto opened = actions_of<OpenAttachment>(screen.actions(), ActionTag::open_attachment);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, trail.id);
  EXPECT_TRUE(s.media_viewer) << "the viewer stays open";
}

// Escape, the close button and a press outside the panel each close it,
// and the conversation under it answers again.
TEST(MediaViewer, ClosesOnEscapeTheCloseButtonAndAPressOutside) {
  Sample sm = with_media();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  const char* ways[] = {"escape", "close button", "outside"};
  for (const std::string way : ways) {
    click_trail_picture(screen);
    ASSERT_TRUE(s.media_viewer) << way;
    if (way == "escape") screen.key(tk::Key::named(tk::Named::Escape));
    if (way == "close button") ASSERT_TRUE(screen.h.click_id("viewer-close"));
    if (way == "outside") screen.h.click({400, 30});
    screen.h.frame();
    EXPECT_FALSE(s.media_viewer) << way;
    EXPECT_FALSE(screen.h.find_id("media-viewer")) << way;
    // The hover follows the pointer that stayed put: on the picture after
    // Escape, over the top bar after the press outside.
    if (way == "escape") EXPECT_EQ(s.hovered_message, photos_message);
    if (way == "outside") EXPECT_EQ(s.hovered_message, std::nullopt);
  }
  // The pointer moved over another message while the viewer was open: that
  // one is lit once the viewer goes, and the picture's is not.
  const MessageId before = 5039;
  const auto before_text = screen.h.find_text(s.messages.at(*s.open_conversation).at(before).content);
  ASSERT_TRUE(before_text);
  click_trail_picture(screen);
  ASSERT_TRUE(s.media_viewer);
  screen.h.move_to({before_text->x + 20, before_text->y + 4});
  screen.key(tk::Key::named(tk::Named::Escape));
  screen.h.frame();
  EXPECT_EQ(s.hovered_message, before);
  ASSERT_TRUE(screen.h.click_id("composer-input"));
  EXPECT_EQ(screen.h.focused(), "composer-input") << "the screen under it takes clicks";
  screen.h.type_text("ok");
  screen.h.frame();
  EXPECT_EQ(s.draft, "ok") << "and keys";
}

// A profile photo opens alone: no arrows, no strip, no reply or forward;
// its title is its own, the kind alone below it. A file name is cut after
// 46 characters.
TEST(MediaViewer, ShowsWhatTheItemHas) {
  Sample sm = with_media();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  UserProfile ana = chat::testing::user(2, "Ana Souza");
  ana.avatar_url = "/api/users/ana/avatar.png";
  screen.send(message(MessageTag::open_viewer_single, ana));
  ASSERT_TRUE(s.media_viewer);
  EXPECT_TRUE(screen.h.find_text("Foto de Ana Souza"));
  EXPECT_TRUE(screen.h.find_text("Imagem"));
  EXPECT_FALSE(screen.h.find_id("viewer-thumbnails"));
  EXPECT_FALSE(screen.h.find_text(glyph(assets::icon_chevron_left)));
  EXPECT_FALSE(screen.h.find_text(glyph(assets::icon_chevron_right)));
  EXPECT_FALSE(screen.h.find_text(glyph(assets::icon_reply)));
  EXPECT_TRUE(screen.h.find_text(glyph(assets::icon_download)));
  s.media_viewer->gallery[0].size_bytes = 2 * 1024 * 1024;
  screen.send(message(MessageTag::idle_186));
  EXPECT_TRUE(screen.h.find_text("Imagem \xC2\xB7 " + media::file_size_label(2 * 1024 * 1024) + " \xC2\xB7 1 de 1"));
  screen.key(tk::Key::named(tk::Named::Escape));

  const std::string name46(46, 'a'), name47 = std::string(46, 'b') + "c";
  for (const std::string& name : {name46, name47}) {
    Sample named = with_media(name);
    Screen other(named.state);
    click_trail_picture(other);
    const std::string shown = name.size() == 46 ? name46 : std::string(45, 'b') + "\xE2\x80\xA6";
    EXPECT_TRUE(other.h.find_text(viewer_time_label(named.state.messages[*named.state.open_conversation]
                                                        .at(photos_message)
                                                        .created_at,
                                                    named.state.utc_now()) +
                                  " \xC2\xB7 " + shown + " \xC2\xB7 2 de 3"))
        << name.size();
  }
}

// For people to look at: a picture and a playing video in both palettes,
// one with a long file name, and the picture in Russian.
TEST(MediaViewer, Pictures) {
  views::testing::RichGraphics rich(true);
  const std::string long_name = "fotos-da-trilha-da-serra-da-mantiqueira-no-domingo-de-manha-com-todo-mundo.jpg";
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    const std::string palette = mode ? "light" : "dark";
    {
      Sample sm = with_media(long_name);
      Screen screen(sm.state, {1280, 860});
      click_trail_picture(screen);
      screen.send(viewer(loaded_picture(screen.state(), 1600, 1100)));
      const auto close = screen.h.find_id("viewer-close");
      ASSERT_TRUE(close);
      screen.h.move_to(close->center());
      screen.h.advance(1s);
      EXPECT_TRUE(screen.h.find_text("Fechar (Esc)"));
      EXPECT_TRUE(views::testing::save_png(screen.h, "media_viewer_picture_" + palette));
      if (mode == 0) {
        // Zoomed in on the whole picture, once it has come.
        screen.send(viewer(loaded_picture(screen.state(), 1600, 1100, true)));
        const auto media = screen.h.find_id("viewer-media");
        ASSERT_TRUE(media);
        screen.h.scroll(media->center(), {tk::ScrollDelta::Unit::Lines, 0, 6});
        screen.h.frame();
        EXPECT_GT(screen.state().media_viewer->zoom.zoom, 3.0f);
        EXPECT_TRUE(views::testing::save_png(screen.h, "media_viewer_zoomed_dark"));
      }
    }
    {
      Sample sm = with_media();
      Screen screen(sm.state, {1280, 860});
      ChatState& s = screen.state();
      click_trail_picture(screen);
      screen.h.click_id("viewer-next");
      screen.h.frame();
      screen.send(viewer(loaded_video(s)));
      screen.send(viewer(video_event(s, opened(95s, true))));
      screen.send(viewer(video_event(s, frame(32s))));
      ViewerMessage pause;
      pause.kind = Kind::play_pause;
      screen.send(viewer(pause));
      EXPECT_TRUE(views::testing::save_png(screen.h, "media_viewer_video_" + palette));
    }
  }
  views::testing::set_appearance(0);
  i18n::set_current_language(settings::Language::ru);
  {
    Sample sm = with_media(long_name);
    Screen screen(sm.state, {1280, 860});
    click_trail_picture(screen);
    screen.send(viewer(load_failed(screen.state(), tr("Não consegui abrir essa imagem."))));
    EXPECT_TRUE(views::testing::save_png(screen.h, "media_viewer_failed_ru"));
    EXPECT_TRUE(views::testing::texts_outside(screen.h).empty());
  }
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
