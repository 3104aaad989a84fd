#pragma once
// The program's logo in one of its seven colour collections, the supporter
// badge shown after a user's name, and the choice of the stored picture that
// stays sharp on high-density screens: the first stored at least 1.9 times
// the requested size, else the largest. Every widget of one stored file
// shares one image handle (one decode, one texture).

#include <cstdint>
#include <span>

#include "i18n/tr.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/text.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/overlay_styles.hpp"

namespace tegul::ui {

// The stored width to use among `stored` (ascending) for a widget `size`
// logical pixels wide: the first at least 1.9 × size, else the largest.
std::uint32_t stored_width_for(std::span<const std::uint32_t> stored, float size);

// The logo of a collection (0..6; others count as 0), size × size pixels.
tk::ImageView logo_image(std::uint8_t collection, float size);
// The product's own logo, for the login screen.
tk::ImageView login_logo_image(float size);

// The product logo at `size` with the tip "Apoiador do Tegul+" on hover.
template <class M>
tk::Element<M> supporter_badge(float size) {
  tk::Element<M> logo =
      tk::container<M>(logo_image(0, size).into<M>()).width(tk::Length::fixed(size)).height(tk::Length::fixed(size));
  tk::Element<M> tip = tk::text(i18n::tr("Apoiador do Tegul+")).size(12).line_height(1.3f).into<M>();
  return tk::Tooltip<M>(std::move(logo), std::move(tip), tk::TooltipPosition::Above)
      .padding(tk::Padding(4, 9))
      .style(&tooltip_box_style);
}

}  // namespace tegul::ui
