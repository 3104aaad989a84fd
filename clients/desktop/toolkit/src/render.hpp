#pragma once
// Drawing: frames are recorded into a display list (which also tells whether
// anything changed since the last frame) and replayed onto a QPainter, whose
// device is the window's backing store (light) or an OpenGL surface (rich).

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "paragraph.hpp"
#include "tk/painter.hpp"

namespace tk::render {

// Decoded pictures by image id. Encoded data is decoded on a worker thread;
// until it is ready the image draws nothing.
class ImageCache {
 public:
  using Post = std::function<void(std::function<void()>)>;
  ImageCache(Post post, std::function<void()> on_ready);
  ~ImageCache();

  // The picture for the handle, or null while it is decoding or undecodable.
  const QImage* get(const Image& image);
  // Decodes now if needed and keeps the picture while the pin lives.
  std::shared_ptr<const void> pin(const Image& image);
  // Waits until every started decode has been handed back through post.
  void wait_for_decodes();
  // Drops pictures not drawn since the previous call, unless pinned.
  void trim();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    enum class State : std::uint8_t { Decoding, Ready, Failed } state = State::Decoding;
    QImage image;
    std::shared_ptr<const void> keep;  // the pixels an RGBA image points into
    std::weak_ptr<const void> pinned;
    std::uint64_t used = 0;
  };
  Entry& start(const Image& image, bool now);

  Post post_;
  std::function<void()> on_ready_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::uint64_t generation_ = 1;
  QThreadPool pool_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct FillQuad {
  Quad quad;
  Background background;
};
struct DrawText {
  std::shared_ptr<const ParagraphData> paragraph;
  Point at;
  Color color;
};
struct DrawImage {
  Image image;
  Rect bounds;
  ImageDraw how;
};
struct PushClip {
  Rect bounds;
  Radius radius;
};
struct PushTransform {
  Transformation t;
};
struct PushLayer {
  Rect bounds;
  float opacity;
};
struct Pop {};
using Command = std::variant<FillQuad, DrawText, DrawImage, PushClip, PushTransform, PushLayer, Pop>;

// A painter that records what is drawn, with a running fingerprint.
class DisplayList final : public Painter {
 public:
  void clear() {
    commands_.clear();
    hash_ = 0xcbf29ce484222325ull;
  }
  std::uint64_t fingerprint() const { return hash_; }
  // Folds something drawn outside the list (the window background) into the fingerprint.
  void note(Color c) { mix(c); }
  const std::vector<Command>& commands() const { return commands_; }

  void fill_quad(const Quad& quad, const Background& background) override;
  void draw_paragraph(const Paragraph& text, Point top_left, Color color) override;
  void draw_image(const Image& image, Rect bounds, const ImageDraw& how) override;
  void push_clip(Rect bounds, Radius radius) override;
  void pop_clip() override { pop(1); }
  void push_transform(const Transformation& t) override;
  void pop_transform() override { pop(2); }
  void push_layer(Rect bounds, float opacity) override;
  void pop_layer() override { pop(3); }

 private:
  void pop(int kind);
  void mix(std::uint64_t v) { hash_ = (hash_ ^ v) * 0x100000001b3ull; }
  void mix(float v);
  void mix(Rect r);
  void mix(Color c);
  std::vector<Command> commands_;
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Paints the recorded frame. The device must be cleared by the caller.
void replay(const DisplayList& list, QPainter& painter, ImageCache& images);

QColor to_qcolor(Color c);

}  // namespace tk::render
