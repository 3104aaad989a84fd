#pragma once
// One-pixel divider lines in the palette's `border` (or `hairline`) colour:
// as wide as the parent (horizontal) or as high as the parent (vertical).

#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "ui/container_styles.hpp"

namespace tegul::ui {

template <class M>
tk::Element<M> divider_horizontal() {
  return tk::container<M>(tk::space(tk::Length::fill(), tk::Length::fixed(1)).into<M>())
      .width(tk::Length::fill())
      .height(tk::Length::fixed(1))
      .style(&divider_fill_style);
}

// The same in the fainter `hairline` colour.
template <class M>
tk::Element<M> hairline_divider() {
  return tk::container<M>(tk::space(tk::Length::fill(), tk::Length::fixed(1)).into<M>())
      .width(tk::Length::fill())
      .height(tk::Length::fixed(1))
      .style(&hairline_fill_style);
}

template <class M>
tk::Element<M> divider_vertical() {
  return tk::container<M>(tk::space(tk::Length::fixed(1), tk::Length::fill()).into<M>())
      .width(tk::Length::fixed(1))
      .height(tk::Length::fill())
      .style(&divider_fill_style);
}

}  // namespace tegul::ui
