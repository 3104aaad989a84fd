/*
 * Implements the small builders that the chat views put together: text with a common line height,
 * widths that follow the text size, toolkit pictures and tooltips. It also condenses the
 * process-wide display settings into one number that kept views can compare to notice a change.
 * Nothing here holds state of its own.
 */
#include "screens/chat/views/common.hpp"

#include <algorithm>

#include "screens/chat/looks/prefs.hpp"
#include "settings/display.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/fonts.hpp"
#include "ui/overlay_styles.hpp"

namespace tegul::chat::views {

tk::Text icon(char32_t code_point, float size) {
  return tk::text(ui::icon_text(code_point)).font(ui::icon_font()).size(size).line_height(1.3f);
}

tk::Text label(std::string text, float size, bool bold) {
  return tk::text(std::move(text)).font(bold ? ui::label_font() : ui::body_font()).size(size).line_height(1.3f);
}

tk::Text plain(std::string text, float size) { return tk::text(std::move(text)).size(size).line_height(1.3f); }

// The floor of 1 keeps widths from shrinking: a held scale of 125 gives 1.25, so text_room turns
// 200 into 250, while 90 gives 1 and leaves 200.
float text_growth(std::uint16_t text_scale) {
  return std::max(1.f, static_cast<float>(text_scale_from(static_cast<float>(text_scale))) / 100.f);
}

float text_room(std::uint16_t text_scale, float width) { return width * text_growth(text_scale); }

tk::Image toolkit_image(const themes::ImageHandle& picture) {
  if (!picture) return tk::Image::from_rgba(0, 0, {});
  // This pointer aims at the pixels but shares ownership of the whole picture, so the picture
  // stays alive as long as the pointer is held and no pixels are copied here.
  std::shared_ptr<const std::vector<std::uint8_t>> pixels(picture, &picture->pixels);
  return tk::Image::from_shared_rgba(picture->width, picture->height, std::move(pixels), picture->id);
}

Element with_tooltip(Element control, std::string text, bool below, std::optional<float> text_width) {
  Element tip = plain(std::move(text), 12);
  if (text_width) tip = tk::container(std::move(tip)).max_width(*text_width);
  Element bubble = tk::container(std::move(tip)).padding({4, 8}).style(&ui::tooltip_box_style);
  return tk::tooltip(std::move(control), std::move(bubble), below ? tk::TooltipPosition::Below : tk::TooltipPosition::Above)
      .gap(0)
      .style(&tk::style::transparent);
}

// A setting that views read but that is not added here would leave kept elements showing the old
// look after it changes. Relaxed loads are enough, since the values are only hashed and order no
// other memory access.
std::uint64_t display_key() {
  const settings::DisplaySettings& d = settings::display_settings();
  constexpr auto relaxed = std::memory_order_relaxed;
  RowKey key;
  key.add(d.language.load(relaxed)).add(d.reduce_motion.load(relaxed)).add(d.rich_graphics.load(relaxed));
  key.add(d.reading_font.load(relaxed)).add(d.spacing.load(relaxed)).add(d.icon_collection.load(relaxed));
  key.add(d.background_shown.load(relaxed)).add(d.applied_theme.load(relaxed)).add(d.appearance.load(relaxed));
  key.add(d.underline_links.load(relaxed)).add(d.chat_overlay.load(relaxed)).add(d.glass_pct.load(relaxed));
  return key.value();
}

}  // namespace tegul::chat::views
