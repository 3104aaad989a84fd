/*
 * Turns the saved and pending profile choices in the chat state into colours to draw, and builds
 * the rounded banner band. own_style_key picks the key, profile_style_colors decides whether a
 * style may be drawn at all, and preset_look then takes the light or dark half of the preset. The
 * functions keep no state of their own.
 */
#include "screens/chat/views/settings/profile_look.hpp"

#include "screens/chat/looks/settings_texts.hpp"
#include "settings/display.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"

namespace tegul::chat::views {

bool custom_theme_applied(const ChatState& s) {
  const auto& theme = s.prefs.look.theme;
  // A theme counts as failed while its hash equals theme_boot_error, so a saved theme with another
  // hash makes this true again.
  return theme && s.theme_boot_error != theme->hash;
}

std::optional<StyleLook> profile_style_colors(const ChatState& s, const std::optional<std::string>& key) {
  if (!key || s.prefs.high_contrast || custom_theme_applied(s)) return std::nullopt;
  const ProfileStylePreset* preset = profile_style_preset(*key);
  if (!preset) return std::nullopt;
  return preset_look(*preset);
}

StyleLook preset_look(const ProfileStylePreset& preset) {
  const bool light = (settings::display_settings().appearance.load() & settings::appearance_light) != 0;
  const CardColours& c = light ? preset.light : preset.dark;
  return StyleLook{{ui::rgb(c.card), ui::rgb(c.outline), ui::rgb(c.name)}, preset.outline_width, preset.radius};
}

std::optional<std::string> own_style_key(const ChatState& s) {
  if (s.pending_profile_style) return *s.pending_profile_style;
  return s.saved_profile_style;
}

tk::Color own_banner_color(const ChatState& s) {
  const auto& text = s.saved_banner.banner_color;
  // An absent text goes to the parser as nullopt, so the fallback colour comes from there.
  return ui::rgb(parse_card_color(text ? std::optional<std::string_view>(*text) : std::nullopt));
}

Element banner_band(tk::Color color, float height, float radius) {
  return tk::container(Element(tk::space()))
      .width(tk::Length::fill())
      .height(tk::Length::fixed(height))
      .style(ui::top_rounded_fill_style(color, radius));
}

}  // namespace tegul::chat::views
