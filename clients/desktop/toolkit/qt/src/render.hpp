#pragma once
// Drawing recorded frames onto a QPainter, whose device is a window's
// backing store (light renderer), an OpenGL surface (rich renderer) or an
// image (tests and benches). One renderer serves every window: decoded
// pictures, pictures at their display size and blurred shadows are kept
// across frames and windows.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QThreadPool>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "tk/damage.hpp"
#include "tk/display_list.hpp"

// Loops over every pixel of a picture that the compiler makes for the wider
// vector units as well, the one the processor has picked when loaded.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define TK_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TK_PIXEL_LOOP
#endif

namespace tk::render {

QColor to_qcolor(Color c);
QPainterPath to_qpath(const Path& path);

// A copy of `bytes` bytes written past the caches where the processor can,
// for pixels not read again soon: the old bytes there are never read.
// done_aside() puts such copies before whatever is written next.
void copy_aside(uchar* to, const uchar* from, std::size_t bytes);
void done_aside();
// From this many pixels on, a picture's copy written into the window (a
// photograph filling most of it) is far larger than the caches, and is
// written past them.
constexpr qint64 aside_from_pixels = qint64(1) << 19;

// How a picture the painter does not scale lands in device pixels `px`.
enum class Landing : std::uint8_t {
  // An opaque picture made at its display size (a video frame fitted to its
  // tile), copied as it is.
  as_it_is,
  // An opaque picture read in place and stretched by less than half (a
  // window's backdrop made for a slightly larger size), scaled as drawn.
  stretched,
  from_copy,  // its copy at that size, with its corners rounded
};
Landing landing(const QImage& whole, QSize px, const ImageDraw& how);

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
  // (radii in device pixels); made once and kept while it is drawn. With
  // `opaque`, tells whether every pixel of it is opaque (an opaque picture
  // with square corners cropped on whole pixels).
  const QImage* at_size(const Image& image, QSize size, const ImageDraw& how, float device_scale,
                        bool* opaque = nullptr);
  // Whether the picture is ready to draw at that size without reading its
  // pixels or making its copy there. When it is large and not ready, its
  // pixels are read (an RGBA picture not drawn before) and its copy made
  // on a worker thread, once, and `on_made` is told through post when they
  // are ready; drawn before then, they are made at once.
  bool made(const Image& image, QSize size, const ImageDraw& how, float device_scale);
  void on_made(std::function<void()> f) { on_made_ = std::move(f); }
  // How many copies were started on a worker.
  std::size_t made_aside() const { return made_aside_; }
  // How many pictures decoding or read on a worker were handed back: a
  // frame drawn again after one arrived may draw it where it drew nothing.
  std::uint64_t arrivals() const { return arrivals_; }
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
    bool ready = true;  // false while a worker makes it
  };
  Entry& start(const Image& image, bool now);
  // Pixels in RGBA as drawing wants them; whether they are read in place.
  struct Read {
    QImage image;
    bool in_place = false;
  };
  static Read read_rgba(const Image& image);
  void take(Entry& e, const Image& image, Read read);
  static VariantKey key_of(const Image& image, QRect full, QSize size, const ImageDraw& how, float device_scale);
  bool read_aside(const Image& image, QSize size, const ImageDraw& how, float device_scale);

  Post post_;
  std::function<void()> on_ready_;
  std::function<void()> on_made_;
  std::size_t made_aside_ = 0;
  std::uint64_t arrivals_ = 0;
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

// Things made once by a key and kept while they are drawn: `trim`, called
// once a frame, drops those not asked for in the last eight frames.
template <class Key, class Hash, class Value>
class RecentlyUsed {
 public:
  // The value kept for the key, made by `make(value)` the first time.
  template <class Make>
  const Value& get(const Key& key, Make&& make) {
    auto [it, fresh] = entries_.try_emplace(key);
    it->second.used = generation_;
    if (fresh) make(it->second.value);
    return it->second.value;
  }
  void trim() {
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.used + 8 < generation_; });
    ++generation_;
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Value value;
    std::uint64_t used = 0;
  };
  std::unordered_map<Key, Entry, Hash> entries_;
  std::uint64_t generation_ = 1;
};

