#include "ui/showcase.hpp"

#include <algorithm>
#include <cmath>

#include "settings/display.hpp"
#include "tk/painter.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::ui {

namespace {

// The showcase's appearance in force process-wide while it lives; the
// previous values come back when it ends, also when drawing is abandoned.
class AppearanceSwap {
 public:
  explicit AppearanceSwap(const Appearance& a) {
    settings::DisplaySettings& d = settings::display_settings();
    constexpr auto relaxed = std::memory_order_relaxed;
    d.appearance.store(a.mode, relaxed);
    d.applied_theme.store(a.applied_theme, relaxed);
    d.background_shown.store(a.glass_active, relaxed);
    d.glass_pct.store(a.glass_pct, relaxed);
    d.chat_overlay.store(a.chat_overlay, relaxed);
  }

 private:
  settings::DisplayPreviewScope saved_;  // restores on destruction
};

// The showcase's appearance with the process's graphics mode.
Appearance with_process_graphics(Appearance a) {
  a.rich_graphics = settings::display_settings().rich_graphics.load(std::memory_order_relaxed);
  return a;
}

}  // namespace

float showcase_scale(tk::Size available, tk::Size design) {
  const float t = std::min(available.width / design.width, available.height / design.height);
  if (!std::isfinite(t)) return 0;
  return std::clamp(t, 0.0f, 1.0f);
}

namespace widget {

void Showcase::diff(tk::Tree& tree) const {
  const tk::ElementBase one[] = {content_};
  tree.diff_children(one);
}

tk::Size Showcase::layout(tk::Tree& tree, const tk::Limits& limits, const tk::LayoutContext& ctx) const {
  AppearanceSwap swap(appearance_);
  // Laid out under the theme it is drawn with: the demonstration keeps its
  // own text size, whatever the window's.
  const tk::Theme scoped = scoped_theme(with_process_graphics(appearance_), accent_of(ctx.theme));
  tk::layout_child(content_, tree.children()[0], tk::Limits{{0, 0}, design_size_}, tk::LayoutContext{scoped});
  const float t = showcase_scale(limits.max, design_size_);
  return {design_size_.width * t, design_size_.height * t};
}

void Showcase::draw(const tk::Tree& tree, tk::Painter& p, const tk::Theme& theme, const tk::InheritedStyle&,
                    tk::Layout layout, tk::Cursor, const tk::Rect&) const {
  const tk::Rect bounds = layout.bounds();
  if (bounds.width <= 0 || bounds.height <= 0 || tree.children().empty() || design_size_.width <= 0) return;
  AppearanceSwap swap(appearance_);
  const Appearance shown = with_process_graphics(appearance_);
  const tk::Theme scoped = scoped_theme(shown, accent_of(theme));
  const tk::InheritedStyle text{PaletteColors(shown.palette()).text()};
  const float scale = bounds.width / design_size_.width;
  const tk::Rect design{bounds.x, bounds.y, design_size_.width, design_size_.height};
  p.with_layer(bounds, [&] {
    p.with_transform(tk::Transformation::scale_about(scale, bounds.position()), [&] {
      content_.widget().draw(tree.children()[0], p, scoped, text, layout.child(0), tk::Cursor::unavailable(), design);
    });
  });
}

}  // namespace widget

}  // namespace tegul::ui
