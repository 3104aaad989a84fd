#pragma once
// A focus scope keeps the keyboard inside a dialog. From its first frame
// on, its first field has the focus (unless one of its fields already has
// it); Tab and Shift+Tab step from field to field inside it, round from the
// last to the first, and never reach what lies outside, even when it has no
// field at all. Fields outside are left alone: a field that had the focus
// before the scope showed (behind an inert layer) still has it when the
// scope goes, so the focus comes back where it was. A form that leaves
// the focus to the user's first click (`focus_first(false)`) keeps only the
// stepping with Tab.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class FocusScope final : public SingleChild {
 public:
  struct State {
    bool entered = false;  // the first field was offered the focus
    bool gives_first = true;  // it offers it (focus_first)
  };
  bool focus_first_ = true;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, cursor, viewport);
  }
  // Its first frame gives the focus to its first field.
  bool takes_redraws() const override { return true; }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class FocusScope : public Builder<widget::FocusScope, M, FocusScope<M>> {
 public:
  explicit FocusScope(Element<M> content)
      : Builder<widget::FocusScope, M, FocusScope<M>>(std::make_shared<widget::FocusScope>()) {
    this->w_->content_ = std::move(content);
  }
  FocusScope& focus_first(bool on) {
    this->w_->focus_first_ = on;
    return *this;
  }
};

template <class M>
FocusScope<M> focus_scope(Element<M> content) {
  return FocusScope<M>(std::move(content));
}

}  // namespace tk
