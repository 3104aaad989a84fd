#pragma once
// A size watcher: its content as it is, and a message when the content is
// first shown (drawn in view) and again whenever its size changes after
// that. A new key starts the watch afresh, so the next frame reports the
// size again even when it did not change.

#include <any>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/children.hpp"

namespace tk {

namespace widget {

class Sensor final : public SingleChild {
 public:
  struct State {
    std::optional<ElementKey> key;
    bool shown = false;
    Size size;
  };
  std::optional<ElementKey> key_;
  std::function<std::any(Size)> on_show_, on_resize_;

  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override {
    return layout_content(tree, limits, ctx);
  }
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override {
    draw_content(tree, p, theme, style, layout, cursor, viewport);
  }
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  // Sees every redraw while in view, to tell when it is first shown.
  bool takes_redraws() const override { return true; }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Sensor : public Builder<widget::Sensor, M, Sensor<M>> {
 public:
  explicit Sensor(Element<M> content) : Builder<widget::Sensor, M, Sensor<M>>(std::make_shared<widget::Sensor>()) {
    this->w_->content_ = std::move(content);
  }
  // The message when the content is first shown, made from its size.
  Sensor& on_show(std::function<M(Size)> f) {
    this->widget().on_show_ = [f = std::move(f)](Size s) { return std::any(f(s)); };
    return *this;
  }
  // The message when the shown content's size changes, made from the new size.
  Sensor& on_resize(std::function<M(Size)> f) {
    this->widget().on_resize_ = [f = std::move(f)](Size s) { return std::any(f(s)); };
    return *this;
  }
  // What the watch is about; another key starts it afresh.
  Sensor& key(ElementKey k) {
    this->widget().key_ = k;
    return *this;
  }
};

template <class M>
Sensor<M> sensor(Element<M> content) {
  return Sensor<M>(std::move(content));
}

}  // namespace tk
