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

ImageCache::Entry& ImageCache::start(const Image& image, bool now) {
  auto [it, fresh] = entries_.try_emplace(image.id());
  Entry& e = it->second;
  e.used = generation_;
  if (!fresh && !(now && e.state == Entry::State::Decoding)) return e;
  if (image.kind() == Image::Kind::Rgba) {
    auto dims = image.dimensions().value_or(Size{});
    auto bytes = image.bytes();
    // An opaque picture (video frames, backdrops) is read in place, the entry
    // keeping the handle and so its pixels alive; one with transparency is
    // converted once to the premultiplied form drawing wants. A video frame
    // says it is opaque: a look at each of its pixels would cost as much as
    // drawing it.
    const bool opaque = image.known_opaque() || all_opaque(bytes);
    e.image = QImage(bytes.data(), int(dims.width), int(dims.height), int(dims.width) * 4,
                     opaque ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888);
    e.state = e.image.isNull() ? Entry::State::Failed : Entry::State::Ready;
    if (e.image.isNull()) return e;
    if (opaque) e.pixels = image;
    else e.image = e.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

const QImage* ImageCache::at_size(const Image& image, QSize size, const ImageDraw& how, float device_scale) {
  const QImage* full = get(image);
  if (!full || size.width() <= 0 || size.height() <= 0) return nullptr;
  QRectF crop = how.source ? QRectF(how.source->x, how.source->y, how.source->width, how.source->height)
                           : QRectF(full->rect());
  VariantKey k{image.id(),
               size.width(),
               size.height(),
               {how.radius.top_left * device_scale, how.radius.top_right * device_scale,
                how.radius.bottom_right * device_scale, how.radius.bottom_left * device_scale},
               {float(crop.x()), float(crop.y()), float(crop.width()), float(crop.height())},
               how.filter == FilterMethod::Linear};
  auto [it, fresh] = variants_.try_emplace(k);
  it->second.used = generation_;
  if (!fresh) return &it->second.image;

  // Square corners on whole pixels: the picture's own scaling, which averages
  // what a pixel covers when reducing and is several times faster than
  // painting the picture through a transform.
  const QRect whole = crop.toAlignedRect();
  if (how.radius.is_zero() && QRectF(whole) == crop && full->rect().contains(whole)) {
    const QImage part = whole == full->rect() ? *full : full->copy(whole);
    const QImage scaled = part.size() == size ? part
                          : part.scaled(size, Qt::IgnoreAspectRatio,
                                        k.smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    it->second.image = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return &it->second.image;
  }

  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform, k.smooth);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF target(0, 0, size.width(), size.height());
  if (!how.radius.is_zero()) {
    Path shape;
    shape.rounded_rectangle({0, 0, float(size.width()), float(size.height())},
                            Radius{k.radii[0], k.radii[1], k.radii[2], k.radii[3]});
    QPainterPath path = to_qpath(shape);
    p.setClipPath(path);
  }
  p.drawImage(target, *full, crop);
  p.end();
  it->second.image = std::move(out);
  return &it->second.image;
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
    return kv.second.used + kept_frames < generation_ || !entries_.contains(kv.first.id);
  });
  ++generation_;
}

}  // namespace tk::render
