// GIFs in the feed: a card while loading, the link when it failed, and the
// picture playing on the shared clock while it may, by itself, under the
// pointer or from its badge; larger when pressed, with the link's buttons.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/lazy.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using i18n::tr;
using chat::testing::user;

const std::string link = "https://media.giphy.com/media/xT9IgG50Fb7Mi0prBC/giphy.gif";
constexpr MessageId gif_message_id = 6000;

// Frames of one solid colour each, `width` × `height`.
std::shared_ptr<const GifFrames> solid_frames(std::uint32_t width, std::uint32_t height,
                                              std::vector<std::uint32_t> delays) {
  static constexpr std::uint8_t colours[][3] = {{230, 90, 60}, {60, 170, 230}, {120, 200, 90}, {240, 200, 60}};
  auto f = std::make_shared<GifFrames>();
  for (std::size_t i = 0; i < delays.size(); ++i) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
      const auto* c = colours[i % 4];
      pixels[p] = c[0], pixels[p + 1] = c[1], pixels[p + 2] = c[2], pixels[p + 3] = 255;
    }
    f->frames.push_back(themes::make_image_handle(width, height, std::move(pixels)));
  }
  f->delays_ms = std::move(delays);
  f->byte_size = std::uint64_t(width) * height * 4 * f->frames.size();
  return f;
}

// The frame of `frames` the window shows, if any.
std::optional<std::size_t> frame_drawn(tk::testing::Harness& h, const GifFrames& frames) {
  for (const tk::draw::Command& c : h.display_list(h.main()).commands()) {
    const auto* picture = std::get_if<tk::draw::Picture>(&c);
    if (!picture) continue;
    for (std::size_t i = 0; i < frames.frames.size(); ++i)
      if (picture->image.id() == frames.frames[i]->id) return i;
  }
  return std::nullopt;
}

using Motion = chat::testing::MotionScope;

