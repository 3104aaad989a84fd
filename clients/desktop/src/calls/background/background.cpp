/*
 * Changes camera frames in place, painting a colour backdrop or a blurred copy over the pixels
 * that a mask does not give to the person. The camera side calls frame(), which starts a worker
 * thread when an effect is on, hands it a reduced picture now and then, and composes with whatever
 * mask is newest. The worker turns those pictures into masks and publishes them through the locked
 * Worker state, so the camera never waits for the network. Until a mask exists the effect covers
 * the whole picture, person included.
 */
#include "calls/background/background.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "i18n/tr.hpp"
#include "media/scale.hpp"
#include "threads/names.hpp"

namespace tegul::calls {

using namespace std::chrono_literals;

namespace {

struct Colour {
  std::uint8_t r, g, b;
};
struct Backdrop {
  Colour top, bottom;
};
// Indexed directly by the effect number, 0 to 7, so the order is part of the setting's meaning.
constexpr std::array<Backdrop, 8> backdrops{{
    {{44, 52, 60}, {44, 52, 60}},      // slate
    {{12, 14, 17}, {12, 14, 17}},      // black
    {{232, 96, 40}, {232, 96, 40}},    // tegul
    {{38, 84, 62}, {38, 84, 62}},      // forest
    {{32, 92, 140}, {32, 92, 140}},    // ocean
    {{92, 52, 120}, {92, 52, 120}},    // plum
    {{250, 140, 70}, {120, 52, 110}},  // sunset
    {{40, 160, 150}, {48, 52, 130}},   // aurora
}};

// Turns a raw mask value into a blend weight: 64 and below give 0, 200 and above give 255, with an
// S-curve between (132 gives 127). Weak guesses thus count fully as background and strong ones
// fully as person, leaving a soft edge.
const std::array<std::uint8_t, 256>& smoothstep() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      float x = std::clamp((static_cast<float>(i) - 64.0f) / 136.0f, 0.0f, 1.0f);
      t[i] = static_cast<std::uint8_t>(std::clamp(x * x * (3.0f - 2.0f * x) * 255.0f, 0.0f, 255.0f));
    }
    return t;
  }();
  return table;
}

// Two neighbouring source positions and the share of the second one in 256ths, 0 to 255.
struct Tap {
  std::uint32_t i0, i1, frac;
};

// Works out one axis ahead of the pixel loops. Pixel centres are aligned, hence the halves: from 4
// to 8, position 3 maps to 3.5 * 0.5 - 0.5 = 1.25, so i0 is 1, i1 is 2 and frac 64. The clamp
// keeps both ends inside the source; position 7 lands on 3 with frac 0.
std::vector<Tap> sampling(std::uint32_t source, std::uint32_t destination) {
  std::vector<Tap> taps(destination);
  const float scale = static_cast<float>(source) / static_cast<float>(destination);
  for (std::uint32_t i = 0; i < destination; ++i) {
    float src = std::clamp((static_cast<float>(i) + 0.5f) * scale - 0.5f, 0.0f, static_cast<float>(source - 1));
    auto i0 = static_cast<std::uint32_t>(src);
    taps[i] = {i0, std::min(i0 + 1, source - 1), static_cast<std::uint32_t>((src - static_cast<float>(i0)) * 256.0f)};
  }
  return taps;
}

// The four weights add up to 256 * 256, so the division brings the result back to 0 to 255, and
// the sum fits in 32 bits.
std::uint32_t bilinear(std::uint32_t m00, std::uint32_t m01, std::uint32_t m10, std::uint32_t m11, const Tap& x,
                       const Tap& y) {
  return ((256 - y.frac) * ((256 - x.frac) * m00 + x.frac * m01) + y.frac * ((256 - x.frac) * m10 + x.frac * m11)) /
         65536;
}

// The mask's person weight at every pixel of a row, through the smoothstep table.
std::uint8_t mask_weight(const Mask& mask, const Tap& x, const Tap& y) {
  auto at = [&](std::uint32_t row, std::uint32_t col) -> std::uint32_t { return mask[row * mask_side + col]; };
  return smoothstep()[bilinear(at(y.i0, x.i0), at(y.i0, x.i1), at(y.i1, x.i0), at(y.i1, x.i1), x, y)];
}

// Weight 255 keeps the pixel and 0 gives the other colour: 200 over 100 at weight 51 gives 120.
std::uint8_t blend(std::uint32_t pixel, std::uint32_t other, std::uint32_t a) {
  return static_cast<std::uint8_t>((pixel * a + other * (255 - a)) / 255);
}

