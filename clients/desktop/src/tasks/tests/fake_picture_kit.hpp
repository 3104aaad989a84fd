/*
 * Makes small flat pictures in place of real decoding and encoding, and records how it was called.
 * The first bytes of the input choose between success, an error and an exception, and public
 * fields set what the pickers, the paste and the fetch return. Attachment previews can be held at
 * a gate: they count themselves as running and wait on the condition variable until release()
 * opens it. Calls may come from several threads, so the gate, its counts and the records of
 * decodes and covers are kept under one mutex.
 */
#pragma once
// Media handling as a test scripts it: pictures of the asked size made from
// any bytes, failures for bytes that begin with "bad", a job that throws for
// bytes that begin with "throw", and an optional hold that keeps attachment
// decodes running until the test lets them go (the animation decode after it
// notes whether it was told to stop).

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "tasks/picture_kit.hpp"

namespace tegul::tasks::testing {

class FakePictureKit final : public PictureKit {
 public:
  static themes::ImageHandle picture(std::uint32_t w, std::uint32_t h) {
    // Four bytes per pixel, all 200. The width is widened first so the product is computed as
    // size_t: 3840 by 1000 gives 15,360,000 bytes.
    return themes::make_image_handle(w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 200));
  }
  // Looks only for "throw". Methods that call it directly, without sized, treat bytes starting
  // with "bad" like any others.
  static void check(std::string_view bytes) {
    if (bytes.starts_with("throw")) throw std::runtime_error("decoder fault");
  }
  // An exception comes before the ordinary error, so callers can be tested for both ways of
  // failing.
  static Made<PreparedImage> sized(std::string_view bytes, std::uint32_t w, std::uint32_t h) {
    check(bytes);
    if (bytes.starts_with("bad")) return tl::unexpected(std::string("Não consegui abrir essa imagem."));
    return PreparedImage{picture(w, h), w, h};
  }

