// Decoded pictures, and pictures at their display size with rounded corners.

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image_reader.hpp"
#include "render.hpp"

namespace tk::render {

namespace {

QImage decode(const Image& image) {
  HandleReader r(image.kind(), image.bytes(), image.path());
  QImage out = r.reader().read();
  return out.isNull() ? out : out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
std::uint64_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Whether every pixel of RGBA bytes is opaque. Read a block of words at a
// time: a video frame is looked at in a fraction of a byte-by-byte walk.
TK_PIXEL_LOOP bool all_opaque(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t block = 256;
  const std::size_t pixels = bytes.size() / 4;
  const std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < pixels; i += block) {
    const std::size_t n = std::min(block, pixels - i);
    std::uint32_t all = 0xffffffffu;
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t w;
      std::memcpy(&w, p + 4 * (i + k), 4);
      all &= w;
    }
    // The fourth byte of each pixel, in the word as the machine reads it.
    std::uint8_t alpha[4];
    std::memcpy(alpha, &all, 4);
    if (alpha[3] != 0xff) return false;
  }
  return true;
}

}  // namespace

ImageCache::ImageCache(Post post, std::function<void()> on_ready)
    : post_(std::move(post)), on_ready_(std::move(on_ready)) {
  pool_.setMaxThreadCount(2);
}

ImageCache::~ImageCache() {
  *alive_ = false;
  pool_.waitForDone();
}

std::size_t ImageCache::VariantHash::operator()(const VariantKey& k) const {
  std::uint64_t h = mix(k.id, std::uint64_t(k.width) << 32 | std::uint32_t(k.height));
  for (float r : k.radii) h = mix(h, bits(r));
  for (float c : k.crop) h = mix(h, bits(c));
  return mix(h, k.smooth);
}

// An opaque picture (video frames, backdrops) is read in place, the entry
// keeping the handle and so its pixels alive; one with transparency is
// converted once to the premultiplied form drawing wants.
ImageCache::Read ImageCache::read_rgba(const Image& image) {
  auto dims = image.dimensions().value_or(Size{});
  auto bytes = image.bytes();
  // A video frame says it is opaque: a look at each of its pixels would
  // cost as much as drawing it.
  const bool opaque = image.known_opaque() || all_opaque(bytes);
  Read out{QImage(bytes.data(), int(dims.width), int(dims.height), int(dims.width) * 4,
                  opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888),
             opaque};
  if (!out.image.isNull() && !opaque) out.image = out.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return out;
}

void ImageCache::take(Entry& e, const Image& image, Read read) {
  e.image = std::move(read.image);
  e.state = e.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
  if (!e.image.isNull() && read.in_place) e.pixels = image;
}

ImageCache::Entry& ImageCache::start(const Image& image, bool now) {
  auto [it, fresh] = entries_.try_emplace(image.id());
  Entry& e = it->second;
  e.used = generation_;
  const bool rgba = image.kind() == Image::Kind::Rgba;
  // Pixels being read on a worker (`made`) are read here at once when wanted now.
  if (!fresh && !((now || rgba) && e.state == Entry::State::Decoding)) return e;
  if (rgba) {
    take(e, image, read_rgba(image));
    return e;
  }
  if (now) {
    e.image = decode(image);
    e.state = e.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
    return e;
  }
  std::uint64_t id = image.id();
  pool_.start([this, image, id, alive = alive_] {
    QImage decoded = decode(image);
    post_([this, id, alive, decoded = std::move(decoded)]() mutable {
      if (!*alive) return;
      auto it = entries_.find(id);
      if (it == entries_.end() || it->second.state != Entry::State::Decoding) return;
      it->second.image = std::move(decoded);
      it->second.state = it->second.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
      ++arrivals_;
      if (on_ready_) on_ready_();
    });
  });
  return e;
}

const QImage* ImageCache::get(const Image& image) {
  if (image.is_light()) {
    // A light copy draws only what is already here.
    auto it = entries_.find(image.id());
    if (it == entries_.end() || it->second.state != Entry::State::Ready) return nullptr;
    it->second.used = generation_;
    return &it->second.image;
  }
  Entry& e = start(image, false);
  return e.state == Entry::State::Ready ? &e.image : nullptr;
}