TEST(GifView, ShowsACardWhileLoadingAndTheLinkWhenItFailed) {
  ChatState s = chat::testing::signed_in();
  struct Case {
    const char* what;
    std::optional<GifCacheEntry::Kind> entry;
    std::optional<std::string> address;
    std::optional<std::string> text;  // shown
    bool empty;
  };
  const Case cases[] = {
      {"nothing yet", std::nullopt, link, "Carregando GIF…", false},
      {"loading", GifCacheEntry::Kind::loading, std::nullopt, "Carregando GIF…", false},
      {"a failed link", GifCacheEntry::Kind::failed, link, link, false},
      {"a failed attachment", GifCacheEntry::Kind::failed, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    s.gifs.cache.clear();
    if (c.entry) s.gifs.cache[link] = {*c.entry, nullptr};
    auto h = harness([&] { return Element(tk::column<ChatMessage>({gif_viewer_view(s, link, c.address)})); });
    if (c.text) EXPECT_TRUE(h.find_text(*c.text)) << c.what;
    if (c.empty) EXPECT_TRUE(drawn_texts(h).empty()) << c.what;
  }
}

TEST(GifView, PictureSizesAndTheBadge) {
  EXPECT_EQ(gif_picture_size(300, 150, false), (tk::Size{300, 150}));
  EXPECT_EQ(gif_picture_size(300, 150, true), (tk::Size{520, 260})) << "520 px wide";
  EXPECT_EQ(gif_picture_size(100, 80, true), (tk::Size{200, 160})) << "at most twice its size";

  ChatState s = chat::testing::signed_in();
  const std::string play = "\xEE\x84\xBC", pause = "\xEE\x84\xAE";  // U+E13C, U+E12E
  s.gifs.cache[link] = {GifCacheEntry::Kind::loaded, solid_frames(80, 60, {100})};
  auto still = harness([&] { return Element(tk::column<ChatMessage>({gif_viewer_view(s, link, link)})); });
  EXPECT_FALSE(still.find_text(play)) << "one frame: no badge";
  EXPECT_FALSE(still.find_text(pause));

  s.gifs.cache[link] = {GifCacheEntry::Kind::loaded, solid_frames(80, 60, {100, 100})};
  s.gifs.enlarged.insert(link);
  auto h = harness([&] { return Element(tk::column<ChatMessage>({gif_viewer_view(s, link, link)})); });
  EXPECT_TRUE(h.find_text(play)) << "not playing yet";
  for (const char* text : {"Copiar link", "Abrir no navegador", "GIPHY"}) EXPECT_TRUE(h.find_text(tr(text))) << text;
  ASSERT_TRUE(h.click_text(tr("Copiar link")));
  ASSERT_TRUE(h.click_text(play));
  std::vector<GifMessage::Kind> kinds;
  for (const ChatMessage& m : published(h)) {
    if (m.tag == MessageTag::gif_picker) kinds.push_back(m.arg<GifBox>()->kind);
  }
  EXPECT_NE(std::ranges::find(kinds, GifMessage::Kind::copy_link), kinds.end());
  EXPECT_NE(std::ranges::find(kinds, GifMessage::Kind::start), kinds.end());

  s.gifs.started.insert(link);
  auto playing = harness([&] { return Element(tk::column<ChatMessage>({gif_viewer_view(s, link, link)})); });
  EXPECT_TRUE(playing.find_text(pause));
  auto attachment = harness([&] { return Element(tk::column<ChatMessage>({gif_viewer_view(s, link, std::nullopt)})); });
  EXPECT_FALSE(attachment.find_text(tr("Copiar link"))) << "an attachment has no link to offer";
}

// The sample conversation with Bruno's GIF link as its newest message, its
// frames decoded: three frames 100 ms each.
struct FeedGif {
  Sample sm = make();
  std::shared_ptr<const GifFrames> frames = solid_frames(240, 180, {100, 100, 100});
  Screen screen;
  Instant start = Instant{} + 10s;
  FeedGif() : screen(with_frames(sm, frames), {1280, 800}) {
    plan();
    screen.send(message(MessageTag::idle_12, {}));
  }

  static Sample make() {
    Sample sm = sample();
    add_conversation(sm);
    sm.state.unread_divider.reset();
    sm.state.layer_animations.motion_allowed = false;
    Message m = chat::testing::message(*sm.state.open_conversation, gif_message_id, user(3, "Bruno Lima"), link);
    m.created_at = json::Time{sample_now().seconds - 60, 0};
    sm.state.messages[*sm.state.open_conversation][m.id] = m;
    return sm;
  }
  static ChatState with_frames(Sample& sm, std::shared_ptr<const GifFrames> frames) {
    sm.state.gifs.cache[link] = {GifCacheEntry::Kind::loaded, std::move(frames)};
    return sm.state;
  }
  ChatState& state() { return screen.state(); }
  // What the application does after every update: the GIFs in view planned.
  void plan() { gif_preview_fetch_tasks(state()); }
  void tick(std::chrono::milliseconds since_start) {
    GifMessage t;
    t.kind = GifMessage::Kind::tick;
    if (!state().gifs.clock_start) {
      t.at = start;
      screen.send(gif_message(t));
    }
    t.at = start + since_start;
    screen.send(gif_message(t));
  }
  std::optional<std::size_t> shown() { return frame_drawn(screen.h, *frames); }
};

TEST(GifView, PlaysByItselfInTheFeedWhileInViewAndRedrawsOnlyItself) {
  Motion motion(true, false);
  FeedGif f;
  ASSERT_EQ(f.shown(), 0u);
  EXPECT_TRUE(animation_tick_needed(f.state())) << "one of the newest GIFs, autoplay on";
  f.tick(0ms);
  f.tick(150ms);
  EXPECT_EQ(f.shown(), 1u);
  const tk::Damage& damage = f.screen.h.damage(f.screen.h.main());
  EXPECT_FALSE(damage.full);
  EXPECT_LE(damage.repainted_area({1280, 800}), 250.0f * 190.0f) << "only the picture is drawn again";
  f.tick(250ms);
  EXPECT_EQ(f.shown(), 2u);
  f.tick(320ms);
  EXPECT_EQ(f.shown(), 0u) << "it loops";

  // Scrolled back to older messages, far from the GIF: it stops.
  ChatState& s = f.state();
  s.return_marker = std::pair{*s.open_conversation, MessageId{5002}};
  s.feed_bottom_distance = 3000;
  f.plan();
  EXPECT_FALSE(gif_is_animating(s, link));
  EXPECT_FALSE(animation_tick_needed(s));
  s.return_marker.reset();
  s.feed_bottom_distance = 0;
  f.plan();
  EXPECT_TRUE(animation_tick_needed(s));
  s.window_shown = false;
  EXPECT_FALSE(animation_tick_needed(s)) << "the window hidden";
}

// A tick that moves the GIF on to its next frame builds the GIF's row (and
// its body, which shows the picture) alone: the screen around the feed is
// kept and the feed's other rows keep their elements. A fresh build of the
// screen draws what the kept one does at every frame.
TEST(GifView, ANewFrameBuildsTheGifsRowAlone) {
  Motion motion(true, false);
  for (const bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "memo check" : "counting");
    FeedGif f;
    f.screen.h.check_memoised(checked);
    f.tick(0ms);
    for (const auto [at, frame] : {std::pair{150ms, 1u}, {250ms, 2u}, {320ms, 0u}}) {
      tk::lazy_work() = {};
      f.tick(at);
      EXPECT_EQ(f.shown(), frame);
      if (!checked) EXPECT_EQ(tk::lazy_work().built, 2u) << "the row and its body at " << at.count() << " ms";
      EXPECT_TRUE(f.screen.h.memo_differences().empty());
    }
  }
}

