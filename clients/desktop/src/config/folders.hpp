#pragma once
// The per-user folders: configuration (settings, pending invitation, themes,
// plug-ins), logs (crash reports, performance log) and the cache, the environment
// overrides, and the move of folders left under the project's older name.
// The path functions only compute; nothing here creates a folder except the
// move, which creates the parents of its destination.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tegul::config {

// The platform rules to follow. The program passes the one it was built for.
struct Platform {
  bool windows = false;
  bool macos = false;

  static constexpr Platform current() {
#if defined(_WIN32)
    return {true, false};
#elif defined(__APPLE__)
    return {false, true};
#else
    return {false, false};
#endif
  }
};

using Path = std::filesystem::path;

// TEGUL_CONFIG_DIR, else the platform's folder: APPDATA\Tegul on Windows,
// $XDG_CONFIG_HOME/tegul (else ~/.config/tegul) on other systems.
std::optional<Path> config_dir(Platform platform = Platform::current());
// The configuration folder of the older name; none when TEGUL_CONFIG_DIR is set.
std::optional<Path> legacy_config_dir(Platform platform = Platform::current());
// TEGUL_LOG_DIR, else log_dir_for(platform, "Tegul", "tegul").
std::optional<Path> log_dir(Platform platform = Platform::current());
// The platform's log folder for a program name, with no environment override.
std::optional<Path> log_dir_for(Platform platform, std::string_view name, std::string_view lower_name);
// The folder for what the program can make again when it is lost (pictures
// made at start): LOCALAPPDATA\Tegul\cache on Windows, ~/Library/Caches/Tegul
// on macOS, $XDG_CACHE_HOME/tegul (else ~/.cache/tegul) on other systems.
std::optional<Path> cache_dir(Platform platform = Platform::current());

// An XDG base folder: the variable when it holds an absolute path (an empty or
// relative value is ignored, as the XDG rules say), else HOME joined with
// `home_relative` (".config", ".local/share", ".local/state").
std::optional<Path> xdg_base_folder(const char* variable, std::string_view home_relative);

// The running program's own file, when the system tells it.
std::optional<Path> program_path();

// Moves the configuration and log folders of the older name to their current
// places when only the older ones exist. Every failure is silent.
void migrate_legacy_folders(Platform platform = Platform::current());

}  // namespace tegul::config
