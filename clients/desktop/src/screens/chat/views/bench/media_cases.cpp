// Pictures and animation, light renderer unless said: the media viewer at
// 1,000 messages, a click on a 12-megapixel JPEG (4000 x 3000) attached to
// the newest message, timed on the wall clock until the fitted picture is
// on screen, the decodes running on a thread of their own as the blocking
// pool runs them and the interface thread drawing its frames meanwhile;
// beside it the time to decode that picture alone, the longest single step
// of the interface thread in that time (the whole picture's arrival after
// it included, and the frame that shows the fitted picture once its copy
// at the size shown is made on a worker) and a full repaint of the same
// window on the same clock.
// A frame of three GIFs playing among the newest messages, and of an open
// profile card whose banner and photo animate, each beside a repaint of
// the same window, with the feed rows each tick builds again. In the rich
// graphics mode, with the rich renderer, the chat screen over an animated
// background: the frame in which the background's clock moves it on by one
// of its frames, beside a full repaint of the same window.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "bench.hpp"
#include "cases.hpp"
#include "fixture.hpp"
#include "media/intake.hpp"
#include "media/scale.hpp"
#include "media/viewer_picture.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "settings/display.hpp"
#include "themes/resources.hpp"

namespace tegul::chat::views::bench {

// A 4000 x 3000 photograph-like picture: gradients with fine grain, so the
// JPEG is as large and as slow to read as a camera's.
static std::vector<std::uint8_t> twelve_megapixel_jpeg() {
  constexpr std::uint32_t w = 4000, h = 3000;
  themes::RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(std::size_t(w) * h * 4);
  std::uint32_t grain = 12345;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      grain = grain * 1103515245u + 12345u;
      const int n = int(grain >> 27) - 16;
      std::uint8_t* p = &image.pixels[(std::size_t(y) * w + x) * 4];
      p[0] = std::uint8_t(std::clamp(int(90 + 120 * y / h) + n, 0, 255));
      p[1] = std::uint8_t(std::clamp(int(140 + 80 * x / w) + n, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(220 - 150 * y / h) + n, 0, 255));
      p[3] = 255;
    }
  }
  return media::encode_jpeg(image, 90).value_or(std::vector<std::uint8_t>{});
}

using Wall = std::chrono::steady_clock;
static double wall_ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The newest message of the open conversation, to change it.
static chat::Message& tree_newest(chat::ChatState& s) {
  chat::MessageTree& tree = s.messages[*s.open_conversation];
  return *tree.edit(tree.map().rbegin()->first);
}

// Where the last frame drew the picture, in the window.
static std::optional<tk::Point> drawn_at(const tk::DisplayList& list, std::uint64_t picture) {
  for (std::size_t i = 0; i < list.commands().size(); ++i) {
    const auto* p = std::get_if<tk::draw::Picture>(&list.commands()[i]);
    if (p && p->image.id() == picture) return list.extents()[i].bounds.center();
  }
  return std::nullopt;
}

// The feed of 1,000 messages whose newest message carries the JPEG, its
// preview in the feed at the size the feed shows it.
struct ViewerScene {
  std::vector<std::uint8_t> file = twelve_megapixel_jpeg();
  media::Bytes bytes{file.data(), file.size()};
  Bench b{1000, nullptr};
  std::uint64_t preview_id = 0;

