/*
 * Works out the per-user folders from environment variables and the platform flags it is given,
 * and moves folders left under the older name. A path function gives none when the variable it
 * depends on is unset, and move_folder takes none as nothing to do. The migration has to run
 * before anything creates the current folders, because an existing destination stops the move.
 */
#include "config/folders.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "config/private_files.hpp"

namespace tegul::config {

namespace {

// Only an unset variable gives none; one that is set but empty gives an empty path.
std::optional<Path> env_path(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return Path(v);
}

std::optional<Path> config_dir_named(Platform platform, const char* name, const char* lower_name) {
  if (platform.windows) {
    auto appdata = env_path("APPDATA");
    if (!appdata) return std::nullopt;
    return *appdata / name;
  }
  if (platform.macos) {
    auto home = env_path("HOME");
    if (!home) return std::nullopt;
    return *home / "Library" / "Application Support" / name;
  }
  auto base = xdg_base_folder("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / lower_name;
}

void move_folder(const std::optional<Path>& from, const std::optional<Path>& to) {
  if (!from || !to) return;
  std::error_code ec;
  // Anything at the destination, or a destination we cannot look at, stays.
  (void)std::filesystem::symlink_status(*to, ec);
  // A dangling link at the destination also stops the move, since symlink_status looks at the link
  // itself.
  if (ec != std::errc::no_such_file_or_directory) return;
  if (!std::filesystem::is_directory(*from, ec) || ec) return;
  // The parents must exist before the rename, which does not create them.
  if (to->has_parent_path() && !make_private_folders(to->parent_path())) return;
  // The error is dropped: when the rename fails, for example across file systems, the old folder
  // stays where it was.
  std::filesystem::rename(*from, *to, ec);
}

}  // namespace

std::optional<Path> xdg_base_folder(const char* variable, std::string_view home_relative) {
  if (auto v = env_path(variable); v && v->is_absolute()) return v;
  auto home = env_path("HOME");
  if (!home) return std::nullopt;
  return *home / home_relative;
}

std::optional<Path> config_dir(Platform platform) {
  // The override is used as it stands, even when relative, unlike the XDG variables.
  if (auto v = env_path("TEGUL_CONFIG_DIR")) return v;
  if (platform.macos) return std::nullopt;
  return config_dir_named(platform, "Tegul", "tegul");
}

std::optional<Path> legacy_config_dir(Platform platform) {
  // With the override set there is no source, so the migration cannot move the older folder into
  // the place the user chose.
  if (std::getenv("TEGUL_CONFIG_DIR") != nullptr) return std::nullopt;
  return config_dir_named(platform, "Ardosia", "ardosia");
}

std::optional<Path> log_dir(Platform platform) {
  if (auto v = env_path("TEGUL_LOG_DIR")) return v;
  return log_dir_for(platform, "Tegul", "tegul");
}

std::optional<Path> log_dir_for(Platform platform, std::string_view name, std::string_view lower_name) {
  if (platform.windows) {
    auto local = env_path("LOCALAPPDATA");
    if (!local) return std::nullopt;
    return *local / name / "logs";
  }
  if (platform.macos) {
    auto home = env_path("HOME");
    if (!home) return std::nullopt;
    return *home / "Library" / "Logs" / name;
  }
  auto base = xdg_base_folder("XDG_STATE_HOME", ".local/state");
  if (!base) return std::nullopt;
  return *base / lower_name / "logs";
}

std::optional<Path> cache_dir(Platform platform) {
  if (platform.windows) {
    auto local = env_path("LOCALAPPDATA");
    if (!local) return std::nullopt;
    return *local / "Tegul" / "cache";
  }
  if (platform.macos) {
    auto home = env_path("HOME");
    if (!home) return std::nullopt;
    return *home / "Library" / "Caches" / "Tegul";
  }
  auto base = xdg_base_folder("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return *base / "tegul";
}

std::optional<Path> program_path() {
  std::error_code ec;
#if defined(__linux__)
  // On Linux this link leads to the running executable, whatever name or relative path it was
  // started with.
  Path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
#else
  return std::nullopt;
#endif
}

void migrate_legacy_folders(Platform platform) {
  move_folder(legacy_config_dir(platform), config_dir(platform));
  // log_dir returns the override when it is set, so old_logs stays empty then and move_folder
  // leaves the older logs alone.
  const bool log_override = std::getenv("TEGUL_LOG_DIR") != nullptr;
  std::optional<Path> old_logs;
  if (!log_override) old_logs = log_dir_for(platform, "Ardosia", "ardosia");
  move_folder(old_logs, log_dir(platform));
}

}  // namespace tegul::config
