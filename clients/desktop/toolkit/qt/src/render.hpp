#pragma once
// Drawing recorded frames onto a QPainter, whose device is a window's
// backing store (light renderer), an OpenGL surface (rich renderer) or an
// image (tests and benches). One renderer serves every window: decoded
// pictures, pictures at their display size and blurred shadows are kept
// across frames and windows.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "tk/display_list.hpp"

namespace tk::render {

QColor to_qcolor(Color c);
QPainterPath to_qpath(const Path& path);

// Decoded pictures by image id, and copies of them at the size they are
// shown at with their corners already rounded. Encoded data is decoded on a
// worker thread; until it is ready the image draws nothing.
class ImageCache {
 public:
  using Post = std::function<void(std::function<void()>)>;
  ImageCache(Post post, std::function<void()> on_ready);
  ~ImageCache();

  // The picture for the handle, or null while it is decoding or undecodable.
  const QImage* get(const Image& image);
  // The picture's crop at a size in device pixels, with rounded corners
  // (radii in device pixels); made once and kept while it is drawn.
  const QImage* at_size(const Image& image, QSize size, const ImageDraw& how, float device_scale);
  // Decodes now if needed and keeps the picture while the pin lives.
  std::shared_ptr<const void> pin(const Image& image);
  // Waits until every started decode has been handed back through post.
  void wait_for_decodes();
  // Drops pictures not drawn since the previous call, unless pinned.
  void trim();
  std::size_t size() const { return entries_.size(); }
  std::size_t variants() const { return variants_.size(); }

 private:
  struct Entry {
    enum class State : std::uint8_t { Decoding, Ready, Failed } state = State::Decoding;
    QImage image;
    std::optional<Image> pixels;  // an opaque RGBA handle whose bytes `image` reads in place
    std::weak_ptr<const void> pinned;
    std::uint64_t used = 0;
  };
  struct VariantKey {
    std::uint64_t id;
    int width, height;
    float radii[4];
    float crop[4];
    bool smooth;
    bool operator==(const VariantKey&) const = default;
  };
  struct VariantHash {
    std::size_t operator()(const VariantKey& k) const;
  };
  struct Variant {
    QImage image;
    std::uint64_t used = 0;
  };
  Entry& start(const Image& image, bool now);

  Post post_;
  std::function<void()> on_ready_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_map<VariantKey, Variant, VariantHash> variants_;
  std::uint64_t generation_ = 1;
  QThreadPool pool_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Blurred drop shadows. A shadow is rendered once per (size class, blur,
// radii, colour): boxes larger than their corners and blur need as one
// nine-patch image whose edges stretch; smaller ones are kept at their size.
class ShadowCache {
 public:
  // Draws the shadow of a rounded box (in the painter's coordinates).
  void draw(QPainter& p, const QRectF& box, const Radius& radius, const Shadow& shadow);
  void trim();
  std::size_t size() const { return entries_.size(); }
  // How many shadow images were rendered (blurred) so far.
  std::size_t rendered() const { return rendered_; }

 private:
  struct Key {
    int width, height;  // 0 for a nine-patch
    int radii[4];
    int blur;
    std::uint32_t color;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    QImage image;
    int extent = 0;           // blur room around the box
    int left = 0, top = 0;    // where the stretchable middle is
    std::uint64_t used = 0;
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::uint64_t generation_ = 1;
  std::size_t rendered_ = 0;
};

// Blurs the alpha channel of an image in place: three box passes each way,
// close to a Gaussian of the given standard deviation.
void blur_alpha(QImage& image, float sigma);

class Renderer {
 public:
  Renderer(ImageCache::Post post, std::function<void()> on_ready) : images_(std::move(post), std::move(on_ready)) {}
  // Paints the frame. The device must be cleared by the caller.
  void draw(const DisplayList& list, QPainter& painter);
  // Drops what the last frames did not use.
  void trim();
  ImageCache& images() { return images_; }
  ShadowCache& shadows() { return shadows_; }

 private:
  ImageCache images_;
  ShadowCache shadows_;
};

}  // namespace tk::render
