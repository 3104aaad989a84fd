#pragma once
// The theme and background folders ("temas" and "fundos" under the
// configuration folder). Stored files are named by the SHA-256 of their bytes
// and nothing else, written through a temporary file and a rename, read back
// with a size limit and checked against their name on every load.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "json/value.hpp"
#include "settings/look.hpp"
#include "settings/values.hpp"
#include "themes/background.hpp"
#include "themes/package_reader.hpp"

namespace tegul::themes {

using Path = std::filesystem::path;

inline constexpr std::string_view theme_folder_name = "temas";
inline constexpr std::string_view background_folder_name = "fundos";
inline constexpr std::string_view theme_extension = "tegultema";
inline constexpr std::uint64_t max_chosen_file_bytes = 10'485'760;
inline constexpr std::uint64_t max_saved_background_bytes = 4'194'304;

// "png", "jpg", "gif" or "webp".
std::string_view background_extension(ImageKind kind);

// The stored file's path; none unless the hash is 64 lower-case hexadecimal
// digits and the extension one of the five.
std::optional<Path> look_file_path(const Path& folder, std::string_view hash, std::string_view extension);

// A stored file's bytes: never through a link, at most `limit` bytes, and
// only when they still hash to the name.
tl::expected<std::string, ThemePackageError> saved_theme_load(const Path& folder, std::string_view hash,
                                                              std::string_view extension, std::uint64_t limit);

// Writes the bytes under their hash's name; nothing is written when the hash
// does not match them.
tl::expected<Path, std::error_code> store_look_file(const Path& folder, std::string_view hash,
                                                    std::string_view extension, std::string_view bytes);

// Deletes stored files whose hash is not kept, and temporary files an hour old.
void prune_look_folder(const Path& folder, std::span<const std::string> keep);

// Serialises the jobs that write into the folders with the prunes.
struct LookFilesGate {
  std::atomic<std::uint64_t> generation{0};
  std::mutex lock;
};

// The UI side of a prune: the generation the prune job must still find.
std::uint64_t request_prune(LookFilesGate& gate);
// Prunes both folders unless a later request or a writer came in between.
bool prune_look_folders(LookFilesGate& gate, std::uint64_t generation, const std::optional<Path>& config_folder,
                        const std::optional<std::string>& theme_hash,
                        const std::optional<std::string>& background_hash);

template <class Job>
auto run_look_file_job(LookFilesGate& gate, Job&& job) {
  std::lock_guard hold(gate.lock);
  gate.generation.fetch_add(1);
  return job();
}

// The error of a flow that read a file the user chose or stored bytes.
struct ImportFailure {
  std::optional<std::uint64_t> animation_ms;
  std::string file_name;  // escaped for display; "tema da loja" for a store theme
  std::uint64_t file_size = 0;
  ThemePackageError error;
};

tl::expected<std::string, ImportFailure> read_chosen_file(const Path& path, ThemePackageCode too_large);

// A checked theme package and what the look settings keep of it.
struct PreparedTheme {
  std::string hash;
  std::string name;
  std::string author;
  bool has_background = false;
  std::optional<settings::Accent> accent;
  std::optional<std::uint8_t> glass;
  std::optional<settings::Density> density;
  std::optional<PreparedBackground> background;
  theme::ThemeColors colors;  // the manifest's own colours, for the palettes
};

// `animate` false prepares an animated background as the still picture of its
// first frame, unblurred; the animation is still checked in full.
tl::expected<PreparedTheme, ThemePackageError> prepare_theme(std::string_view bytes, bool animate);
tl::expected<PreparedTheme, ImportFailure> import_theme_file(const Path& path, bool animate,
                                                             const std::optional<Path>& config_folder);
tl::expected<PreparedTheme, ImportFailure> install_store_theme(std::string_view bytes, bool animate,
                                                               const std::optional<Path>& config_folder);

struct ImportedBackground {
  settings::SavedBackground saved;
  PreparedBackground prepared;
};
tl::expected<ImportedBackground, ImportFailure> import_background_file(const Path& path, bool animate,
                                                                       const std::optional<Path>& config_folder);

// What the look settings name: the saved theme's hash, or an own background.
struct SavedThemeHash {
  std::string hash;
};
using SavedLook = std::variant<SavedThemeHash, settings::SavedBackground>;

// The JSON string "bubbles", "comfortable" or "compact"; anything else is a
// reading error naming the three.
tl::expected<settings::Density, json::Error> density_from_value(json::Value value);

tl::expected<PreparedBackground, ThemePackageError> prepare_saved_background(const SavedLook& saved, bool animate,
                                                                             const std::optional<Path>& config_folder);

}  // namespace tegul::themes