// One sliding-window pass over R, G and B, `n` samples `step` bytes apart.
void box_pass(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::size_t step, std::uint32_t r) {
  const std::uint32_t size = 2 * r + 1;
  for (std::size_t c = 0; c < 3; ++c) {
    auto sample = [&](std::size_t i) -> std::uint32_t { return in[std::min(i, n - 1) * step + c]; };
    // The window starts centred on sample 0, with the edge sample repeated for the positions
    // before it: for r = 2 the sum is 3 * s0 + s1 + s2, over 5. Each step then adds one sample and
    // drops one, so the cost per pixel does not grow with the radius.
    std::uint32_t sum = (r + 1) * sample(0);
    for (std::uint32_t k = 1; k <= r; ++k) sum += sample(k);
    for (std::size_t i = 0; i < n; ++i) {
      out[i * step + c] = static_cast<std::uint8_t>(sum / size);
      sum += sample(i + r + 1);
      // Reads a sample behind the one just written, so `in` and `out` must be different buffers.
      sum -= sample(i >= r ? i - r : 0);
    }
  }
  // Alpha is carried over unblurred.
  for (std::size_t i = 0; i < n; ++i) out[i * step + 3] = in[i * step + 3];
}

}  // namespace

// Blurs a shrunken copy and enlarges it again, which gives a wide blur for little work: at factor
// 6, 1280x720 is blurred as 213x120. It does not check the frame's size itself;
// compose_background_frame does that first.
void blur_background_frame(BackgroundScratch& scratch, std::span<std::uint8_t> frame, std::uint32_t width,
                           std::uint32_t height, const Mask* mask, std::uint32_t factor, std::uint32_t radius) {
  const std::uint32_t sw = std::max(width / factor, 2u), sh = std::max(height / factor, 2u);
  scratch.small = media::scale_rgba_image(frame, width, height, sw, sh);
  scratch.temp.resize(scratch.small.size());
  // Rows go from small to temp and columns back to small, so the result of a round is in small
  // again, ready for the next. The second round softens the boxy look of a single average.
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t y = 0; y < sh; ++y) {
      box_pass(scratch.small.data() + std::size_t(y) * sw * 4, scratch.temp.data() + std::size_t(y) * sw * 4, sw, 4,
               radius);
    }
    for (std::uint32_t x = 0; x < sw; ++x) {
      box_pass(scratch.temp.data() + std::size_t(x) * 4, scratch.small.data() + std::size_t(x) * 4, sh,
               std::size_t(sw) * 4, radius);
    }
  }
  const auto xs = sampling(sw, width), ys = sampling(sh, height);
  const auto mx = sampling(mask_side, width), my = sampling(mask_side, height);
  const std::uint8_t* s = scratch.small.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = frame.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t a = mask ? mask_weight(*mask, mx[x], my[y]) : 0;
      // Pixels wholly of the person stay untouched, and the blend is skipped.
      if (a == 255) continue;
      std::uint8_t* px = row + std::size_t(x) * 4;
      for (int c = 0; c < 3; ++c) {
        auto at = [&](std::uint32_t yy, std::uint32_t xx) -> std::uint32_t { return s[(std::size_t(yy) * sw + xx) * 4 + c]; };
        std::uint32_t blurred = bilinear(at(ys[y].i0, xs[x].i0), at(ys[y].i0, xs[x].i1), at(ys[y].i1, xs[x].i0),
                                         at(ys[y].i1, xs[x].i1), xs[x], ys[y]);
        px[c] = mask ? blend(px[c], blurred, a) : static_cast<std::uint8_t>(blurred);
      }
    }
  }
}

void compose_background_frame(BackgroundScratch& scratch, std::span<std::uint8_t> frame, std::uint32_t width,
                              std::uint32_t height, const Mask* mask, std::uint8_t effect) {
  if (width < 2 || height < 2 || frame.size() < std::size_t(width) * 4 * height) return;
  if (effect == 9) return blur_background_frame(scratch, frame, width, height, mask, 6, 2);
  if (effect == 10) return blur_background_frame(scratch, frame, width, height, mask, 12, 3);
  // Past this line the effect is 0 to 7, which keeps the index into the backdrops in range.
  if (effect > 7) return;  // off, and any value that names no effect
  const Backdrop& b = backdrops[effect];
  const auto mx = sampling(mask_side, width), my = sampling(mask_side, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Runs from 0 at the top row to at most 255. At row 360 of 720 it is 128, so the sunset's red
    // is (128 * 250 + 128 * 120) / 256 = 185. Equal top and bottom colours come out exact.
    const std::uint32_t t = static_cast<std::uint32_t>(std::uint64_t(y) * 256 / height);
    const std::uint8_t colour[3] = {
        static_cast<std::uint8_t>(((256 - t) * b.top.r + t * b.bottom.r) / 256),
        static_cast<std::uint8_t>(((256 - t) * b.top.g + t * b.bottom.g) / 256),
        static_cast<std::uint8_t>(((256 - t) * b.top.b + t * b.bottom.b) / 256),
    };
    std::uint8_t* row = frame.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* px = row + std::size_t(x) * 4;
      std::uint32_t a = mask ? mask_weight(*mask, mx[x], my[y]) : 0;
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) px[c] = mask ? blend(px[c], colour[c], a) : colour[c];
    }
  }
}

// The worker's side: one waiting frame, the newest mask and a failure text.
struct BackgroundPipeline::Worker {
  // Guards waiting, closed, mask and error, which the camera side and the worker both touch.
  std::mutex lock;
  std::condition_variable woken;
  std::optional<std::vector<std::uint8_t>> waiting;
  bool closed = false;
  // Replaced whole and never altered once published, so a reader may keep using its copy of the
  // pointer after letting go of the lock.
  std::shared_ptr<const Mask> mask;
  // Set just before the worker ends; the next frame() call reads it and reports the failure.
  std::optional<std::string> error;

