#include "screens/login/backdrop.hpp"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "media/bands.hpp"
#include "media/scale.hpp"
#include "screens/login/backdrop_store.hpp"
#include "themes/background.hpp"
#include "themes/resources.hpp"
#include "threads/names.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/space.hpp"
#include "ui/container_styles.hpp"

namespace tegul::login {

namespace {

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t rounded_side(float value) {
  if (!(value >= 1.0f)) value = 1.0f;  // also a side that is not a number
  const double up = std::ceil(static_cast<double>(value));
  if (up > static_cast<double>(u32_max - 7)) return u32_max;
  const auto whole = static_cast<std::uint32_t>(up);
  return (whole + 7u) / 8u * 8u;
}

themes::RgbaImage crop(const themes::RgbaImage& source, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height) {
  themes::RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4), 0};
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = source.pixels.data() + (std::size_t(y + row) * source.width + x) * 4;
    std::copy(from, from + std::size_t(width) * 4, out.pixels.data() + std::size_t(row) * width * 4);
  }
  return out;
}

// The picture resampled to width × height, its upper and lower halves on
// two threads when the machine has the cores: each row is worked out alone,
// so the halves give the same bytes as one pass. Both write into a buffer
// taken here, so the helper's heap keeps no picture-sized block afterwards.
themes::RgbaImage resampled(const themes::RgbaImage& source, std::uint32_t width, std::uint32_t height,
                            unsigned threads) {
  constexpr auto filter = media::ResampleFilter::triangle;
  if (threads < 2 || height < 2) return media::resample_rgba(source, width, height, filter);
  themes::RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4), 0};
  const std::uint32_t top = height / 2;
  const std::span<std::uint8_t> upper(out.pixels.data(), std::size_t(width) * top * 4);
  const std::span<std::uint8_t> lower = std::span(out.pixels).subspan(upper.size());
  plat::threads::run_beside(
      "tegul-scale",
      [&] { media::resample_rgba_window_into(source, width, height, 0, 0, width, top, filter, upper); },
      [&] { media::resample_rgba_window_into(source, width, height, 0, top, width, height - top, filter, lower); });
  return out;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

struct BackdropCache {
  std::mutex lock;
  BackdropSize size;
  std::optional<tk::Image> image;
  std::optional<std::filesystem::path> folder;
};

BackdropCache& cache() {
  static auto* c = new BackdropCache();
  return *c;
}

// The login screen was left: the window-size picture goes, its memory given
// back.
void release_window_picture() {
  BackdropCache& c = cache();
  {
    std::lock_guard hold(c.lock);
    if (!c.image) return;
    c.image.reset();
  }
  malloc_trim(0);
}

// How long a size stays before its picture is written: dragging the
// window's edge makes a picture every few pixels, and only the last is worth
// the disk.
constexpr auto keep_after = std::chrono::milliseconds(500);

// Writes made pictures into the cache folder from a thread of its own, which
// lives while a write is waiting.
class BackdropWriter {
 public:
  void keep(std::filesystem::path folder, BackdropKey key, tk::Image image) {
    std::lock_guard hold(lock_);
    pending_ = Pending{std::move(folder), key, std::move(image)};
    ++generation_;
    changed_.notify_all();
    if (running_) return;
    try {
      plat::threads::start("tegul-backdrop", [this] { run(); }).detach();
      running_ = true;
    } catch (const std::system_error&) {
      pending_.reset();  // not kept: the next start makes it again
    }
  }

  void settle() {
    std::unique_lock hold(lock_);
    hurry_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !running_; });
    hurry_ = false;
  }

 private:
  struct Pending {
    std::filesystem::path folder;
    BackdropKey key;
    tk::Image image;
  };

  void run() {
    std::unique_lock hold(lock_);
    while (pending_) {
      const std::uint64_t seen = generation_;
      const bool woken = changed_.wait_for(hold, keep_after, [&] { return hurry_ || generation_ != seen; });
      if (woken && !hurry_) continue;  // a newer size came: wait from it
      const Pending p = std::move(*pending_);
      pending_.reset();
      hold.unlock();
      const tk::Size size = p.image.dimensions().value_or(tk::Size{});
      (void)backdrop_store_write(p.folder, p.key, static_cast<std::uint32_t>(size.width),
                                 static_cast<std::uint32_t>(size.height), p.image.bytes());
      hold.lock();
    }
    running_ = false;
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<Pending> pending_;
  std::uint64_t generation_ = 0;
  bool running_ = false;
  bool hurry_ = false;
};

BackdropWriter& writer() {
  static auto* w = new BackdropWriter();
  return *w;
}

// The built-in illustration's part of the key, the same for the whole run.
std::uint64_t source_digest() {
  static const std::uint64_t digest = backdrop_key(themes::login_backdrop_encoded(), {}).source;
  return digest;
}

}  // namespace

BackdropSize backdrop_target_size(float width, float height) { return {rounded_side(width), rounded_side(height)}; }

