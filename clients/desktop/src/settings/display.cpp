/*
 * Holds the process's one display record, fills it from the settings at start, and answers from it
 * which icon set is in use and whether animations may play. display_settings_fill writes the
 * fields that come straight from the settings; the icon set, applied theme, background flag, glass
 * and chat overlay keep the values they had. The animation source must be set before
 * motion_allowed first gets past its graphics test, because the answer is then kept for the run.
 */
#include "settings/display.hpp"

#include <mutex>

#include "config/text.hpp"
#include "settings/file.hpp"
#include "settings/settings.hpp"

namespace tegul::settings {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;

std::atomic<bool (*)()> g_animations_source{nullptr};
std::once_flag g_animations_once;
// A plain bool is enough: it is written only inside the call_once, which makes the write visible
// to each caller that returns from it.
bool g_animations_off = false;
}  // namespace

DisplaySettings& display_settings() {
  static DisplaySettings record;
  return record;
}

std::uint8_t icon_collection_in_use() {
  const std::uint8_t v = display_settings().icon_collection.load(relaxed);
  return v > 6 ? 0 : v;
}

GraphicsMode display_settings_fill(const Settings& settings, std::uint8_t language,
                                   std::optional<std::string_view> graphics_variable, bool (*system_light)()) {
  DisplaySettings& d = display_settings();
  d.language.store(language, relaxed);
  // A variable that is unset or names no mode falls through to the setting.
  const GraphicsMode mode = graphics_mode_parse(graphics_variable).value_or(settings.graphics);
  d.rich_graphics.store(mode == GraphicsMode::rich, relaxed);
  d.reduce_motion.store(settings.reduce_motion, relaxed);
  d.spacing.store(static_cast<std::uint8_t>(settings.spacing), relaxed);
  d.underline_links.store(settings.underline_links, relaxed);
  d.reading_font.store(static_cast<std::uint8_t>(settings.reading_font), relaxed);
  bool light = settings.theme == ThemeMode::light;
  if (settings.theme == ThemeMode::system) light = system_light != nullptr && system_light();
  // Light with high contrast gives 1 | 2 = 3; dark without it gives 0.
  d.appearance.store(static_cast<std::uint8_t>((light ? appearance_light : 0) |
                                               (settings.high_contrast ? appearance_high_contrast : 0)),
                     relaxed);
  return mode;
}

DisplayPreviewScope::DisplayPreviewScope() {
  const DisplaySettings& d = display_settings();
  appearance_ = d.appearance.load(relaxed);
  applied_theme_ = d.applied_theme.load(relaxed);
  background_shown_ = d.background_shown.load(relaxed);
  glass_pct_ = d.glass_pct.load(relaxed);
  chat_overlay_ = d.chat_overlay.load(relaxed);
}

DisplayPreviewScope::~DisplayPreviewScope() {
  DisplaySettings& d = display_settings();
  d.appearance.store(appearance_, relaxed);
  d.applied_theme.store(applied_theme_, relaxed);
  d.background_shown.store(background_shown_, relaxed);
  d.glass_pct.store(glass_pct_, relaxed);
  d.chat_overlay.store(chat_overlay_, relaxed);
}

void set_system_animations_source(bool (*animations_off)()) { g_animations_source.store(animations_off); }

bool motion_allowed() {
  const DisplaySettings& d = display_settings();
  // Light mode returns before the call_once, so the system is not asked at all.
  if (!d.rich_graphics.load(relaxed)) return false;
  std::call_once(g_animations_once, [] {
    auto source = g_animations_source.load();
    g_animations_off = source != nullptr && source();
  });
  if (g_animations_off) return false;
  return !d.reduce_motion.load(relaxed);
}

std::optional<std::uint32_t> parse_build_number(std::string_view text) {
  return config::parse_u32(config::trim_space(text));
}

}  // namespace tegul::settings
