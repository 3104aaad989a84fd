#pragma once
// A scrollable: content laid out with an unbounded main axis and shown
// through the scrollable's bounds, moved by the wheel and by dragging its
// scrollbars.
//
// Offsets count from the anchor: from the top (start) by default, or from
// the bottom (end) for feeds. With the end anchor, offset 0 is the newest
// end: new content keeps the view there while the offset is 0, and content
// added above does not move what is shown. The offset survives rebuilds.
// Snap (relative, 0 at the anchor and 1 at the other end) and scroll-to
// (absolute, from the anchor) operations reach it by its id, and it reports
// its viewport whenever the offset, its bounds or its content's bounds change.

#include <functional>
#include <optional>
#include <string>

#include "tk/builder.hpp"
#include "tk/children.hpp"
#include "tk/operation.hpp"
#include "tk/widget/container.hpp"

namespace tk {

enum class ScrollDirection : std::uint8_t { Vertical, Horizontal, Both };
enum class ScrollAnchor : std::uint8_t { Start, End };

// The look of a scrollbar's track: width 0 hides it (the content still scrolls).
struct Scrollbar {
  float width = 10;           // of the rail
  float margin = 0;           // between the rail and the edge
  float scroller_width = 10;  // of the handle
  friend bool operator==(const Scrollbar&, const Scrollbar&) = default;
};

// What the scrollable shows of its content.
struct Viewport {
  Vector offset;       // from the anchor, in pixels
  Rect bounds;         // the scrollable's, in window coordinates
  Rect content_bounds; // the content's, where it lies at this offset
  ScrollAnchor anchor = ScrollAnchor::Start;

  Vector absolute_offset() const { return offset; }
  // From the other end.
  Vector absolute_offset_reversed() const;
  // 0 at the anchor, 1 at the other end (0 when nothing scrolls).
  RelativeOffset relative_offset() const;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct ScrollableStatus {
  enum class Kind : std::uint8_t { Active, Hovered, Dragged } kind = Kind::Active;
  bool vertical = false, horizontal = false;  // which scrollbar is hovered or dragged
};

struct ScrollRail {
  std::optional<Background> background;
  Border border{};
  Color scroller_color = Color::transparent();
  Border scroller_border{};
};

struct ScrollableStyle {
  ContainerStyle container{};
  ScrollRail vertical_rail{}, horizontal_rail{};
};
using ScrollableStyleFn = std::function<ScrollableStyle(const Theme&, ScrollableStatus)>;

namespace style {
// Rounded handles in the theme's text colour, stronger when hovered or dragged.
ScrollableStyle scrollable(const Theme& theme, ScrollableStatus status);
}  // namespace style

namespace widget {

namespace scrolling {
struct Frame;
}

class Scrollable final : public SingleChild {
 public:
  // The state operations reach; it keeps the offset across rebuilds.
  struct State : operation::Scrollable {
    Vector offset;  // from the anchor
    std::optional<RelativeOffset> pending_snap;
    Size bounds, content;  // of the last layout
    ScrollAnchor anchor = ScrollAnchor::Start;
    enum class Drag : std::uint8_t { None, Vertical, Horizontal } drag = Drag::None;
    float grab = 0;  // where on the handle it was grabbed, 0..1
    std::optional<Viewport> notified;

    void snap_to(RelativeOffset offset) override;
    void scroll_to(AbsoluteOffset offset) override;
    void scroll_by(AbsoluteOffset delta, Rect bounds, Rect content_bounds) override;
    Vector scroll_into_view(Rect target, Rect view) override;
    Vector max_offset() const;
    void clamp();
    // How far the content is moved up and left.
    Vector translation() const;
  };

  std::string id_;
  Length width_{}, height_{};
  ScrollDirection direction_ = ScrollDirection::Vertical;
  ScrollAnchor anchor_ = ScrollAnchor::Start;
  Scrollbar vertical_{}, horizontal_{};
  std::function<std::any(const Viewport&)> on_scroll_;
  ScrollableStyleFn style_ = &style::scrollable;

  Lengths size() const override { return {width_, height_}; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override;
  const std::string* id() const override { return id_.empty() ? nullptr : &id_; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  // Reports the viewport at each redraw.
  bool takes_redraws() const override { return static_cast<bool>(on_scroll_); }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
  std::unique_ptr<Overlay> overlay(Tree& tree, Layout layout, const Rect& viewport) const override;

 private:
  scrolling::Frame frame() const;
  Layout content_layout(const Tree& tree, Layout layout) const;
  Viewport viewport_of(const State& s, Layout layout) const;
};

}  // namespace widget

template <class M>
class Scrollable : public Builder<widget::Scrollable, M, Scrollable<M>>,
                   public with::Size<Scrollable<M>>,
                   public with::Id<Scrollable<M>>,
                   public with::Style<Scrollable<M>, ScrollableStyleFn> {
 public:
  explicit Scrollable(Element<M> content)
      : Builder<widget::Scrollable, M, Scrollable<M>>(std::make_shared<widget::Scrollable>()) {
    this->w_->content_ = std::move(content);
  }
  Scrollable& direction(ScrollDirection d) {
    this->widget().direction_ = d;
    return *this;
  }
  // Offsets count from the end: the view stays at the newest end of a feed.
  Scrollable& anchor_bottom() {
    this->widget().anchor_ = ScrollAnchor::End;
    return *this;
  }
  Scrollable& anchor(ScrollAnchor a) {
    this->widget().anchor_ = a;
    return *this;
  }
  Scrollable& scrollbar(Scrollbar bar) {
    this->widget().vertical_ = this->widget().horizontal_ = bar;
    return *this;
  }
  Scrollable& vertical_scrollbar(Scrollbar bar) {
    this->widget().vertical_ = bar;
    return *this;
  }
  Scrollable& horizontal_scrollbar(Scrollbar bar) {
    this->widget().horizontal_ = bar;
    return *this;
  }
  Scrollable& on_scroll(std::function<M(const Viewport&)> f) {
    this->widget().on_scroll_ = [f = std::move(f)](const Viewport& v) { return std::any(f(v)); };
    return *this;
  }
};

template <class M>
Scrollable<M> scrollable(Element<M> content) {
  return Scrollable<M>(std::move(content));
}

}  // namespace tk