// The shapes of rounded boxes and of their borders by size, radii and
// width, made at the origin once and drawn translated, frame after frame.
class PathCache {
 public:
  const QPainterPath& rounded(QSizeF size, const Radius& radius);
  // The band a border of the width covers inside the box: filled, it costs
  // a tenth of stroking the box's outline.
  const QPainterPath& ring(QSizeF size, const Radius& radius, float width);
  void trim() { paths_.trim(); }
  std::size_t size() const { return paths_.size(); }

 private:
  const QPainterPath& get(QSizeF size, const Radius& radius, float width);
  struct Key {
    float values[7];
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  RecentlyUsed<Key, KeyHash, QPainterPath> paths_;
};

// The corners of rounded boxes of one colour as antialiased pictures, for
// surfaces whose painter draws shapes with stair-stepped edges (OpenGL
// without multisampling): a box's four corners drawn once by the raster
// painter into one picture, by radii, border, colours, scale and where the
// box falls between device pixels, and copied from then on.
class CornerCache {
 public:
  struct Key {
    float radii[4];        // top-left, then clockwise; at most half the box's side
    float border;          // the border's width
    float ratio;           // device pixels per unit
    float left, top, right, bottom;  // from the outer pixel edges in to the box's edges, in device pixels, under 1
    quint64 fill, edge;    // the colours, as QRgba64
    bool operator==(const Key&) const = default;
  };
  // Where corner k (0 top-left, then clockwise) lies in the box's picture,
  // empty for a square corner without border.
  static QRect corner(const Key& key, int k);
  // The box's picture, square, its corners where `corner` says and what
  // lies between them the same all along; `paint` draws, at the origin,
  // the box of the given size with the key's radii.
  const QPixmap& get(const Key& key, const std::function<void(QPainter&, QSizeF box)>& paint);
  void trim() { pictures_.trim(); }
  std::size_t size() const { return pictures_.size(); }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  RecentlyUsed<Key, KeyHash, QPixmap> pictures_;
};

// Pictures kept by a key, the least recently drawn let go first once they
// hold more than a budget of bytes. A picture is made the second time its
// key is seen (`image` stays null after the first sighting).
template <class Key, class Hash>
class KeptPictures {
 public:
  struct Entry {
    QImage image;
  };
  // The key's entry, marked as the most recently drawn; null on its first
  // sighting.
  Entry* sight(const Key& key) {
    if (auto it = index_.find(key); it != index_.end()) {
      order_.splice(order_.begin(), order_, it->second);
      return &it->second->entry;
    }
    order_.push_front({key, {}});
    index_.emplace(key, order_.begin());
    bytes_ += entry_bytes;
    return nullptr;
  }
  // The key's entry when its picture is made, marked as the most recently
  // drawn; null otherwise, and then nothing counts as a sighting.
  Entry* find_made(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end() || it->second->entry.image.isNull()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->entry;
  }
  // Counts the picture just made for an entry.
  void made(const Entry& e) { bytes_ += std::size_t(e.image.sizeInBytes()); }
  // Lets go of the least recently drawn until at most `most` bytes are
  // kept: each frame, only those it lets go are visited.
  void trim(std::size_t most) {
    while (bytes_ > most && !order_.empty()) {
      const Node& last = order_.back();
      bytes_ -= entry_bytes + std::size_t(last.entry.image.sizeInBytes());
      index_.erase(last.key);
      order_.pop_back();
    }
  }
  std::size_t size() const { return order_.size(); }
  // The pictures' bytes, with what each entry costs the index.
  std::size_t bytes() const { return bytes_; }

