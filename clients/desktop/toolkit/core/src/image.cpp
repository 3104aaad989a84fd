// Image handles and the process-wide image id counter.

#include "tk/image.hpp"

#include <atomic>
#include <mutex>

namespace tk {

// The state that copies of a handle share. The size is settled at most once, under the flag; both
// are mutable so that the const dimensions() can fill them in.
struct Image::Data {
  std::uint64_t id = 0;
  Kind kind = Kind::Rgba;
  bool light = false;
  bool opaque = false;  // said so by its maker
  std::shared_ptr<const std::vector<std::uint8_t>> owned;
  std::span<const std::uint8_t> bytes;
  std::string path;
  mutable std::once_flag measured;
  mutable std::optional<Size> size;
};

// Ids start at 1, which leaves the 0 of a new Data unused. Relaxed order is enough: the ids only
// have to differ, they order no other memory.
std::uint64_t next_image_id() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {
std::shared_ptr<Image::Data> fresh(Image::Kind kind) {
  auto d = std::make_shared<Image::Data>();
  d->id = next_image_id();
  d->kind = kind;
  return d;
}
}  // namespace

Image Image::from_rgba(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
  auto d = fresh(Kind::Rgba);
  // A buffer of the wrong length becomes all zeros of the right one: 2 by 3 needs 24 bytes. The
  // helpers below pass an empty buffer to get just that.
  if (pixels.size() != std::size_t(width) * height * 4) pixels.assign(std::size_t(width) * height * 4, 0);
  d->owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  d->bytes = *d->owned;
  // Using up the flag here keeps dimensions() from asking the probe about a size already known.
  std::call_once(d->measured, [&] { d->size = Size{float(width), float(height)}; });
  return Image(std::move(d));
}

namespace {
// Pixels shared with their owner under a fresh id; a buffer of the wrong
// length gives the empty, see-through image.
Image shared_pixels(std::uint32_t width, std::uint32_t height, std::shared_ptr<const std::vector<std::uint8_t>> pixels,
                    bool opaque) {
  if (!pixels || pixels->size() != std::size_t(width) * height * 4) return Image::from_rgba(width, height, {});
  auto d = fresh(Image::Kind::Rgba);
  d->owned = std::move(pixels);
  d->bytes = *d->owned;
  d->opaque = opaque;
  std::call_once(d->measured, [&] { d->size = Size{float(width), float(height)}; });
  return Image(std::move(d));
}
}  // namespace

Image Image::from_shared_rgba(std::uint32_t width, std::uint32_t height,
                              std::shared_ptr<const std::vector<std::uint8_t>> pixels) {
  return shared_pixels(width, height, std::move(pixels), false);
}

Image Image::from_opaque_rgba(std::uint32_t width, std::uint32_t height,
                              std::shared_ptr<const std::vector<std::uint8_t>> pixels) {
  return shared_pixels(width, height, std::move(pixels), true);
}

Image Image::from_shared_rgba(std::uint32_t width, std::uint32_t height,
                              std::shared_ptr<const std::vector<std::uint8_t>> pixels, std::uint64_t id) {
  // The fallback image gets a fresh id, not the caller's, so the given id never stands for the
  // blank pixels.
  if (!pixels || pixels->size() != std::size_t(width) * height * 4) return from_rgba(width, height, {});
  auto d = std::make_shared<Data>();
  d->id = id;
  d->owned = std::move(pixels);
  d->bytes = *d->owned;
  std::call_once(d->measured, [&] { d->size = Size{float(width), float(height)}; });
  return Image(std::move(d));
}

Image Image::from_bytes(std::vector<std::uint8_t> bytes) {
  auto d = fresh(Kind::Encoded);
  d->owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  d->bytes = *d->owned;
  return Image(std::move(d));
}

// Nothing is copied or owned: the bytes must outlive every handle to this image.
Image Image::from_static(std::span<const std::uint8_t> bytes) {
  auto d = fresh(Kind::Encoded);
  d->bytes = bytes;
  return Image(std::move(d));
}

Image Image::from_path(std::string path) {
  auto d = fresh(Kind::Path);
  d->path = std::move(path);
  return Image(std::move(d));
}

std::uint64_t Image::id() const { return data_->id; }
Image::Kind Image::kind() const { return data_->kind; }
bool Image::is_light() const { return data_->light; }
bool Image::known_opaque() const { return data_->opaque; }
// Both counts matter: a from_shared_rgba caller may still hold the pixels while only one handle
// exists.
bool Image::sole_holder() const { return data_.use_count() == 1 && (!data_->owned || data_->owned.use_count() == 1); }
std::span<const std::uint8_t> Image::bytes() const { return data_->bytes; }
const std::string& Image::path() const { return data_->path; }

namespace {
std::atomic<detail::ImageProbe> probe{nullptr};
}  // namespace

// Has to run before the first dimensions() call on an unmeasured image, because that call's answer
// is kept even when there was no probe.
void detail::install_image_probe(ImageProbe p) { probe = p; }

std::optional<Size> Image::dimensions() const {
  const Data& d = *data_;
  // Threads asking at once wait for a single reading. A failed reading is remembered as no size;
  // only a probe that throws leaves the flag open for another try.
  std::call_once(d.measured, [&] {
    if (auto read = probe.load()) d.size = read(d.kind, d.bytes, d.path);
  });
  return d.size;
}

// Keeps the id, kind and size but drops the pixels and the path. The size has to be read from the
// full image first, since the copy has nothing left to measure.
Image Image::light_copy() const {
  auto d = std::make_shared<Data>();
  d->id = data_->id;
  d->kind = data_->kind;
  d->light = true;
  auto size = dimensions();
  std::call_once(d->measured, [&] { d->size = size; });
  return Image(std::move(d));
}

}  // namespace tk
