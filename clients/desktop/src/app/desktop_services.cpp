/*
 * Keeps the program's one set of desktop functions, built from defaults at first use or put in
 * place by set_desktop_services. Both ways go through fill_missing, so callers can use the entries
 * it covers without testing them for empty. A replacement is assigned into the same object, so a
 * reference obtained earlier shows the new set; copy a function out to keep the old one.
 */
#include "app/desktop_services.hpp"

#include <array>
#include <optional>
#include <utility>

#include "autostart/autostart.hpp"
#include "config/folders.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "notify/toast.hpp"
#include "platform/desktop/dialogs.hpp"
#include "platform/desktop/shell.hpp"
#include "platform/desktop/system_settings.hpp"
#include "tasks/handoff.hpp"
#include "tray/badge.hpp"

namespace tegul::app {

namespace {

std::optional<DesktopServices>& slot() {
  static std::optional<DesktopServices> services;
  return services;
}

void fill_missing(DesktopServices& s) {
  if (!s.dialogs) s.dialogs = program_file_dialogs();
  if (!s.shell) s.shell = plat::desktop::make_system_shell();
  if (!s.autostart_write) s.autostart_write = [](bool on, bool hidden) { return autostart::autostart_write(on, hidden); };
  if (!s.system_light) s.system_light = [] { return plat::desktop::make_system_settings()->uses_light_theme(); };
  // This default starts nothing and answers false; a working relaunch has to be supplied through
  // set_desktop_services.
  if (!s.relaunch) s.relaunch = [] { return false; };
  if (!s.start_program) s.start_program = tasks::start_detached_program;
  if (!s.autostart_is_set) s.autostart_is_set = [] { return autostart::autostart_is_set(autostart::run_value_name); };
  if (!s.toast) s.toast = [](const notify::ToastRequest& r) { notify::show_toast(r); };
  if (!s.taskbar_badge) s.taskbar_badge = tray::taskbar_badge_set;
}

}  // namespace

std::unique_ptr<plat::desktop::FileDialogs> program_file_dialogs() {
  plat::desktop::DialogSettings settings;
  // A function and not fixed texts, so the language is read when the texts are asked for.
  settings.texts = [] {
    // The language tags of the interface languages, in their order.
    static constexpr std::array<const char*, i18n::language_count> tags{"pt-BR", "en", "es", "ja", "ru", "de", "fr"};
    const std::uint8_t language = i18n::current_language();
    // Index 1 gives "en"; an index at or beyond the table's size gives an empty tag.
    return plat::desktop::DialogTexts{language < tags.size() ? tags[language] : "", i18n::tr("Abrir"), i18n::tr("Salvar")};
  };
  settings.history_folder = config::config_dir();
  return plat::desktop::make_system_file_dialogs(std::move(settings));
}

const DesktopServices& desktop_services() {
  std::optional<DesktopServices>& services = slot();
  if (!services) {
    services.emplace();
    fill_missing(*services);
  }
  return *services;
}

void set_desktop_services(DesktopServices services) {
  // Completed before it is stored, so a caller may supply a single function and get defaults for
  // the rest.
  fill_missing(services);
  slot() = std::move(services);
}

}  // namespace tegul::app
