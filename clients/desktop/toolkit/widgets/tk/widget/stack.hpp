#pragma once
// A stack: layers drawn bottom to top, all the size of the first. Events
// reach the top layer first, and a captured event goes no lower; a layer
// that is interactive under the cursor hides the cursor from those below.
// A stack of the window's layers (dialogs, panels, viewers that come and
// go over the screen) says so with hover_follows_layers: when one comes or
// goes, what lies under a pointer that stayed put is hovered again, as if
// the pointer had moved there.

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Stack final : public MultiChild {
 public:
  Length width_{}, height_{};
  bool hover_follows_layers_ = false;

  Lengths size() const override { return {width_, height_}; }
  void diff(Tree& tree) const override;
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Stack : public Builder<widget::Stack, M, Stack<M>>, public with::Size<Stack<M>> {
 public:
  explicit Stack(std::vector<Element<M>> layers = {}) : Builder<widget::Stack, M, Stack<M>>(std::make_shared<widget::Stack>()) {
    this->w_->children_.assign(std::make_move_iterator(layers.begin()), std::make_move_iterator(layers.end()));
  }
  Stack& push(Element<M> e) {
    this->widget().children_.push_back(std::move(e));
    return *this;
  }
  Stack& hover_follows_layers(bool on = true) {
    this->widget().hover_follows_layers_ = on;
    return *this;
  }
};

template <class M>
Stack<M> stack(std::vector<Element<M>> layers = {}) {
  return Stack<M>(std::move(layers));
}

}  // namespace tk