  bool ready() {
    chat::ChatState& s = b.sample.state;
    s.layer_animations.motion_allowed = false;
    records::Attachment a;
    a.id = chat::testing::id(240);
    a.filename = "IMG_2041.jpg";
    a.content_type = "image/jpeg";
    a.url = "/api/attachments/240/IMG_2041.jpg";
    a.size_bytes = file.size();
    chat::Message& newest = tree_newest(s);
    newest.attachments = {a};
    ++newest.revision;
    auto preview = media::viewer_picture_fitted(bytes);
    if (!preview) return false;
    s.attachment_media.images[a.id] = media::to_handle(media::resample_rgba(preview->image, 340, 255));
    preview_id = s.attachment_media.images[a.id]->id;
    b.views_again();
    b.expose();
    return true;
  }
  // The press and release on the preview where the last frame drew it.
  bool click() {
    const auto at = drawn_at(b.runtime->window(b.id)->list, preview_id);
    if (!at) {
      std::printf("viewer: the picture is not on screen\n");
      return false;
    }
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{*at}});
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::ButtonPressed{tk::MouseButton::Left}});
    b.runtime->dispatch(b.id, tk::MouseEvent{tk::ButtonReleased{tk::MouseButton::Left}});
    return true;
  }
  // What the worker hands back once a picture is decoded.
  ChatMessage loaded(themes::ImageHandle image, bool whole) const {
    const chat::ChatState& s = b.sample.state;
    chat::ViewerMessage m;
    m.kind = chat::ViewerMessage::Kind::media_loaded;
    m.generation = s.media_viewer ? s.media_viewer->load_generation : 0;
    m.image = std::move(image);
    m.image_width = 4000;
    m.image_height = 3000;
    m.whole = whole;
    return ChatMessage{chat::MessageTag::key, std::move(m)};
  }
};

// The click that opens the viewer, the fitted picture's arrival, the frame
// once its copy at the size shown is made, and the close, `count` times
// with the picture decoded once (each time a picture of its own, so that
// its copy is made again): for a profiler, each step's figures beside a
// full repaint of the same window.
void run_viewer_clicks(int count) {
  std::printf("media viewer, the click alone, 1920x1080, light renderer, 1000 msgs, a 4000x3000 JPEG, CPU time, "
              "median of %d\n",
              count);
  ViewerScene v;
  if (!v.ready()) return;
  Bench& b = v.b;
  auto picture = media::viewer_picture_fitted(v.bytes);
  if (!picture) return;
  Figures repaint, click, shown, copied, close;
  const auto redraw = [&] { b.redraw(); };
  for (int i = 0; i < count; ++i) {
    b.measure_repaint(repaint, 1);
    bool opened = false;
    b.measure(click, [&] { opened = v.click(); }, redraw, {}, 1);
    if (!opened || !b.sample.state.media_viewer) {
      std::printf("viewer: the click opened nothing\n");
      return;
    }
    themes::ImageHandle fitted = media::to_handle(picture->image);
    b.measure(shown, [&] { b.send(v.loaded(std::move(fitted), false)); }, redraw, {}, 1);
    b.backend.painter.images().wait_for_decodes();
    b.measure(copied, [] {}, redraw, {}, 1);
    b.measure(close, [&] { b.send(ChatMessage{chat::MessageTag::escape, {}}); }, redraw, {}, 1);
  }
  const double reference = median(repaint.total);
  print("repaint", 1000, repaint, reference);
  print("click", 1000, click, reference);
  print("shown", 1000, shown, reference);
  print("copied", 1000, copied, reference);
  print("close", 1000, close, reference);
}