 private:
  struct Node {
    Key key;
    Entry entry;
  };
  using Order = std::list<Node>;
  // A list node and an index node, each with the allocator's own words.
  static constexpr std::size_t entry_bytes =
      sizeof(Node) + sizeof(Key) + sizeof(typename Order::iterator) + 8 * sizeof(void*);
  Order order_;  // the most recently drawn first
  std::unordered_map<Key, typename Order::iterator, Hash> index_;
  std::size_t bytes_ = 0;
};

// Paragraphs drawn into images, by colour and by where they fall between
// pixels, and copied from then on: blending an image costs a fraction of
// blending its glyphs one by one. A paragraph gets its image the second
// time it is drawn: those shown once (re-wrapped while a window is resized)
// cost nothing more. The pictures stay however long ago they were drawn
// (text scrolled into view is moved, not drawn, until a hover or a turn
// back draws it again), the least recently drawn going once they hold more
// than `budget` bytes. For raster surfaces only.
class TextImages {
 public:
  static constexpr std::size_t budget = 16u << 20;
  // Draws the paragraph with its top-left at the point; false when it must
  // be drawn straight (a first sighting, a transformed painter, too big a
  // picture, or a sliver of one that has none yet).
  bool draw(QPainter& p, const Paragraph& text, QPointF at, QColor color);
  void trim();
  std::size_t size() const { return kept_.size(); }
  std::size_t bytes() const { return kept_.bytes(); }
  // The paragraphs left to be drawn straight, all told.
  std::size_t drawn_straight() const { return straight_; }

 private:
  bool draw_kept(QPainter& p, const Paragraph& text, QPointF at, QColor color);
  struct Key {
    std::uint64_t text;
    QRgb color;
    qreal x, y;  // where it falls between device pixels (exactly: glyphs snap to them)
    // Or, known by the rows its glyphs fall on (y then 0): those draw the
    // same pixels from any top that puts them there.
    std::uint64_t rows;
    bool by_rows;
    qreal ratio;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  KeptPictures<Key, KeyHash> kept_;
  std::size_t straight_ = 0;
};

// Small rounded boxes and their border bands (and the corners of large
// ones), each shape drawn once in its colour into a picture of its own and
// copied from then on: the painter works an antialiased shape out afresh
// each time, at many times the cost of copying its pixels, and a picture
// blended at whole pixels gives the pixels the shape gives there. A shape
// gets its picture the second time it is drawn, as a paragraph does.
class ShapeImages {
 public:
  // The pixels `area` (in whole pixels from the one the box's top-left lies
  // in, `phase` into it) of the shape of a box `box` pixels large filled
  // with the colour; null on a first sighting (draw it straight).
  const QImage* get(const QPainterPath& shape, QSizeF box, QPointF phase, QRect area, float border,
                    const Radius& radius, QColor color, bool smooth);
  void trim();
  std::size_t size() const { return kept_.size(); }
  // The same pixels in a picture of their own, kept nowhere.
  static QImage paint(const QPainterPath& shape, QPointF phase, QRect area, QColor color, bool smooth);

 private:
  struct Key {
    float box[2], phase[2];
    int area[4];
    float border;  // 0: the box itself, else the band of that width inside its edge
    float radii[4];
    QRgb color;
    bool smooth;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  KeptPictures<Key, KeyHash> kept_;
};

// Small paths filled with one colour (presence dots, marks), each drawn
// once into a picture of its own by what it draws and where it falls
// between device pixels, and copied from then on: the painter traces an
// antialiased path afresh each time it fills it, at many times the cost of
// copying its pixels. A path gets its picture the second time it is drawn,
// as a shape does.
class PathImages {
 public:
  // The picture of the path (in the painter's coordinates, `content`
  // telling it and its colour apart) filled with the colour where the
  // painter's origin falls `fraction` past a device pixel, its offset() the
  // pixel its top-left lands on from that one; null on a first sighting
  // (fill it straight).
  const QImage* get(std::uint64_t content, const Path& path, QColor color, QPointF fraction, bool smooth);
  void trim();
  std::size_t size() const { return kept_.size(); }