  void run(SegmenterFactory segmenters) {
    // Loaded here, on the worker's thread, so that loading does not hold up the camera.
    auto segmenter = segmenters();
    if (!segmenter) {
      std::lock_guard guard(lock);
      error = segmenter.error();
      return;
    }
    Mask previous;
    for (;;) {
      std::vector<std::uint8_t> frame;
      {
        std::unique_lock guard(lock);
        woken.wait(guard, [&] { return closed || waiting.has_value(); });
        // Closing wins over a waiting frame, which is dropped.
        if (closed) return;
        frame = std::move(*waiting);
        // Emptied before the network runs, so the next picture can already wait while this one is
        // worked on.
        waiting.reset();
      }
      // Runs without the lock, so the camera side can submit and read masks meanwhile. A close
      // during this call is noticed only at the next wait.
      auto fresh = (*segmenter)->run(frame);
      std::lock_guard guard(lock);
      if (!fresh) {
        error = fresh.error();
        return;
      }
      previous = smooth_masks(previous, *fresh);
      mask = std::make_shared<const Mask>(previous);
    }
  }
};

BackgroundPipeline::BackgroundPipeline(std::shared_ptr<BackgroundControl> control, SegmenterFactory segmenters,
                                       plat::rt::Clock* clock)
    : control_(std::move(control)), segmenters_(std::move(segmenters)), clock_(clock ? clock : &plat::rt::system_clock()) {}

// Does not wait for the thread, which is detached and holds its own reference to the Worker; it
// ends once it sees `closed`.
BackgroundPipeline::~BackgroundPipeline() {
  if (worker_) {
    std::lock_guard guard(worker_->lock);
    worker_->closed = true;
    worker_->woken.notify_all();
  }
}

bool BackgroundPipeline::worker_running() const { return worker_ != nullptr; }

std::shared_ptr<const Mask> BackgroundPipeline::newest_mask() const {
  if (!worker_) return nullptr;
  std::lock_guard guard(worker_->lock);
  return worker_->mask;
}

tl::expected<void, std::string> BackgroundPipeline::frame(std::span<std::uint8_t> rgba, std::uint32_t width,
                                                          std::uint32_t height) {
  const std::uint8_t effect = background_effect_get(*control_);
  auto stop_worker = [this] {
    if (!worker_) return;
    std::lock_guard guard(worker_->lock);
    worker_->closed = true;
    worker_->woken.notify_all();
    worker_.reset();
  };
  if (effect > 10 || effect == effect_off) {  // an unknown effect is no effect
    stop_worker();
    // Lets the next chosen effect submit its first frame at once.
    last_submit_.reset();
    return {};
  }
  if (!worker_) {
    auto worker = std::make_shared<Worker>();
    try {
      // The thread gets its own copies of the worker pointer and the factory, so it needs nothing
      // of the pipeline, which may go first.
      plat::threads::start("tegul-fundo", [worker, segmenters = segmenters_] { worker->run(segmenters); }).detach();
    } catch (const std::system_error&) {
      std::string text = i18n::tr("Não consegui ligar o efeito de fundo.");
      background_status_set(*control_, {BackgroundStatus::Kind::failed, text});
      return tl::unexpected(text);
    }
    // Stored only after the thread has started; after a failed start the next frame tries again.
    worker_ = std::move(worker);
  }
  std::optional<std::string> failed;
  {
    std::lock_guard guard(worker_->lock);
    failed = worker_->error;
  }
  if (failed) {
    stop_worker();
    background_status_set(*control_, {BackgroundStatus::Kind::failed, *failed});
    return tl::unexpected(*failed);
  }
  const plat::rt::Instant now = clock_->now();
  // A gap of exactly 90 ms passes. With frames 33 ms apart, every third one is submitted, at 99
  // ms.
  if (!last_submit_ || now.since_start - last_submit_->since_start > 89'999'999ns) {
    // Must come before the composing below, which overwrites the surroundings the network needs to
    // see. The scaling is done outside the lock.
    auto reduced = media::scale_rgba_image(rgba, width, height, 256, 256);
    std::lock_guard guard(worker_->lock);
    if (!worker_->waiting) {
      worker_->waiting = std::move(reduced);
      worker_->woken.notify_all();
      // Moves on only when the slot took the picture; if the worker is behind, the next camera
      // frame tries again.
      last_submit_ = now;
    }
  }
  std::shared_ptr<const Mask> mask;
  {
    std::lock_guard guard(worker_->lock);
    mask = worker_->mask;
  }
  // The first mask ends the starting state; any other status is left alone.
  if (mask && background_worker_status(*control_).kind == BackgroundStatus::Kind::starting) {
    background_status_set(*control_, {});
  }
  // The mask may come from an earlier frame, or be null before the first result, and then the
  // whole picture is covered.
  compose_background_frame(scratch_, rgba, width, height, mask.get(), effect);
  return {};
}

}  // namespace tegul::calls