void run_viewer() {
  constexpr int viewer_rounds = 7;
  std::printf("media viewer, 1920x1080, light renderer, 1000 msgs, a 4000x3000 JPEG, wall clock, median of %d rounds\n",
              viewer_rounds);
  ViewerScene v;
  if (!v.ready()) return;
  Bench& b = v.b;
  chat::ChatState& s = b.sample.state;
  const media::Bytes bytes = v.bytes;
  // One step of the interface thread, on the wall clock.
  const auto step = [&](const std::function<void()>& work) {
    b.clock.advance(std::chrono::milliseconds(16));
    const auto start = Wall::now();
    work();
    return wall_ms(Wall::now() - start);
  };
  const auto redraw = [&] { b.redraw(); };
  const auto loaded = [&](themes::ImageHandle image, bool whole) { return v.loaded(std::move(image), whole); };
  // Frames of the interface thread while a decode runs elsewhere; its
  // longest step goes to `longest`.
  const auto frames_until = [&](std::future<themes::ImageHandle>& done, double& longest) {
    while (done.wait_for(std::chrono::milliseconds(4)) != std::future_status::ready) {
      longest = std::max(longest, step([&] {
                           b.tick(false);
                           redraw();
                         }));
    }
    return done.get();
  };
  std::vector<double> repaint, alone, fitted_job, to_fitted, blocked, click_step, between, fitted_step, whole_step,
      copy_step;
  for (int round = 0; round < viewer_rounds; ++round) {
    // The decode alone first: the program never decodes on the interface
    // thread, and its frames come between a decode and the next click.
    {
      const auto decode_start = Wall::now();
      const auto decoded = media::decode_rgba(bytes, {media::viewer_max_side, media::viewer_max_side,
                                                      media::viewer_allocation_limit, std::nullopt});
      alone.push_back(wall_ms(Wall::now() - decode_start));
      if (!decoded) return;
    }
    for (int i = 0; i < frames_per_round; ++i) repaint.push_back(step([&] {
      b.tick(false);
      b.expose();
    }));
    redraw();
    const auto click_start = Wall::now();
    bool opened = false;
    const double clicked = step([&] {
      opened = v.click();
      redraw();
    });
    if (!opened) return;
    if (!s.media_viewer) {
      std::printf("viewer: the click opened nothing\n");
      return;
    }
    click_step.push_back(clicked);
    double longest = 0;
    double job = 0;
    std::future<themes::ImageHandle> fitted = std::async(std::launch::async, [&] {
      const auto start = Wall::now();
      auto picture = media::viewer_picture_fitted(bytes);
      themes::ImageHandle handle = picture ? media::to_handle(std::move(picture->image)) : nullptr;
      job = wall_ms(Wall::now() - start);
      return handle;
    });
    themes::ImageHandle copy = frames_until(fitted, longest);
    between.push_back(longest);
    const double shown = step([&] {
      b.send(loaded(std::move(copy), false));
      redraw();
    });
    // The frame that shows the picture, once its copy at the size shown is
    // made on a worker (until then the viewer shows it is loading).
    b.backend.painter.images().wait_for_decodes();
    const double copied = step(redraw);
    fitted_step.push_back(shown);
    copy_step.push_back(copied);
    longest = std::max({longest, clicked, shown, copied});
    to_fitted.push_back(wall_ms(Wall::now() - click_start));
    fitted_job.push_back(job);
    std::future<themes::ImageHandle> whole = std::async(std::launch::async, [&] {
      auto picture = media::viewer_picture_whole(bytes);
      return picture ? media::to_handle(std::move(*picture)) : nullptr;
    });
    themes::ImageHandle full = frames_until(whole, longest);
    const double arrival = step([&] {
      b.send(loaded(std::move(full), true));
      redraw();
    });
    whole_step.push_back(arrival);
    blocked.push_back(std::max(longest, arrival));
    b.send(ChatMessage{chat::MessageTag::escape, {}});
    redraw();
  }
  const double reference = median(repaint), decode = median(alone), click = median(to_fitted);
  std::printf("repaint    %8.3f ms\n", reference);
  std::printf("decode     %8.3f ms  the whole picture alone\n", decode);
  std::printf("to fitted  %8.3f ms  %6.3fx the decode alone (fitted decode job %.3f ms)\n", click,
              decode > 0 ? click / decode : 0, median(fitted_job));
  std::printf("blocked    %8.3f ms  %6.3fx repaint, the longest step of the interface thread meanwhile (worst round "
              "%.3f ms; the whole picture's arrival %.3f ms)\n",
              median(blocked), reference > 0 ? median(blocked) / reference : 0,
              *std::max_element(blocked.begin(), blocked.end()), median(whole_step));
  std::printf("steps      click %.3f ms, longest frame while decoding %.3f ms, the fitted picture shown %.3f ms (its "
              "update %.3f ms, its frame once its copy is made %.3f ms; copies made on a worker %zu)\n",
              median(click_step), median(between), std::max(median(fitted_step), median(copy_step)), median(fitted_step),
              median(copy_step), b.backend.painter.images().made_aside());
  if (reference <= 0) return;
  goal_at_most("media viewer, the longest step of the interface thread", median(blocked) / reference, 0.5);
  goal_at_most("media viewer, the click", median(click_step) / reference, 0.5);
  goal_at_most("media viewer, the fitted picture shown",
               std::max(median(fitted_step), median(copy_step)) / reference, 0.5);
  goal_at_most("media viewer, the whole picture shown", median(whole_step) / reference, 0.5);
}

