#pragma once
// The start-up clean-up of the temporary media folder: files left by earlier
// runs go, and so do the per-session folders ("s-...") older than two days
// (another running copy of the program may still use a younger one).

#include <chrono>
#include <filesystem>

namespace tegul::media {

inline constexpr std::string_view temp_media_folder_name = "tegul-media";
inline constexpr std::chrono::seconds session_folder_max_age{172800};

// Cleans "tegul-media" in the system's temporary folder. Every error is
// ignored; a missing folder is nothing to do.
void temp_media_startup_cleanup();

// The same for a given folder and the current time: deletes every plain file,
// and every sub-folder named "s-..." last modified more than two days before
// `now` or whose age cannot be told. Links and other folders stay.
void temp_media_cleanup_in(const std::filesystem::path& folder, std::filesystem::file_time_type now);

}  // namespace tegul::media