  // The call is recorded before the bytes are judged, so failing icons are listed too. If sized
  // throws, the guard still frees the mutex.
  Made<PreparedImage> icon(std::string_view bytes, std::uint32_t side, float radius) override {
    std::lock_guard guard(lock);
    icon_calls.emplace_back(side, radius);
    return sized(bytes, side, side);
  }
  Made<PreparedImage> banner_card(std::string_view bytes, std::uint32_t) override { return sized(bytes, 600, 236); }
  // With hold set, three decodes at once bring running and max_running to 3; after release running
  // falls to 0 and max_running stays at 3, which shows how many ran side by side.
  Made<PreparedImage> attachment_preview(std::string_view bytes) override {
    std::unique_lock guard(lock);
    ++running;
    max_running = std::max(max_running, running);
    // Wakes a test that waits on changed for the count to rise.
    changed.notify_all();
    // Waiting gives up the mutex, so further decodes can enter and be counted. With hold false it
    // passes at once.
    changed.wait(guard, [&] { return !hold; });
    --running;
    guard.unlock();
    return sized(bytes, 340, 85);
  }
  // The stop request is noted even for bytes that are no GIF, and it is only noted: the frames are
  // returned all the same.
  std::optional<chat::GifFrames> attachment_animation(std::string_view bytes, std::stop_token stop) override {
    {
      std::lock_guard guard(lock);
      animation_stops.push_back(stop.stop_requested());
    }
    if (!bytes.starts_with("GIF89a")) return std::nullopt;
    return chat::GifFrames{{picture(2, 2), picture(2, 2)}, {100, 100}, 32};
  }
  Made<PreparedImage> video_preview(const std::filesystem::path&) override { return PreparedImage{picture(340, 340), 340, 340}; }
  Made<chat::GifFrames> gif_frames(std::string_view bytes, std::stop_token) override {
    check(bytes);
    return chat::GifFrames{{picture(2, 2)}, {100}, 16};
  }
  Made<themes::ArtPictures> art_preview(std::string_view bytes, themes::ArtKind kind) override {
    check(bytes);
    const std::uint32_t side = kind == themes::ArtKind::emoji ? 44 : 64;
    return themes::ArtPictures{picture(side, side), picture(side, side)};
  }
  // A picture larger than the viewer's box: a fitted copy, then the whole.
  Made<ViewerPicture> viewer_image(const std::filesystem::path&, ViewerStage stage) override {
    // The fitted copy is half the size, 1920 by 500, yet still reports 3840 by 1000 as the full
    // picture's size.
    if (stage == ViewerStage::whole) return ViewerPicture{{picture(3840, 1000), 3840, 1000}, 3840, 1000};
    return ViewerPicture{{picture(1920, 500), 1920, 500}, 3840, 1000};
  }
  Made<PreparedImage> store_card(std::string_view bytes) override { return sized(bytes, 240, 135); }
  Made<std::vector<ProfileArtTarget>> profile_art(std::string_view bytes, ProfileArtKind, bool animate,
                                                  std::stop_token) override {
    check(bytes);
    ProfileArtTarget target{72, 72, {picture(72, 72)}, {100}};
    // Frames and delays grow together, so there is one delay per frame: one pair for a still, two
    // when animated.
    if (animate) {
      target.frames.push_back(picture(72, 72));
      target.delays_ms.push_back(100);
    }
    return std::vector<ProfileArtTarget>{target};
  }
  // Records the size asked for and leaves the cache slot untouched.
  void cover_for_size(const themes::ImageHandle&, const std::shared_ptr<themes::CoverCacheSlot>&, theme::BackgroundFit,
                      std::uint32_t width, std::uint32_t height) override {
    std::lock_guard guard(lock);
    covers.emplace_back(width, height);
  }
  // A picture of width 0 is how a test asks for failure. The three encoders end differently, with
  // nothing, 1 or 2 after the shared bytes, so a test can tell which one made an upload.
  Made<std::vector<std::uint8_t>> photo_jpeg(const themes::RgbaImage& image, chat::PixelRect) override {
    if (image.width == 0) return tl::unexpected(std::string("Não consegui preparar a foto."));
    return std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF};
  }
  Made<std::vector<std::uint8_t>> banner_jpeg(const themes::RgbaImage& image, chat::PixelRect) override {
    if (image.width == 0) return tl::unexpected(std::string("Não consegui preparar o banner."));
    return std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 1};
  }
  // Throws for width 0 where the other two return an error.
  Made<std::vector<std::uint8_t>> server_banner_jpeg(const themes::RgbaImage& image) override {
    if (image.width == 0) throw std::runtime_error("encoder fault");
    return std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 2};
  }
  // Returns whatever picked holds when the task runs; left unset, that is an empty optional, which
  // is distinct from a picture that failed.
  plat::rt::Task<std::optional<Made<themes::ImageHandle>>> pick_picture(std::string title,
                                                                      std::vector<std::string> extensions) override {
    picks.emplace_back(std::move(title), std::move(extensions));
    co_return picked;
  }
  plat::rt::Task<std::optional<Made<chat::PickedProfileImage>>> pick_profile_art(std::string title) override {
    picks.emplace_back(std::move(title), std::vector<std::string>{});
    co_return picked_art;
  }
  plat::rt::Task<Made<std::vector<chat::StagedFile>>> paste_files(chat::UploadLimits limits) override {
    pasted_limits = limits;
    co_return pasted;
  }
  plat::rt::Task<Made<std::string>> gif_fetch(std::string url, std::size_t cap, bool media_host) override {
    fetches.push_back({url, cap, media_host});
    co_return fetched;
  }

  // Clears hold under the mutex, so a decode that has just checked it cannot fall asleep and miss
  // the wake-up.
  void release() {
    std::lock_guard guard(lock);
    hold = false;
    changed.notify_all();
  }
  int now_running() {
    std::lock_guard guard(lock);
    return running;
  }
  std::vector<bool> stops_seen() {
    std::lock_guard guard(lock);
    return animation_stops;
  }

  // Guards hold, the running counts, animation_stops, icon_calls and covers; now_running and
  // stops_seen take it to read while decodes may still run.
  std::mutex lock;
  std::condition_variable changed;
  bool hold = false;
  int running = 0;
  int max_running = 0;
  std::vector<bool> animation_stops;  // whether each animation decode was told to stop when it began
  std::vector<std::pair<std::uint32_t, float>> icon_calls;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> covers;
  std::vector<std::pair<std::string, std::vector<std::string>>> picks;
  std::optional<Made<themes::ImageHandle>> picked;
  std::optional<Made<chat::PickedProfileImage>> picked_art;
  Made<std::vector<chat::StagedFile>> pasted = std::vector<chat::StagedFile>{};
  std::optional<chat::UploadLimits> pasted_limits;
  struct Fetch {
    std::string url;
    std::size_t cap = 0;
    bool media_host = false;
  };
  std::vector<Fetch> fetches;
  // Starts with "GIF89a", the prefix that attachment_animation requires.
  Made<std::string> fetched = std::string("GIF89a-frames");
};

}  // namespace tegul::tasks::testing
