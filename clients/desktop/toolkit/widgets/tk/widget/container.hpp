#pragma once
// A container: one element with padding, alignment, size limits, an
// optional clip and a style (background, border, shadow, text colour).

#include <functional>
#include <optional>
#include <string>

#include "tk/builder.hpp"
#include "tk/children.hpp"
#include "tk/theme.hpp"

namespace tk {

// Whether the cursor is over the container.
enum class ContainerStatus : std::uint8_t { Active, Hovered };

struct ContainerStyle {
  std::optional<Color> text_color;  // nothing: inherited
  std::optional<Background> background;
  Border border{};
  Shadow shadow{};
  bool snap = true;
};
using ContainerStyleFn = std::function<ContainerStyle(const Theme&, ContainerStatus)>;

namespace widget {

class Container final : public SingleChild {
 public:
  std::string id_;
  Length width_{}, height_{};
  float max_width_ = infinite, max_height_ = infinite;
  Padding padding_{};
  Alignment align_x_ = Alignment::Start, align_y_ = Alignment::Start;
  // Clips the content to the container, following its rounded corners.
  bool clip_ = false;
  // A band along the container's top that something drawn above covers.
  float clear_top_ = 0;
  ContainerStyleFn style_;

  Lengths size() const override;
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  const std::string* id() const override { return id_.empty() ? nullptr : &id_; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Container : public Builder<widget::Container, M, Container<M>>,
                  public with::Size<Container<M>>,
                  public with::MaxSize<Container<M>>,
                  public with::Padding<Container<M>>,
                  public with::Id<Container<M>>,
                  public with::Clip<Container<M>>,
                  public with::Style<Container<M>, ContainerStyleFn> {
 public:
  explicit Container(Element<M> content) : Builder<widget::Container, M, Container<M>>(std::make_shared<widget::Container>()) {
    this->w_->content_ = std::move(content);
  }
  Container& align_x(Alignment a) {
    this->widget().align_x_ = a;
    return *this;
  }
  Container& align_y(Alignment a) {
    this->widget().align_y_ = a;
    return *this;
  }
  Container& center_x() { return align_x(Alignment::Center); }
  Container& center_y() { return align_y(Alignment::Center); }
  Container& center() { return center_x().center_y(); }
  // Content that its alignment would place within the top `band` pixels
  // (under something drawn above the container, as a window's own buttons
  // are) goes below them instead, laid out once in the room below the band;
  // content placed lower does not move.
  Container& clear_top(float band) {
    this->widget().clear_top_ = band;
    return *this;
  }
};

template <class M>
Container<M> container(Element<M> content) {
  return Container<M>(std::move(content));
}

namespace style {
// No look at all: the content shows as it is.
inline ContainerStyle transparent(const Theme&, ContainerStatus) { return {}; }
// The theme's weak background with a rounded border, for boxes and tooltips.
ContainerStyle rounded_box(const Theme& theme, ContainerStatus status);
}  // namespace style

}  // namespace tk
