/*
 * Removes leftovers from one temporary folder: plain files go at once and session folders by age,
 * while an entry whose type cannot be read is passed over so that the rest still get their turn.
 */
#include "media/temp_cleanup.hpp"

namespace tegul::media {

namespace fs = std::filesystem;

void temp_media_cleanup_in(const fs::path& folder, fs::file_time_type now) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path& path = it->path();
    std::error_code entry_ec;
    const fs::file_status status = it->symlink_status(entry_ec);
    if (entry_ec) continue;
    if (fs::is_regular_file(status)) {
      fs::remove(path, entry_ec);
    } else if (fs::is_directory(status) && path.filename().string().starts_with("s-")) {
      const auto modified = fs::last_write_time(path, entry_ec);
      // The order matters: a failed reading counts as old before its value is used, as does a time
      // later than `now`.
      const bool old = entry_ec || modified > now || now - modified > session_folder_max_age;
      if (old) fs::remove_all(path, entry_ec);
    }
  }
}

void temp_media_startup_cleanup() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return;
  temp_media_cleanup_in(temp / temp_media_folder_name, fs::file_time_type::clock::now());
}

}  // namespace tegul::media
