/*
 * Answers start-up's questions with fixed values and no side effects, apart from the layout check
 * and the language index, which is 0 without a setting.
 */
#include "main/neighbours.hpp"

namespace tegul::startup::neighbours {

bool single_instance_start(bool) { return false; }
void single_instance_release() {}

bool tray_icon_thread(bool) { return false; }
void tray_stop() {}

void autostart_apply() {}

bool is_installed_layout(const std::filesystem::path& program) {
  const std::filesystem::path folder = program.parent_path();
  if (folder.filename() != "current") return false;
  // With an error code a failed lookup counts as not installed instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(folder.parent_path() / "Update.exe", ec);
}

PerfHandle perf_start() { return {}; }
void perf_stop(PerfHandle&) {}

std::uint8_t resolve_language(const std::optional<settings::Language>& setting) {
  return setting ? static_cast<std::uint8_t>(*setting) : 0;
}

void saved_theme_apply(const settings::Settings&) {}

}  // namespace tegul::startup::neighbours
