#pragma once
// A painter that records what is drawn, with a running fingerprint that
// tells whether a frame differs from the one shown before. Renderers replay
// the commands onto their surface.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "tk/painter.hpp"

namespace tk {

namespace draw {
struct FillQuad {
  Quad quad;
  Background background;
};
struct Text {
  Paragraph paragraph;  // kept alive with the list even if the text cache drops it
  Point at;
  Color color;
};
struct Picture {
  Image image;
  Rect bounds;
  ImageDraw how;
};
struct FillPath {
  std::shared_ptr<const Path> path;
  Background fill;
};
struct StrokePath {
  std::shared_ptr<const Path> path;
  Stroke stroke;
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
using Command = std::variant<FillQuad, Text, Picture, FillPath, StrokePath, PushClip, PushTransform, PushLayer, Pop>;
}  // namespace draw

class DisplayList final : public Painter {
 public:
  void clear();
  std::uint64_t fingerprint() const { return hash_; }
  // Folds something drawn outside the list (the window background) into the fingerprint.
  void note(Color c) { mix(c); }
  const std::vector<draw::Command>& commands() const { return commands_; }
  // Adds what another list recorded (its clips, transforms and layers
  // closed), sharing its paths; its fingerprint stands for it in this one's.
  void append(const DisplayList& other);

  void fill_quad(const Quad& quad, const Background& background) override;
  void draw_paragraph(const Paragraph& text, Point top_left, Color color) override;
  void draw_image(const Image& image, Rect bounds, const ImageDraw& how) override;
  void fill_path(const Path& path, const Background& fill) override;
  void stroke_path(const Path& path, const Stroke& stroke) override;
  void push_clip(Rect bounds, Radius radius) override;
  void pop_clip() override { pop(1); }
  void push_transform(const Transformation& t) override;
  void pop_transform() override { pop(2); }
  void push_layer(Rect bounds, float opacity) override;
  void pop_layer() override { pop(3); }
  void defer(std::function<void()> draw) override;
  void flush_deferred() override { flush_from(depth_); }

 private:
  void pop(int kind);
  void flush_from(std::size_t depth);
  void mix(std::uint64_t v) { hash_ = (hash_ ^ v) * 0x100000001b3ull; }
  void mix(float v);
  void mix(Rect r);
  void mix(Color c);
  void mix(const Radius& r);
  void mix(const Background& b);
  void mix(const Path& p);
  std::vector<draw::Command> commands_;
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
  // Drawing deferred to the end of its scope, with the scope's depth (the
  // depths only grow along the list: deeper scopes close first).
  std::vector<std::pair<std::size_t, std::function<void()>>> deferred_;
  std::size_t depth_ = 0;  // clips, transforms and layers open
};

// Draws what the list recorded onto another painter, in order (a kept
// drawing shown again); onto a display list, appends it.
void replay(const DisplayList& list, Painter& onto);

}  // namespace tk
