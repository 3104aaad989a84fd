#pragma once
// A picture of a screen under an appearance of its own: the content laid
// out at a fixed design size, scaled down uniformly to the space available
// (never up), and laid out and drawn with the showcase's mode, custom theme
// and glass values in force instead of the program's. The theme previews
// draw a demonstration chat screen through it. It takes no input.

#include "tk/builder.hpp"
#include "tk/children.hpp"
#include "ui/palette.hpp"

namespace tegul::ui {

// The scale of a design size in the space available: the smaller of the two
// ratios, within 0..1 (0 when it is not a number).
float showcase_scale(tk::Size available, tk::Size design);

namespace widget {

class Showcase final : public tk::Widget {
 public:
  Appearance appearance_;  // its rich graphics flag is the process's
  tk::ElementBase content_;
  tk::Size design_size_;

  tk::Lengths size() const override { return {tk::Length::shrink(), tk::Length::shrink()}; }
  std::vector<tk::Tree> children() const override { return tk::Tree::make_each(content_); }
  bool shows_overlay() const override { return false; }
  bool takes_redraws() const override { return false; }
  void diff(tk::Tree& tree) const override;
  tk::Size layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const override;
  void draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle& style,
            tk::Layout layout, tk::Cursor cursor, const tk::Rect& viewport) const override;
};

}  // namespace widget

template <class M>
class Showcase : public tk::Builder<widget::Showcase, M, Showcase<M>> {
 public:
  Showcase(const settings::AppliedTheme* applied_theme, std::uint8_t mode, std::uint8_t glass_pct, bool glass_active,
           bool chat_overlay, tk::Element<M> content, tk::Size design_size)
      : tk::Builder<widget::Showcase, M, Showcase<M>>(std::make_shared<widget::Showcase>()) {
    this->w_->appearance_ = {mode, applied_theme, glass_active, glass_pct, chat_overlay, false};
    this->w_->content_ = std::move(content);
    this->w_->design_size_ = design_size;
  }
};

template <class M>
Showcase<M> showcase(const settings::AppliedTheme* applied_theme, std::uint8_t mode, std::uint8_t glass_pct,
                     bool glass_active, bool chat_overlay, tk::Element<M> content, tk::Size design_size) {
  return Showcase<M>(applied_theme, mode, glass_pct, glass_active, chat_overlay, std::move(content), design_size);
}

}  // namespace tegul::ui
