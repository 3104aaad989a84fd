/*
 * Manages a desktop entry file that a desktop session reads at login. Every public call that
 * touches the entry goes through entry_path, so a name without a usable path reads as not set,
 * cannot be written and counts as already removed. Writing escapes the text in two layers, first
 * for the command line and then for the entry's value. The start-up path ties this to the
 * settings, where a flag records that the automatic switch-on is done.
 */
#include "autostart/autostart.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <spdlog/spdlog.h>

#include "config/folders.hpp"
#include "config/text.hpp"
#include "settings/file.hpp"

namespace tegul::autostart {
namespace fs = std::filesystem;

namespace {

spdlog::logger& log() {
  // Cloned once, at the first use, so the sinks of the default logger at that moment are the ones
  // kept.
  static auto logger = spdlog::default_logger()->clone("tegul::tray::autostart");
  return *logger;
}

std::optional<fs::path> entry_path(std::string_view value_name) {
  // The name becomes a file name, so a slash is refused because it would lead into another folder.
  if (value_name.empty() || value_name.find('/') != std::string_view::npos) return std::nullopt;
  auto dir = autostart_dir();
  if (!dir) return std::nullopt;
  return *dir / (std::string(value_name) + ".desktop");
}

// A value of the entry's main group, or none.
std::optional<std::string> entry_value(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  bool in_main = false;
  for (std::string line; std::getline(lines, line);) {
    // getline leaves the carriage return of a CRLF file, which would make the group header
    // comparison below fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      in_main = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The first match wins. The value comes back raw, with its spaces and escapes, so callers trim
    // it themselves.
    if (config::trim_space(std::string_view(line).substr(0, eq)) == key) return line.substr(eq + 1);
  }
  return std::nullopt;
}

// The entry's string escapes for one character of a value.
void append_value_char(std::string& out, char c) {
  switch (c) {
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    default: out += c;
  }
}

}  // namespace

std::optional<fs::path> autostart_dir() {
  // An empty or relative XDG_CONFIG_HOME is passed over and HOME is tried instead. The environment
  // is read again at each call.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config && fs::path(config).is_absolute()) {
    return fs::path(config) / "autostart";
  }
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "autostart";
  return std::nullopt;
}

bool autostart_is_set(std::string_view value_name) {
  auto path = entry_path(value_name);
  if (!path) return false;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string entry = text.str();
  auto exec = entry_value(entry, "Exec");
  if (!exec || config::trim_space(*exec).empty()) return false;
  // Desktops switch an entry off with one of these instead of deleting it.
  auto hidden = entry_value(entry, "Hidden");
  auto enabled = entry_value(entry, "X-GNOME-Autostart-enabled");
  // Only the exact words count: "Hidden=true" switches the entry off, while "Hidden=True" or a
  // missing key leaves it on.
  return !(hidden && config::trim_space(*hidden) == "true") &&
         !(enabled && config::trim_space(*enabled) == "false");
}

tl::expected<void, std::error_code> autostart_set(std::string_view value_name, std::string_view command_line) {
  auto path = entry_path(value_name);
  if (!path) return tl::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return tl::unexpected(ec);
  std::string entry = "[Desktop Entry]\nType=Application\nName=";
  for (char c : value_name) append_value_char(entry, c);
  entry += "\nExec=";
  // A raw line break in a value would end the line and start a new key, so it is written as an
  // escape.
  for (char c : command_line) append_value_char(entry, c);
  entry += "\nX-GNOME-Autostart-enabled=true\n";

  fs::path temp = *path;
  // Appends to the whole name, giving "Tegul.desktop.tmp". It lies in the same folder, so the
  // rename stays on one file system, and it lacks the ending that desktops look for.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << entry;
    out.flush();
    // Checked after the flush, so a failed open, a failed write and a full disk all end here,
    // before the old entry is touched. The enclosing block closes the stream before the rename.
    if (!out) {
      fs::remove(temp, ec);
      return tl::unexpected(std::make_error_code(std::errc::io_error));
    }
  }
  fs::rename(temp, *path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return tl::unexpected(ec);
  }
  return {};
}

tl::expected<void, std::error_code> autostart_remove(std::string_view value_name) {
  auto path = entry_path(value_name);
  if (!path) return {};
  std::error_code ec;
  fs::remove(*path, ec);
  // not_a_directory arises when a plain file stands where a parent folder should be; no entry can
  // exist then either.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    return tl::unexpected(ec);
  }
  return {};
}

std::string autostart_command_line(const fs::path& program, bool hidden) {
  // Inside double quotes the command line reserves four characters, and a
  // percent sign would start a field code.
  std::string line = "\"";
  for (char c : program.string()) {
    // For example, a\b becomes a\\b here, and autostart_set doubles each backslash again, so the
    // file holds a\\\\b. A percent sign is doubled instead of getting a backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
    line += c;
    if (c == '%') line += '%';
  }
  line += '"';
  if (hidden) line += " --hidden";
  return line;
}

tl::expected<void, std::error_code> autostart_write_for(const std::optional<fs::path>& program, bool enable,
                                                        bool hidden) {
  // Removal comes before the program check, as it needs only the entry's name and must work when
  // the program path is unknown.
  if (!enable) return autostart_remove(run_value_name);
  if (!program) return tl::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  return autostart_set(run_value_name, autostart_command_line(*program, hidden));
}

tl::expected<void, std::error_code> autostart_write(bool enable, bool hidden) {
  return autostart_write_for(config::program_path(), enable, hidden);
}

bool is_installed_layout(const fs::path& program) {
  const fs::path folder = program.parent_path();
  // The comparison is exact, so "Current" fails. An error while looking for the file reads as not
  // installed.
  if (folder.filename() != "current") return false;
  std::error_code ec;
  return fs::is_regular_file(folder.parent_path() / "Update.exe", ec);
}

void autostart_apply_for(const std::optional<fs::path>& program) {
  if (!program) return;
  settings::Settings s = settings::settings_load();
  if (s.tray.autostart_applied || !is_installed_layout(*program)) return;
  // An entry that is already set is left alone, whatever it starts, and the flag is still saved
  // below.
  if (!autostart_is_set(run_value_name)) {
    if (auto written = autostart_write_for(program, true, s.tray.start_hidden); !written) {
      log().warn("não foi possível ligar 'Abrir ao iniciar o Windows' error={}", written.error().message());
      return;  // the next start tries again
    }
  }
  // Set only after the entry is in place. If saving fails, the flag is still clear at the next
  // start, and an entry that is still set is then not rewritten.
  s.tray.autostart_applied = true;
  if (auto saved = settings::settings_save(s); !saved) {
    log().warn("não foi possível gravar as preferências error={}", saved.error().code.message());
  }
}

void autostart_apply() { autostart_apply_for(config::program_path()); }

}  // namespace tegul::autostart
