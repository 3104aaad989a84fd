#pragma once
// Start with the system: an autostart entry in the user's XDG autostart
// folder that starts the program, hidden when the user asked for that. An
// installed copy switches it on by itself once, at its first start; after
// that only the user changes it (settings or tray menu).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

namespace tegul::autostart {

// The name of the program's entry.
inline constexpr std::string_view run_value_name = "Tegul";

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart; none without either.
std::optional<std::filesystem::path> autostart_dir();

// Whether the entry exists, is enabled and starts something (its command is
// not blank). What it starts is not compared: any command counts. Every
// failure reads as not set.
bool autostart_is_set(std::string_view value_name);

// Writes the entry with the command line (through a temporary sibling).
tl::expected<void, std::error_code> autostart_set(std::string_view value_name, std::string_view command_line);
// Deletes the entry; an entry or folder that is not there counts as success.
tl::expected<void, std::error_code> autostart_remove(std::string_view value_name);

// The program's path in double quotes, then " --hidden" when asked, escaped
// for the entry's command line so that the path stays one argument.
std::string autostart_command_line(const std::filesystem::path& program, bool hidden);

// Writes or removes the program's entry.
tl::expected<void, std::error_code> autostart_write(bool enable, bool hidden);
tl::expected<void, std::error_code> autostart_write_for(const std::optional<std::filesystem::path>& program,
                                                        bool enable, bool hidden);

// The program runs from an installed copy: its folder is named exactly
// "current" and the folder above holds a file "Update.exe".
bool is_installed_layout(const std::filesystem::path& program);

// The first-start switch; called once by start-up after the tray started.
void autostart_apply();
void autostart_apply_for(const std::optional<std::filesystem::path>& program);

}  // namespace tegul::autostart
