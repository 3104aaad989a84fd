#pragma once
// What togglers and checkboxes share: a value that a press anywhere on the
// control or its label turns over (publishing on_toggle with the new value;
// without on_toggle the control is disabled), and the label beside it.

#include <any>
#include <functional>
#include <string>

#include "tk/builder.hpp"
#include "tk/text.hpp"

namespace tk {
// How a toggler or a checkbox is shown, besides its value.
enum class SwitchLook : std::uint8_t { Active, Hovered, Disabled };
}  // namespace tk

namespace tk::widget {

class Switchable : public Widget {
 public:
  struct State {
    KeptParagraph label;
  };
  bool on_ = false;
  std::function<std::any(bool)> on_toggle_;  // null: disabled
  Span label_;
  std::uint64_t label_hash_ = 0;
  Font font_;
  float text_size_ = 0;  // 0: the default size
  float line_height_ = 1.3f;
  float spacing_ = 8;  // between the control and the label
  Length width_{};

  Lengths size() const override { return {width_, Length::shrink()}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  void operate(Tree& tree, Layout layout, Operation& op) const override;
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;

  SwitchLook look(Layout layout, Cursor cursor) const;

 protected:
  // The size of a control of the given size with the label beside it (the
  // label is shaped into the state).
  Size layout_beside(Tree& tree, const Limits& limits, const LayoutContext& ctx, Size control) const;
  // Draws the shaped label at x, centred vertically in the bounds.
  void draw_label(const Tree& tree, Painter& p, float x, Rect bounds, Color color) const;
};

}  // namespace tk::widget

namespace tk {

// The setters togglers and checkboxes share.
template <class W, class M, class Self>
class SwitchableBuilder : public Builder<W, M, Self>,
                          public with::Width<Self>,
                          public with::TextFont<Self>,
                          public with::Style<Self, decltype(W::style_)> {
 public:
  // The message for a press, made from the new value.
  Self& on_toggle(std::function<M(bool)> f) {
    this->widget().on_toggle_ = [f = std::move(f)](bool v) { return std::any(f(v)); };
    return this->self();
  }
  Self& label(std::string text) {
    auto& w = this->widget();
    w.label_ = Span(std::move(text));
    w.label_hash_ = hash_spans({&w.label_, 1});
    return this->self();
  }
  Self& text_size(float px) {
    this->widget().text_size_ = px;
    return this->self();
  }
  Self& spacing(float px) {
    this->widget().spacing_ = px;
    return this->self();
  }
  // The control's size (a toggler's height, a checkbox's side).
  Self& size(float px) {
    this->widget().size_ = px;
    return this->self();
  }

 protected:
  SwitchableBuilder(std::shared_ptr<W> w, bool on) : Builder<W, M, Self>(std::move(w)) { this->w_->on_ = on; }
};

}  // namespace tk