// Steps the media clock by one 40 ms tick per frame and prints those frames
// beside a full repaint, with the most feed rows any tick built again; with
// `solo` frames, in one round of that many.
static double measure_media_ticks(Bench& b, std::size_t count, const char* name, int solo = 0) {
  tk::Instant at = b.clock.now();
  const auto tick = [&] {
    auto t = std::make_shared<chat::GifMessage>();
    t->kind = chat::GifMessage::Kind::tick;
    at += chat::animation_tick_period;
    t->at = at;
    b.send(ChatMessage{chat::MessageTag::gif_picker, chat::GifBox(std::move(t))});
  };
  tick();
  b.redraw();
  Figures repaint, ticks;
  std::size_t rebuilt = 0;
  for (int round = 0; round < (solo > 0 ? 1 : rounds); ++round) {
    b.measure_repaint(repaint);
    for (int i = 0; i < (solo > 0 ? solo : frames_per_round); ++i) {
      auto rows = b.feed_rows();
      b.measure(ticks, tick, [&] { b.redraw(); }, {}, 1);
      rebuilt = std::max(rebuilt, b.rows_built_since(rows));
    }
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  return print(name, count, ticks, reference, "msgs", rebuilt);
}

// Three GIF links among the newest of 1,000 messages, playing (started by
// their badges, so in either graphics mode), light renderer: one 40 ms
// animation tick that moves all three to their next frame, then a frame,
// beside a full repaint of the same window in the same rounds, with the most
// feed rows built again by one tick (goal: the three GIF rows only). With
// `frames`, the ticks alone in one round of that many, for a profiler.
void run_gifs(int frames) {
  if (frames > 0) std::printf("GIFs in the feed, 1920x1080, light renderer, %d ticks alone\n", frames);
  else
    std::printf("GIFs in the feed, 1920x1080, light renderer, median of %d frames in %d rounds\n",
                rounds * frames_per_round, rounds);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  chat::ChatState& s = b.sample.state;
  chat::MessageTree& tree = s.messages[*s.open_conversation];
  auto newest = tree.rbegin();
  for (int n = 0; n < 3; ++n) {
    std::advance(newest, n == 0 ? 1 : 2);
    const std::string link = "https://media.giphy.com/media/bench" + std::to_string(n) + "/giphy.gif";
    chat::Message& m = *tree.edit(newest->first);
    m.content = link;
    m.reactions.clear();
    ++m.revision;
    auto frames = std::make_shared<chat::GifFrames>();
    for (std::uint8_t f = 0; f < 10; ++f) {
      std::vector<std::uint8_t> pixels(240 * 180 * 4, 255);
      for (std::size_t p = 0; p < pixels.size(); p += 4) pixels[p] = std::uint8_t(25 * f), pixels[p + 1] = std::uint8_t(60 * n);
      frames->frames.push_back(themes::make_image_handle(240, 180, std::move(pixels)));
      frames->delays_ms.push_back(40);
    }
    s.gifs.cache[link] = {chat::GifCacheEntry::Kind::loaded, std::move(frames)};
    s.gifs.started.insert(link);
  }
  // The bench changed the messages behind the update's back.
  b.views_again();
  b.redraw();
  const double ratio = measure_media_ticks(b, count, "3 gifs", frames);
  if (frames == 0) goal_at_most("3 gifs", ratio, 0.21, " (held)");
}

// An open profile card over the feed whose banner and photo animate: each
// 40 ms tick rebuilds the card and redraws it, the feed's rows stay kept.
void run_profile_art() {
  std::printf("Animated profile art on an open card, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  chat::testing::MotionScope motion(true, false);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  chat::ChatState& s = b.sample.state;
  records::UserProfile ana = chat::testing::user(2, "Ana Souza");
  ana.avatar_url = "/api/avatars/ana.gif";
  records::PublicProfile& p = s.public_profiles[ana.id];
  p.user = ana;
  p.banner_url = "/api/banners/ana.gif";
  p.avatar_animated = p.banner_animated = true;
  auto frames = [](std::uint32_t w, std::uint32_t h) {
    chat::ArtFrames set{w, h, {}, {}};
    for (std::uint8_t f = 0; f < 10; ++f) {
      std::vector<std::uint8_t> pixels(std::size_t(w) * h * 4, 255);
      for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = std::uint8_t(25 * f);
      set.frames.push_back(themes::make_image_handle(w, h, std::move(pixels)));
      set.delays_ms.push_back(40);
    }
    return set;
  };
  s.profile_art[{ana.id, chat::ArtSlot::banner}] = {*p.banner_url, true, {frames(320, 80), frames(820, 150), frames(300, 64)}, 0};
  s.profile_art[{ana.id, chat::ArtSlot::avatar}] = {*ana.avatar_url, true, {frames(72, 72), frames(112, 112)}, 0};
  b.send(ChatMessage{chat::MessageTag::open_user_card, ana});
  measure_media_ticks(b, count, "card art");
}

// An animated background of `count` frames of 1280×720, each its own
// gradient, shown 100 ms each.
static chat::BackgroundPicture animated_background(int count) {
  constexpr std::uint32_t width = 1280, height = 720;
  chat::BackgroundPicture picture;
  for (int f = 0; f < count; ++f) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
        p[0] = std::uint8_t(30 + 20 * f + 80 * x / width);
        p[1] = std::uint8_t(40 + 100 * y / height);
        p[2] = std::uint8_t(120 + 10 * f);
        p[3] = 255;
      }
    picture.frames.push_back({themes::make_image_handle(width, height, std::move(pixels)), 100});
  }
  picture.still = picture.frames.front().image;
  return picture;
}