themes::RgbaImage backdrop_picture(const themes::RgbaImage& source, BackdropSize target, unsigned threads) {
  const std::uint64_t W = std::max<std::uint32_t>(source.width, 1), H = std::max<std::uint32_t>(source.height, 1);
  const std::uint64_t w = target.width, h = target.height;
  std::uint64_t crop_w = W, crop_h = H, crop_y = 0;
  if (w * H < h * W) {
    crop_w = std::clamp<std::uint64_t>(w * H / h, 1, W);  // narrower: keep the left part
  } else {
    crop_h = std::clamp<std::uint64_t>(h * W / w, 1, H);  // as wide or wider: keep the bottom
    crop_y = H - crop_h;
  }
  themes::RgbaImage cropped = crop(source, 0, static_cast<std::uint32_t>(crop_y),
                                         static_cast<std::uint32_t>(crop_w), static_cast<std::uint32_t>(crop_h));
  const std::uint64_t scaled_w = std::min(w, crop_w);
  const std::uint64_t scaled_h = std::max<std::uint64_t>(crop_h * scaled_w / crop_w, 1);
  if (threads == 0) threads = static_cast<unsigned>(media::logical_processors().value_or(1));
  // At its own size the triangle filter is a copy.
  themes::RgbaImage sharp =
      scaled_w == crop_w && scaled_h == crop_h
          ? std::move(cropped)
          : resampled(cropped, static_cast<std::uint32_t>(scaled_w), static_cast<std::uint32_t>(scaled_h), threads);

  // Only the columns from 46 % on take anything of the blurred copy.
  const float n = static_cast<float>(sharp.width);
  // The blurred share of each column in 256ths.
  std::vector<std::uint32_t> weight(sharp.width);
  std::uint32_t first = sharp.width;
  for (std::uint32_t x = 0; x < sharp.width; ++x) {
    const float t = std::clamp(((static_cast<float>(x) + 0.5f) / n - 0.46f) / 0.12f, 0.0f, 1.0f);
    weight[x] = static_cast<std::uint32_t>(std::lround(t * 256.0f));
    if (t > 0.0f && first == sharp.width) first = x;
  }
  // The blur reaches at most about 3 sigma sideways, so the columns from a
  // margin before the first blended one are all it needs.
  const float sigma = 10.0f * n / 1440.0f;
  const auto margin = static_cast<std::uint32_t>(std::ceil(3.0f * sigma)) + 4;
  const std::uint32_t from = first > margin ? first - margin : 0;
  themes::RgbaImage blurred = crop(sharp, from, 0, sharp.width - from, sharp.height);
  themes::gaussian_blur(blurred, sigma, threads);
  std::array<std::uint8_t, 256> darker{};
  for (int v = 0; v < 256; ++v) darker[v] = to_byte(static_cast<float>(v) * 0.55f);
  for (std::uint32_t y = 0; y < sharp.height; ++y) {
    const std::size_t row = std::size_t(y) * sharp.width * 4;
    for (std::uint32_t x = first; x < sharp.width; ++x) {
      const std::uint32_t t = weight[x];
      std::uint8_t* out = &sharp.pixels[row + std::size_t(x) * 4];
      const std::uint8_t* soft = &blurred.pixels[(std::size_t(y) * blurred.width + (x - from)) * 4];
      for (std::size_t c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>((darker[soft[c]] * t + out[c] * (256 - t) + 128) >> 8);
    }
  }
  return sharp;
}

std::optional<tk::Image> login_backdrop_image(float width, float height) {
  const BackdropSize target = backdrop_target_size(width, height);
  BackdropCache& c = cache();
  std::lock_guard hold(c.lock);
  if (c.image && c.size == target) return c.image;
  const BackdropKey key{source_digest(), target};
  if (c.folder) {
    if (std::optional<themes::RgbaImage> kept = backdrop_store_read(*c.folder, key)) {
      BackdropHold::on_last_release(&release_window_picture);
      c.image = tk::Image::from_rgba(kept->width, kept->height, std::move(kept->pixels));
      c.size = target;
      return c.image;
    }
  }
  // Decoded for this size only: the 6 MB source is not worth keeping for a
  // change of window size, which is rare and remakes the blur anyway.
  std::optional<themes::RgbaImage> source = themes::login_backdrop_picture();
  if (!source) return std::nullopt;
  BackdropHold::on_last_release(&release_window_picture);
  themes::RgbaImage picture = backdrop_picture(*source, target);
  source.reset();
  c.image = tk::Image::from_rgba(picture.width, picture.height, std::move(picture.pixels));
  c.size = target;
  if (c.folder) writer().keep(*c.folder, key, *c.image);
  // The source, crop, scale and blur copies were large and are gone: give
  // their memory back rather than keep it in the heap.
  malloc_trim(0);
  return c.image;
}

void set_backdrop_cache_folder(std::optional<std::filesystem::path> folder) {
  BackdropCache& c = cache();
  std::lock_guard hold(c.lock);
  c.folder = std::move(folder);
}

void backdrop_cache_settle() { writer().settle(); }

tk::Element<LoginMessage> login_backdrop_render(float width, float height) {
  if (std::optional<tk::Image> image = login_backdrop_image(width, height)) {
    return tk::image(*image)
        .width(tk::Length::fill())
        .height(tk::Length::fill())
        .content_fit(tk::ContentFit::Fill)
        .into<LoginMessage>();
  }
  return tk::container<LoginMessage>(tk::space(tk::Length::fill(), tk::Length::fill()).into<LoginMessage>())
      .width(tk::Length::fill())
      .height(tk::Length::fill())
      .style(&ui::app_background_style);
}

}  // namespace tegul::login