// A GIF that starts playing by itself while the screen stays as built (the
// feed scrolled it among the newest in view, and nothing else shown
// changed) moves on at the next tick as well.
TEST(GifView, AGifThatStartsByItselfUnderAKeptScreenPlaysAtTheNextTick) {
  Motion motion(true, false);
  FeedGif f;
  f.state().gifs.autoplay_keys.clear();
  f.screen.send(message(MessageTag::idle_12, {}));  // built while it stands still
  f.tick(0ms);
  f.tick(150ms);
  ASSERT_EQ(f.shown(), 0u);
  f.plan();  // in view again: it plays, with no other change to build the screen
  ASSERT_TRUE(gif_is_animating(f.state(), link));
  f.tick(250ms);
  EXPECT_EQ(f.shown(), 2u);
}

TEST(GifView, WithoutAutoplayItPlaysUnderThePointer) {
  Motion motion(true, false);
  FeedGif f;
  f.state().prefs.gif_autoplay = false;
  f.tick(150ms);
  EXPECT_EQ(f.shown(), 0u);
  EXPECT_FALSE(animation_tick_needed(f.state()));

  // The pointer over the picture (it spreads up and right of its badge in
  // its bottom-left corner): a frame comes from the clock.
  const auto badge = f.screen.h.find_text("\xEE\x84\xBC");
  ASSERT_TRUE(badge);
  const std::optional<tk::Rect> picture = tk::Rect{badge->center().x, badge->center().y - 100, 120, 100};
  f.screen.h.move_to(picture->center());
  f.screen.h.frame();
  EXPECT_EQ(f.state().gifs.hovered, link);
  EXPECT_TRUE(animation_tick_needed(f.state()));
  f.tick(150ms);
  EXPECT_EQ(f.shown(), 1u);
  f.screen.h.move_to({5, 5});
  f.screen.h.frame();
  EXPECT_FALSE(f.state().gifs.hovered);
  EXPECT_EQ(f.shown(), 0u);

  // A press makes it larger, another smaller.
  f.screen.h.click(picture->center());
  f.screen.h.frame();
  EXPECT_TRUE(f.state().gifs.enlarged.contains(link));
  EXPECT_TRUE(f.screen.h.find_text(tr("Abrir no navegador")));
}

TEST(GifView, TheLightModeAndReducedMotionPlayOnlyWhatTheBadgeStarted) {
  for (const auto& [rich, reduced] : {std::pair{false, false}, std::pair{true, true}}) {
    Motion motion(rich, reduced);
    FeedGif f;
    f.tick(150ms);
    EXPECT_EQ(f.shown(), 0u) << "not by itself";
    EXPECT_FALSE(animation_tick_needed(f.state()));
    ASSERT_TRUE(f.screen.h.click_text("\xEE\x84\xBC"));  // the play badge
    f.screen.h.frame();
    EXPECT_TRUE(f.state().gifs.started.contains(link));
    EXPECT_TRUE(animation_tick_needed(f.state()));
    f.tick(150ms);
    EXPECT_EQ(f.shown(), 1u);
    ASSERT_TRUE(f.screen.h.click_text("\xEE\x84\xAE"));  // pause
    f.screen.h.frame();
    EXPECT_EQ(f.shown(), 0u);
  }
}

// For people to look at: GIF rows playing (enlarged, with the link's
// buttons), paused, loading and failed, in both palettes.
TEST(GifView, Pictures) {
  Motion motion(true, false);
  for (std::uint8_t mode : {0, 1}) {
    set_appearance(mode);
    Sample sm = FeedGif::make();
    ChatState& s = sm.state;
    const Id c = *s.open_conversation;
    const std::string paused = "https://media.giphy.com/media/pausado/giphy.gif";
    const std::string loading = "https://media.giphy.com/media/carregando/giphy.gif";
    const std::string failed = "https://media.giphy.com/media/falhou/giphy.gif";
    MessageId id = gif_message_id + 1;
    for (const std::string* text : {&paused, &loading, &failed}) {
      Message m = chat::testing::message(c, id, user(id % 2 ? 2 : 4, id % 2 ? "Ana Souza" : "Carla Dias"), *text);
      m.created_at = json::Time{sample_now().seconds - 50 + std::int64_t(id - gif_message_id), 0};
      s.messages[c][id++] = m;
    }
    s.gifs.cache[link] = {GifCacheEntry::Kind::loaded, solid_frames(240, 135, {100, 100, 100})};
    s.gifs.cache[paused] = {GifCacheEntry::Kind::loaded, solid_frames(200, 120, {100, 100})};
    s.gifs.cache[loading] = {GifCacheEntry::Kind::loading, nullptr};
    s.gifs.cache[failed] = {GifCacheEntry::Kind::failed, nullptr};
    s.gifs.started.insert(link);
    s.gifs.enlarged.insert(link);
    s.gifs.clock_start = Instant{} + 1s;
    s.gifs.last_tick = Instant{} + 1s + 150ms;
    s.prefs.gif_autoplay = false;
    Screen screen(s, {1280, 1100});
    EXPECT_TRUE(save_png(screen.h, mode ? "gif_rows_light" : "gif_rows_dark"));
  }
  set_appearance(0);
}

}  // namespace
}  // namespace tegul::chat::views