// The chat screen, 1,000 messages loaded, over an animated background in the
// rich graphics mode (where it plays): the frame in which the background
// clock's tick moves it on by one of its frames, beside a full repaint of the
// same window in the same run (goal: at most one repaint).
void run_background(const char* renderer, QOpenGLContext* gl) {
  settings::DisplaySettings& display = settings::display_settings();
  const bool was_rich = display.rich_graphics.exchange(true);
  {
    Bench b(1000, gl);
    chat::ChatState& s = b.sample.state;
    s.prefs.graphics = settings::GraphicsMode::rich;
    s.layer_animations.motion_allowed = true;
    s.look.own_image = {chat::BackgroundSlot::Kind::ready, animated_background(8), {}};
    b.views_again();
    b.redraw();
    tk::Instant at = b.clock.now();
    const auto next_frame = [&] {
      auto tick = std::make_shared<chat::LookMessage>();
      tick->kind = chat::LookMessage::Kind::frame_tick;
      tick->frame_time = at += std::chrono::milliseconds(100);
      b.send(ChatMessage{chat::MessageTag::look, chat::LookBox(std::move(tick))});
    };
    next_frame();  // the clock's first tick only starts it
    Figures repaint, frame;
    for (int round = 0; round < rounds; ++round) {
      b.measure_repaint(repaint);
      b.measure(frame, next_frame, [&] { b.redraw(); });
    }
    std::printf("animated background, 8 frames of 1280x720, %s renderer, clock at %llu ms\n", renderer,
                static_cast<unsigned long long>(s.look.animation_clock.total_ms));
    const double reference = median(repaint.total);
    print("repaint", 1000, repaint, reference);
    const double ratio = print("bg frame", 1000, frame, reference);
    if (gl) goal_at_most("animated background frame, rich renderer", ratio, 1);
  }
  display.rich_graphics.store(was_rich);
}


}  // namespace tegul::chat::views::bench
