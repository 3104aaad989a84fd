#pragma once
// A slider: a value in a range, chosen by pressing on the rail and dragging
// the handle. Every new value while dragging publishes on_change (values
// snap to the step); letting go publishes on_release when there is one.
// The program owns the value: the slider shows whatever the next view gives it.

#include <any>
#include <cmath>
#include <concepts>
#include <functional>
#include <optional>

#include "tk/builder.hpp"
#include "tk/theme.hpp"

namespace tk {

enum class SliderStatus : std::uint8_t { Active, Hovered, Dragged };

struct SliderStyle {
  struct Rail {
    Background before = Color::black();  // from the start to the handle
    Background after = Color::black();   // from the handle to the end
    float width = 4;                     // the rail's thickness
    Border border{};
  };
  struct Handle {
    enum class Shape : std::uint8_t { Circle, Rectangle };
    Shape shape = Shape::Circle;
    float radius = 8;         // a circle's
    float width = 8;          // a rectangle's; it is as tall as the slider
    float corner_radius = 0;  // a rectangle's
    Background background = Color::white();
    float border_width = 0;
    Color border_color = Color::transparent();
  };
  Rail rail;
  Handle handle;
};
using SliderStyleFn = std::function<SliderStyle(const Theme&, SliderStatus)>;

namespace style {
// A thin rail in the primary colour up to a round primary handle.
SliderStyle slider(const Theme& theme, SliderStatus status);
}  // namespace style

namespace widget {

class Slider final : public Widget {
 public:
  struct State {
    bool dragging = false;
    std::optional<double> sent;  // the last value published while dragging
    Size handle;                 // the handle's size at the last layout
  };
  double min_ = 0, max_ = 1, value_ = 0, step_ = 0;  // step 0: any value
  std::function<std::any(double)> on_change_;
  std::optional<std::any> on_release_;
  Length width_ = Length::fill(), height_ = Length::fixed(16);
  SliderStyleFn style_ = &style::slider;

  Lengths size() const override { return {width_, height_}; }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  Size layout(Tree& tree, const Limits& limits, const LayoutContext& ctx) const override;
  void draw(const Tree& tree, Painter& p, const Theme& theme, const InheritedStyle& style, Layout layout,
            Cursor cursor, const Rect& viewport) const override;
  Tag tag() const override { return Tag::of<State>(); }
  std::any state() const override { return State{}; }
  Status update(Tree& tree, const Event& event, Layout layout, Cursor cursor, Shell& shell,
                const Rect& viewport) const override;
  Interaction mouse_interaction(const Tree& tree, Layout layout, Cursor cursor, const Rect& viewport) const override;

  SliderStatus status(const Tree& tree, Layout layout, Cursor cursor) const;
  // The value under a point of the rail, snapped to the step and kept in the range.
  double value_at(float x, Rect bounds, Size handle) const;
  // Where the handle is drawn for the value.
  Rect handle_box(Rect bounds, const SliderStyle::Handle& handle) const;
};

}  // namespace widget

template <class M>
class Slider : public Builder<widget::Slider, M, Slider<M>>,
               public with::Size<Slider<M>>,
               public with::Style<Slider<M>, SliderStyleFn> {
 public:
  // The range, the value and what a new value becomes. Whole-number types
  // get whole values.
  template <class T, class F>
  Slider(T min, T max, T value, F on_change) : Builder<widget::Slider, M, Slider<M>>(std::make_shared<widget::Slider>()) {
    auto& w = *this->w_;
    w.min_ = double(min);
    w.max_ = double(max);
    w.value_ = double(value);
    if constexpr (std::integral<T>) w.step_ = 1;
    w.on_change_ = [f = std::move(on_change)](double v) -> std::any {
      if constexpr (std::integral<T>) return std::any(M(f(T(std::llround(v)))));
      else return std::any(M(f(T(v))));
    };
  }
  Slider& step(double s) {
    this->widget().step_ = s;
    return *this;
  }
  // Published once when the handle is let go after a press or a drag.
  Slider& on_release(M m) {
    this->widget().on_release_ = std::any(std::move(m));
    return *this;
  }
};

template <class M, class T, class F>
Slider<M> slider(T min, T max, T value, F on_change) {
  return Slider<M>(min, max, value, std::move(on_change));
}

}  // namespace tk
