#pragma once
// A painter that records what is drawn. Renderers replay the commands onto
// their surface. Besides the commands, the list keeps for each one what it
// draws (a hash, in the coordinates of the scrolled content it belongs to)
// and which window pixels it may touch, and the scrolled areas of the frame
// with their offsets: comparing two frames (tk/damage.hpp) then tells what
// changed, and which areas only moved. A running fingerprint tells whether
// a frame differs from the one shown before at all.

#include <cstdint>
#include <functional>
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
// Content clipped to the bounds and moved by the offset: a scrolled area.
struct PushScroll {
  Rect bounds;
  Vector offset;
};
struct Pop {};
using Command =
    std::variant<FillQuad, Text, Picture, FillPath, StrokePath, PushClip, PushTransform, PushLayer, PushScroll, Pop>;

// Whether a command opens a clip, transform, layer or scrolled area.
inline bool is_push(const Command& c) {
  return std::holds_alternative<PushClip>(c) || std::holds_alternative<PushTransform>(c) ||
         std::holds_alternative<PushLayer>(c) || std::holds_alternative<PushScroll>(c);
}
// Whether it draws something.
inline bool is_drawing(const Command& c) { return !is_push(c) && !std::holds_alternative<Pop>(c); }

// The pixels a quad may touch (its smoothed edges and its shadow), in its
// own coordinates.
Rect reach(const Quad& quad);

// What the list knows of each command.
struct Extent {
  // What it draws and everything that shapes it (the clips, transforms and
  // layers it is drawn in), in the coordinates of its scroll scope: the
  // same command scrolled elsewhere has the same hash.
  std::uint64_t hash = 0;
  // The window pixels it may touch (for a push: those of what it holds).
  Rect bounds;
  Rect drawn;  // the same before clipping
  std::uint32_t scope = 0;  // the scroll scope it is drawn in
  std::uint32_t end = 0;    // after the matching pop for a push, else the next command
  std::uint64_t content = 0;  // the hash of what it draws alone
  // What it draws wherever it stands (0: not known; a box's look leaves out
  // its size, which where it lands holds), and the same with the rounded
  // clips, layers and scales it is drawn in: a command drawn at the same
  // pixels (`drawn`, `bounds`) with the same styled hash looks the same,
  // whatever scrolled area holds it and however far that area's content
  // was moved.
  std::uint64_t look = 0;
  std::uint64_t styled = 0;
};

// A scrolled area and what is drawn in it. Scope 0 is the window.
struct Scope {
  std::uint64_t identity = 0;  // its parent's, with its clip
  Rect area;                   // the window pixels its content shows in
  Vector offset;               // how far its content is moved, with its parents' moves
  std::uint32_t parent = 0;
  std::uint32_t begin = 0, end = 0;  // its push and the command after its pop
  // Drawn at scale 1, in no layer: its pixels can be moved as they are.
  bool rigid = true;
};
}  // namespace draw

class DisplayList final : public Painter {
 public:
  DisplayList();
  void clear();
  std::uint64_t fingerprint() const { return hash_; }
  // Folds something drawn outside the list (the window background) into the fingerprint.
  void note(Color c) { mix(c); }
  const std::vector<draw::Command>& commands() const { return commands_; }
  const std::vector<draw::Extent>& extents() const { return extents_; }
  const std::vector<draw::Scope>& scopes() const { return scopes_; }
  // Adds what another list recorded, as if drawn here now (where this
  // list's clips, transforms and scrolled areas stand), sharing its paths
  // and reusing what it knows of each command.
  void append(const DisplayList& other);
  // The same for the commands from `begin` up to `end`, a part that closes
  // what it opens (see balanced).
  void append(const DisplayList& other, std::size_t begin, std::size_t end);
  // Whether the commands from `begin` up to `end` close every clip,
  // transform, layer and scrolled area they open, and no other.
  bool balanced(std::size_t begin, std::size_t end) const;

  void fill_quad(const Quad& quad, const Background& background) override;
  void draw_paragraph(const Paragraph& text, Point top_left, Color color) override;
  void draw_image(const Image& image, Rect bounds, const ImageDraw& how) override;
  void fill_path(const Path& path, const Background& fill) override;
  void stroke_path(const Path& path, const Stroke& stroke) override;
  // The same, keeping a path another list holds.
  void fill_path(std::shared_ptr<const Path> path, const Background& fill);
  void stroke_path(std::shared_ptr<const Path> path, const Stroke& stroke);
  void push_clip(Rect bounds, Radius radius) override;
  void pop_clip() override { pop(); }
  void push_transform(const Transformation& t) override;
  void pop_transform() override { pop(); }
  void push_layer(Rect bounds, float opacity) override;
  void pop_layer() override { pop(); }
  void push_scroll(Rect bounds, Vector offset) override;
  void pop_scroll() override { pop(); }
  void defer(std::function<void()> draw) override;
  void flush_deferred() override {
    if (frames_.size() == 1) ++top_flushes_;
    flush_from(frames_.size() - 1);
  }
  // Whether drawing waits for the end of a scope still open, and for the
  // end of the innermost one open now.
  bool defers() const { return !deferred_.empty(); }
  bool defers_here() const { return !deferred_.empty() && deferred_.back().first + 1 >= frames_.size(); }
  // Draws what waits for the end of a scope now, once: what that defers
  // again waits.
  void run_deferred();
  // How often what was deferred was asked to be drawn outside every clip,
  // transform, layer and scrolled area of the list.
  std::size_t top_flushes() const { return top_flushes_; }
  // Something recorded draws what its owner replaces between frames with no
  // event (a video's newest frame): the recording holds for this frame only.
  void note_live() { live_ = true; }
  bool live() const { return live_; }

 private:
  // What is in force where the next command is recorded.
  struct Frame {
    std::uint64_t context;      // the hashes of the pushes around it
    std::uint64_t window;       // those that shape its pixels where they land
    Transformation transform;   // to window coordinates
    Rect clip;                  // in window coordinates
    std::uint32_t scope = 0;
    std::uint32_t push = 0;     // the command that opened it
    bool rigid = true;
  };
  void add(draw::Command c, std::uint64_t content, std::uint64_t look, Rect local_bounds);
  void add_drawn(draw::Command c, std::uint64_t content, std::uint64_t look, Rect drawn);
  void replay_push(const draw::Command& c);
  void push(draw::Command c, std::uint64_t content, Frame next);
  void pop();
  void flush_from(std::size_t depth);
  void mix(std::uint64_t v) { hash_ = (hash_ ^ v) * 0x100000001b3ull; }
  void mix(float v);
  void mix(Color c);
  std::vector<draw::Command> commands_;
  std::vector<draw::Extent> extents_;
  std::vector<draw::Scope> scopes_;
  std::vector<Frame> frames_;  // the clips, transforms, layers and scrolled areas open
  std::uint64_t hash_ = 0;
  std::size_t top_flushes_ = 0;
  bool live_ = false;
  // Drawing deferred to the end of its scope, with the scope's depth (the
  // depths only grow along the list: deeper scopes close first).
  std::vector<std::pair<std::size_t, std::function<void()>>> deferred_;
};

// Draws what the list recorded onto another painter, in order (a kept
// drawing shown again); onto a display list, appends it.
void replay(const DisplayList& list, Painter& onto);

}  // namespace tk
