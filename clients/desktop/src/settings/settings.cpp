/*
 * Reads settings text inside a DocumentScope, so that nested readers can take raw slices, and
 * writes the pretty form.
 */
#include "settings/settings.hpp"

#include "settings/json_forms.hpp"
#include "settings/raw_json.hpp"

namespace tegul::settings {

tl::expected<Settings, json::Error> json_read_settings(std::string_view text) {
  detail::DocumentScope document(text);
  return json::read_document<Settings>(text);
}

std::string settings_to_json(const Settings& settings) { return json::write_pretty(settings); }

}  // namespace tegul::settings
