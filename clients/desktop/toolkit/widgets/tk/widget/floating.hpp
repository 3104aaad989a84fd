#pragma once
// A floating element: its content laid out in place, but drawn moved by a
// translation and scaled about its own centre, above its neighbours (after
// the rest of the innermost clip, transform, layer or stack layer around
// it, so it stays inside a scrolled list and under later layers): entrance
// slides, pops. Layout does not change; the content takes events where it
// is drawn.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Floating final : public SingleChild {
 public:
  Vector translation_{};
  float scale_ = 1;

  // Whether it is drawn anywhere but in place.
  bool floats() const { return scale_ != 1 || translation_.x != 0 || translation_.y != 0; }
  // From where the content is laid out to where it is drawn.
  Transformation transform(Rect bounds) const;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;

 private:
  Cursor moved(Cursor c, Rect bounds) const;
};

}  // namespace widget

template <class M>
class Floating : public Builder<widget::Floating, M, Floating<M>> {
 public:
  explicit Floating(Element<M> content)
      : Builder<widget::Floating, M, Floating<M>>(std::make_shared<widget::Floating>()) {
    this->w_->content_ = std::move(content);
  }
  Floating& translate(Vector v) {
    this->widget().translation_ = v;
    return *this;
  }
  // Scaled about the content's centre.
  Floating& scale(float s) {
    this->widget().scale_ = s;
    return *this;
  }
};

template <class M>
Floating<M> floating(Element<M> content) {
  return Floating<M>(std::move(content));
}

}  // namespace tk
