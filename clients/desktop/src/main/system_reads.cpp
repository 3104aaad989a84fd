/*
 * Turns what the desktop layer reports about windows and the system build into labels and numbers
 * for callers, with an empty result where a reading is not available.
 */
#include "main/system_reads.hpp"

#include "desktop/system_version.hpp"
#include "desktop/window_states.hpp"
#include "i18n/tr.hpp"
#include "settings/display.hpp"

namespace tegul::startup {

std::optional<std::string> window_state_label(plat::desktop::WindowStates& states, std::uint64_t window) {
  // The order decides the label: a window both minimised and protected is called minimised.
  if (!states.exists(window)) return i18n::tr("Fechada");
  if (states.minimised(window)) return i18n::tr("Minimizada");
  if (states.capture_protected(window)) return i18n::tr("Protegida contra captura");
  return std::nullopt;
}

std::optional<std::string> window_state_label(std::uint64_t window) {
  const auto states = plat::desktop::open_window_states();
  // Unreadable states give no label, the same result as for a window that can be previewed.
  if (!states) return std::nullopt;
  return window_state_label(*states, window);
}

std::optional<std::uint32_t> windows_build_number() {
  const auto text = plat::desktop::windows_build_text();
  if (!text) return std::nullopt;
  return settings::parse_build_number(*text);
}

}  // namespace tegul::startup