namespace {

// Whether a copy is made by the picture's own scaling: square corners, a
// crop on whole pixels inside the picture.
bool scaled_whole(const QImage& full, const QRectF& crop, const Radius& radius) {
  const QRect whole = crop.toAlignedRect();
  return radius.is_zero() && QRectF(whole) == crop && full.rect().contains(whole);
}

// The crop of `full` at `size` (device pixels) with the corners' radii
// (device pixels), smooth or not.
QImage make_copy(const QImage& full, QSize size, const QRectF& crop, const Radius& radius, bool smooth) {
  // Square corners on whole pixels: the picture's own scaling, which averages
  // what a pixel covers when reducing and is several times faster than
  // painting the picture through a transform.
  const QRect whole = crop.toAlignedRect();
  if (scaled_whole(full, crop, radius)) {
    const QImage part = whole == full.rect() ? full : full.copy(whole);
    const QImage scaled = part.size() == size ? part
                          : part.scaled(size, Qt::IgnoreAspectRatio,
                                        smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    // An opaque picture's copy stays opaque (see copy_is_opaque).
    return scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }

  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF target(0, 0, size.width(), size.height());
  if (!radius.is_zero()) {
    Path shape;
    shape.rounded_rectangle({0, 0, float(size.width()), float(size.height())}, radius);
    p.setClipPath(to_qpath(shape));
  }
  p.drawImage(target, full, crop);
  p.end();
  return out;
}

QImage make_copy(const QImage& full, const QSize& size, const float (&crop)[4], const float (&radii)[4], bool smooth) {
  return make_copy(full, size, QRectF(crop[0], crop[1], crop[2], crop[3]), Radius{radii[0], radii[1], radii[2], radii[3]},
                   smooth);
}

// Whether every pixel of the copy is opaque: an opaque picture scaled whole.
bool copy_is_opaque(const QImage& full, const float (&crop)[4], const float (&radii)[4]) {
  return !full.hasAlphaChannel() &&
         scaled_whole(full, QRectF(crop[0], crop[1], crop[2], crop[3]), Radius{radii[0], radii[1], radii[2], radii[3]});
}

// A copy that reads or writes fewer pixels than this is made when drawn,
// in well under a millisecond.
constexpr qint64 aside_pixels = qint64(1) << 18;

}  // namespace

ImageCache::VariantKey ImageCache::key_of(const Image& image, QRect full, QSize size, const ImageDraw& how,
                                          float device_scale) {
  const QRectF crop = how.source ? QRectF(how.source->x, how.source->y, how.source->width, how.source->height)
                                 : QRectF(full);
  return VariantKey{image.id(),
                    size.width(),
                    size.height(),
                    {how.radius.top_left * device_scale, how.radius.top_right * device_scale,
                     how.radius.bottom_right * device_scale, how.radius.bottom_left * device_scale},
                    {float(crop.x()), float(crop.y()), float(crop.width()), float(crop.height())},
                    how.filter == FilterMethod::Linear};
}

const QImage* ImageCache::at_size(const Image& image, QSize size, const ImageDraw& how, float device_scale,
                                  bool* opaque) {
  const QImage* full = get(image);
  if (!full || size.width() <= 0 || size.height() <= 0) return nullptr;
  const VariantKey k = key_of(image, full->rect(), size, how, device_scale);
  if (opaque) *opaque = copy_is_opaque(*full, k.crop, k.radii);
  auto [it, fresh] = variants_.try_emplace(k);
  Variant& v = it->second;
  v.used = generation_;
  if (!fresh && v.ready) return &v.image;
  // New, or still on its worker (which then hands back a copy no longer wanted).
  v.image = make_copy(*full, QSize(k.width, k.height), k.crop, k.radii, k.smooth);
  v.ready = true;
  return &v.image;
}

namespace {
bool large(const float (&crop)[4], QSize size) {
  const qint64 read = qint64(crop[2]) * qint64(crop[3]), written = qint64(size.width()) * size.height();
  return std::max(read, written) >= aside_pixels;
}
}  // namespace

bool ImageCache::made(const Image& image, QSize size, const ImageDraw& how, float device_scale) {
  if (size.width() <= 0 || size.height() <= 0) return true;
  const bool rgba = image.kind() == Image::Kind::Rgba && !image.is_light();
  auto found = entries_.find(image.id());
  if (rgba && found == entries_.end()) return read_aside(image, size, how, device_scale);
  if (rgba && found->second.state == Entry::State::Decoding) {
    found->second.used = generation_;
    return false;
  }
  const QImage* full = get(image);
  if (!full || landing(*full, size, how) != Landing::from_copy) return true;
  const VariantKey k = key_of(image, full->rect(), size, how, device_scale);
  if (auto it = variants_.find(k); it != variants_.end()) {
    it->second.used = generation_;
    return it->second.ready;
  }
  if (!large(k.crop, size)) return true;
  Variant& v = variants_[k];
  v.used = generation_;
  v.ready = false;
  ++made_aside_;
  // The handle goes along: a picture read in place keeps its pixels alive.
  pool_.start([this, image, full = *full, k, alive = alive_] {
    QImage copy = make_copy(full, QSize(k.width, k.height), k.crop, k.radii, k.smooth);
    post_([this, k, alive, copy = std::move(copy)]() mutable {
      if (!*alive) return;
      auto it = variants_.find(k);
      if (it == variants_.end() || it->second.ready) return;
      it->second.image = std::move(copy);
      it->second.ready = true;
      if (on_made_) on_made_();
    });
  });
  return false;
}

bool ImageCache::read_aside(const Image& image, QSize size, const ImageDraw& how, float device_scale) {
  const Size dims = image.dimensions().value_or(Size{});
  const VariantKey k = key_of(image, QRect(0, 0, int(dims.width), int(dims.height)), size, how, device_scale);
  if (!large(k.crop, size)) return true;
  Entry& e = entries_[image.id()];
  e.used = generation_;
  e.state = Entry::State::Decoding;
  ++made_aside_;
  pool_.start([this, image, size, how, k, alive = alive_] {
    Read read = read_rgba(image);
    const bool copied = !read.image.isNull() && landing(read.image, size, how) == Landing::from_copy;
    QImage copy = copied ? make_copy(read.image, size, k.crop, k.radii, k.smooth) : QImage();
    post_([this, image, k, copied, alive, read = std::move(read), copy = std::move(copy)]() mutable {
      if (!*alive) return;
      // Unless it was read at once meanwhile (drawn without waiting).
      auto it = entries_.find(k.id);
      if (it != entries_.end() && it->second.state == Entry::State::Decoding) {
        take(it->second, image, std::move(read));
        ++arrivals_;
      }
      if (copied) {
        auto [v, fresh] = variants_.try_emplace(k);
        if (fresh || !v->second.ready) {
          v->second.image = std::move(copy);
          v->second.ready = true;
          v->second.used = generation_;
        }
      }
      if (on_made_) on_made_();
    });
  });
  return false;
}

std::shared_ptr<const void> ImageCache::pin(const Image& image) {
  if (image.is_light() && !get(image)) return nullptr;
  Entry& e = start(image, true);
  if (e.state != Entry::State::Ready) return nullptr;
  auto keep = e.pinned.lock();
  if (!keep) {
    keep = std::make_shared<int>(0);
    e.pinned = keep;
  }
  return keep;
}

void ImageCache::wait_for_decodes() { pool_.waitForDone(); }

void ImageCache::trim() {
  // A picture and its copies stay a while after they were last drawn, so an
  // animation that steps through its frames (a GIF of up to that many)
  // draws each from here instead of making it again. A picture read in place
  // whose pixels nothing else keeps any more (a video frame its tile has
  // replaced, a call's last frames once the call has ended) is never drawn
  // again: it goes as soon as a frame is drawn without it, with its copies,
  // rather than hold its pixels for that while.
  constexpr std::uint64_t kept_frames = 64;
  std::erase_if(entries_, [&](const auto& kv) {
    const Entry& e = kv.second;
    if (e.state == Entry::State::Decoding || !e.pinned.expired()) return false;
    if (e.used + kept_frames < generation_) return true;
    return e.pixels && e.used < generation_ && e.pixels->sole_holder();
  });
  std::erase_if(variants_, [&](const auto& kv) {
    if (!kv.second.ready) return false;  // a worker is making it
    return kv.second.used + kept_frames < generation_ || !entries_.contains(kv.first.id);
  });
  ++generation_;
}

}  // namespace tk::render