 private:
  struct Key {
    std::uint64_t content;
    QRgb color;
    qreal x, y;
    bool smooth;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  KeptPictures<Key, KeyHash> kept_;
};

// The rectangles of a damage, as a region of the window.
QRegion region(const Damage& damage);
// Moves the pixels of an area of an image as a scroll does (within the
// move's bands when it has some); the area and delta are in window pixels,
// the image has the given device pixel ratio.
void move_pixels(QImage& image, const Damage::Move& move, qreal ratio);

class Renderer {
 public:
  Renderer(ImageCache::Post post, std::function<void()> on_ready) : images_(std::move(post), std::move(on_ready)) {}
  // Paints the frame. The device must be cleared by the caller.
  void draw(const DisplayList& list, QPainter& painter);
  // Paints over the previous frame what the damage says changed: its
  // rectangles, over the background (everything, for a full damage). The
  // moves are the caller's to make first, as they depend on the surface.
  void repaint(const DisplayList& list, QPainter& painter, const Damage& damage, Color background);
  // Paints the commands before `end` in each rectangle, over the
  // background or from the last opaque box there that hides what lies under it.
  void repaint_rects(const DisplayList& list, QPainter& painter, const std::vector<Rect>& rects, Color background,
                     std::size_t end = std::size_t(-1));
  // tk::visible_parts with the pictures whose pixels are all opaque hiding
  // what lies under them.
  std::vector<VisiblePart> visible_parts(const DisplayList& list, Rect area, std::size_t end, std::size_t begin = 0);
  // Paints the commands from `from` on in each rectangle, over what the
  // painter's device shows there; where rectangles overlap, once.
  void paint_over(const DisplayList& list, QPainter& painter, const std::vector<Rect>& rects, std::size_t from);
  // Whether the frame can be drawn over the one before as the damage says
  // without making there any picture's copy that is made aside
  // (ImageDraw::made_aside); those missing are started on a worker. A
  // window drawn whole never waits.
  bool prepare(const DisplayList& list, const Damage& damage, qreal device_ratio);
  // Brings an image that shows the previous frame to this one: the moves,
  // then the repaint. (An ImageFrame also keeps the picture under a layer.)
  void present(QImage& target, const DisplayList& list, const Damage& damage, Color background);
  // Drops what the last frames did not use.
  void trim();
  ImageCache& images() { return images_; }
  ShadowCache& shadows() { return shadows_; }
  PathCache& paths() { return paths_; }
  CornerCache& corners() { return corners_; }
  TextImages& texts() { return texts_; }
  ShapeImages& shapes() { return shapes_; }
  PathImages& filled_paths() { return filled_paths_; }
  // How many pictures were drawn as nothing so far, not yet decoded (or
  // undecodable): what was drawn then is not what the list shows.
  std::size_t unready() const { return unready_; }
  // How many pictures far larger than the caches were written past them
  // into the window so far.
  std::size_t written_past_caches() const { return past_caches_; }

 private:
  // Replays the commands before `end`; with `only`, just those that touch
  // its rectangles, drawing nothing before command `from` (hidden there).
  // The painter's device holds the window's pixels from `origin` on; with
  // `clipped`, the painter is clipped to that union of rectangles on whole
  // pixels, in its own coordinates.
  void replay(const DisplayList& list, QPainter& painter, const std::vector<Rect>* only, std::size_t from = 0,
              std::size_t end = std::size_t(-1), QPoint origin = {}, const QRegion* clipped = nullptr);
  ImageCache images_;
  ShadowCache shadows_;
  PathCache paths_;
  CornerCache corners_;
  TextImages texts_;
  ShapeImages shapes_;
  PathImages filled_paths_;
  std::size_t unready_ = 0;
  std::size_t past_caches_ = 0;
};

}  // namespace tk::render
