/*
 * Takes theme packages and background pictures from raw bytes to checked, prepared looks, and
 * keeps their files in two folders under names derived from their SHA-256. An import reads with a
 * size limit, prepares the look in full and then stores the bytes, so a rejected file leaves
 * nothing behind. Loading a saved look goes the other way: the hash gives the path, the bytes must
 * still match it, and the background is prepared again. Pruning deletes what the settings no
 * longer name. It shares a gate with the writing jobs, whose generation number makes an outdated
 * prune give up.
 */
#include "themes/folders.hpp"

#include <array>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "config/private_files.hpp"
#include "json/json.hpp"
#include "models/profile.hpp"
#include "settings/json_forms.hpp"
#include "models/unicode.hpp"

namespace tegul::themes {
namespace {

namespace fs = std::filesystem;
using Code = ThemePackageCode;

// Loading, storing and pruning all go by this list. It has to cover theme_extension and each
// result of background_extension, because look_file_path refuses an extension missing here and the
// prune would leave such files alone.
constexpr std::array<std::string_view, 5> stored_extensions = {"png", "jpg", "gif", "webp", "tegultema"};
constexpr std::string_view store_theme_name = "tema da loja";

bool is_stored_extension(std::string_view ext) {
  return std::find(stored_extensions.begin(), stored_extensions.end(), ext) != stored_extensions.end();
}

bool is_lower_hex(std::string_view s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// An open read handle that closes itself.
struct OpenFile {
  // The handle is owned, and -1 means there is none to close. Early returns in open_regular_file
  // rely on the destructor to release it.
  int fd = -1;
  std::uint64_t size = 0;
  OpenFile() = default;
  // Leaves -1 in the source, so the descriptor is closed once, by the object that ends up holding
  // it. Declaring this constructor also rules out copies, which would close it twice.
  OpenFile(OpenFile&& o) noexcept : fd(std::exchange(o.fd, -1)), size(o.size) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a regular file; with follow_links false a link is refused, not followed.
tl::expected<OpenFile, std::error_code> open_regular_file(const Path& path, bool follow_links) {
  OpenFile file;
  // O_NOFOLLOW makes the open fail when the last part of the path is a link; links among the
  // parent folders are still followed.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
  if (file.fd < 0) return tl::unexpected(std::error_code(errno, std::generic_category()));
  struct stat st {};
  // The type and size come from the open handle, not from the path, so they describe the very file
  // that will be read even if the name is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0) return tl::unexpected(std::error_code(errno, std::generic_category()));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  file.size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

// Kept apart because callers report a failed read and an oversized file with different codes.
enum class ReadFailure { io, too_large };

// At most `limit` bytes: a larger recorded size is refused unread, and a file
// that grows past the limit while being read is refused too.
tl::expected<std::string, ReadFailure> read_with_limit(const OpenFile& file, std::uint64_t limit) {
  if (file.size > limit) return tl::unexpected(ReadFailure::too_large);
  // The extra byte leaves room for the read that finds the end. A file recorded as 100 bytes gets
  // a buffer of 101: the first read can fill 100, and the next returns 0 without the buffer having
  // to grow.
  std::string out(static_cast<std::size_t>(std::min(file.size, limit)) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      // A full buffer means the file is longer than recorded. Within the limit the buffer grows
      // once to limit + 1 bytes; filling that too proves the file is over the limit, without
      // reading the rest.
      if (got > limit) break;
      out.resize(static_cast<std::size_t>(limit) + 1);
    }
    ssize_t r = ::read(file.fd, out.data() + got, out.size() - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(ReadFailure::io);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (got > limit) return tl::unexpected(ReadFailure::too_large);
  out.resize(got);
  return out;
}

// Makes the unique part of a temporary file's name, one random draw for each digit. The length and
// the lower-case digits must stay in step with the is_lower_hex check in prune_look_folder, or
// leftovers would never be recognised.
std::string random_hex32() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::string out(32, '0');
  for (char& c : out) c = hex[engine() & 15];
  return out;
}

// The name goes into messages, so it is escaped for display; a path that ends in a separator has
// no file name and gives an empty string.
std::string display_file_name(const Path& path) {
  return path.has_filename() ? models::escape_display_name(path.filename().string()) : std::string();
}

// The background may be the animation or its still frame, as the caller asked, while animated_ms
// comes from the full check in both cases. Settings can so record a duration even when a still
// picture is shown.
struct PreparedTwice {
  PreparedBackground background;
  std::optional<std::uint64_t> animated_ms;  // the whole animation, when it is one
};

// Always checks the animation in full first; without animation the still
// first frame is prepared afterwards.
tl::expected<PreparedTwice, ThemePackageError> prepare_twice(Bytes bytes, ImageKind kind, BackgroundParams params,
                                                             bool animate) {
  auto full = prepare_background(bytes, kind, params, true);
  if (!full) return tl::unexpected(full.error());
  std::optional<std::uint64_t> animated_ms;
  // The duration is copied out here because the full result is either moved away or dropped below.
  if (const auto* animated = std::get_if<AnimatedBackground>(&*full)) animated_ms = animated->total_ms;
  if (animate) return PreparedTwice{std::move(*full), animated_ms};
  auto still = prepare_background(bytes, kind, params, false);
  if (!still) return tl::unexpected(still.error());
  return PreparedTwice{std::move(*still), animated_ms};
}

// The background a package's manifest names, with the manifest's parameters.
tl::expected<PreparedBackground, ThemePackageError> prepare_package_background(const ThemePackage& package,
                                                                               bool animate, bool check_twice = true) {
  // The caller must have checked that the manifest has a background; the optional is dereferenced
  // without a test.
  const theme::ThemeBackground& named = *package.manifest.background;
  // Package images are keyed by lower-cased name, so the manifest's spelling is lowered before the
  // lookup: "Fundo.PNG" finds "fundo.png".
  auto image = package.images.find(models::ascii_lower(named.image));
  if (image == package.images.end()) return tl::unexpected(ThemePackageError::entry(Code::image_missing, named.image));
  BackgroundParams params{named.opacity, named.blur, named.fit};
  // A single preparation is enough for a package that passed the full check before it was stored;
  // prepare_saved_background uses this path.
  if (!check_twice) return prepare_background(as_bytes(image->second.bytes), image->second.kind, params, animate);
  auto prepared = prepare_twice(as_bytes(image->second.bytes), image->second.kind, params, animate);
  if (!prepared) return tl::unexpected(prepared.error());
  return std::move(prepared->background);
}

ImportFailure failure(Code code, std::string_view name, std::uint64_t size) {
  return {std::nullopt, std::string(name), size, ThemePackageError::plain(code)};
}

// Last step of both theme imports. The caller passes the bytes the theme was prepared from, since
// store_look_file hashes them again and refuses them if they differ from theme.hash. Without a
// configuration folder the import fails as an io error, although the theme itself was valid.
tl::expected<PreparedTheme, ImportFailure> store_theme(std::string_view bytes, PreparedTheme theme,
                                                       const std::optional<Path>& config_folder,
                                                       std::string_view name, std::uint64_t size) {
  if (!config_folder) return tl::unexpected(failure(Code::io, name, size));
  if (!store_look_file(*config_folder / theme_folder_name, theme.hash, theme_extension, bytes)) {
    return tl::unexpected(failure(Code::io, name, size));
  }
  return theme;
}

}  // namespace

std::string_view background_extension(ImageKind kind) {
  switch (kind) {
    case ImageKind::png: return "png";
    case ImageKind::jpeg: return "jpg";
    case ImageKind::gif: return "gif";
    case ImageKind::webp: return "webp";
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return "png";
}

// The single place where a hash becomes a path. Since the hash must be plain hexadecimal and the
// extension a listed one, neither can bring in a separator or "..", and the result stays directly
// inside the folder.
std::optional<Path> look_file_path(const Path& folder, std::string_view hash, std::string_view extension) {
  if (!theme::is_sha256_hex(hash) || !is_stored_extension(extension)) return std::nullopt;
  return folder / (std::string(hash) + "." + std::string(extension));
}

tl::expected<std::string, ThemePackageError> saved_theme_load(const Path& folder, std::string_view hash,
                                                              std::string_view extension, std::uint64_t limit) {
  auto path = look_file_path(folder, hash, extension);
  if (!path) return tl::unexpected(ThemePackageError::plain(Code::hash_mismatch));
  auto file = open_regular_file(*path, false);
  if (!file) return tl::unexpected(ThemePackageError::plain(Code::io));
  auto bytes = read_with_limit(*file, limit);
  if (!bytes) {
    if (bytes.error() == ReadFailure::io) return tl::unexpected(ThemePackageError::plain(Code::io));
    // The same overrun has two names: a package is too large as a whole, a picture as an entry.
    if (extension == theme_extension) return tl::unexpected(ThemePackageError::plain(Code::package_too_large));
    return tl::unexpected(ThemePackageError::text(Code::entry_too_large, ""));
  }
  // Catches a file that was changed or damaged after it was stored; the caller gets an error
  // instead of different content under the old hash.
  if (sha256_hex(*bytes) != hash) return tl::unexpected(ThemePackageError::plain(Code::hash_mismatch));
  return std::move(*bytes);
}

tl::expected<Path, std::error_code> store_look_file(const Path& folder, std::string_view hash,
                                                    std::string_view extension, std::string_view bytes) {
  auto path = look_file_path(folder, hash, extension);
  if (!path || sha256_hex(bytes) != hash) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (auto made = config::make_private_folders(folder); !made) return tl::unexpected(made.error());
  // The temporary file sits in the target folder so that the rename stays on one file system. Its
  // name, hash.extension.random.tmp, is the pattern prune_look_folder looks for when it clears
  // leftovers of an interrupted write.
  Path temp = folder / (path->filename().string() + "." + random_hex32() + ".tmp");
  // The user's own theme or picture: theirs alone, like everything else the program keeps.
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return tl::unexpected(std::error_code(errno, std::generic_category()));
  auto written = [&]() -> std::error_code {
    std::size_t done = 0;
    // A write may take fewer bytes than offered, so the loop goes on from where the last one
    // stopped, and a call interrupted by a signal is repeated.
    while (done < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return {errno, std::generic_category()};
      }
      done += static_cast<std::size_t>(w);
    }
    // Flushed before the rename, so that the final name is not given to content that has yet to
    // reach the disk.
    if (::fsync(fd) != 0) return {errno, std::generic_category()};
    return {};
  }();
  // Runs whether or not the writing worked, so the descriptor does not leak; a close error is
  // recorded only if there is no earlier one to report.
  if (::close(fd) != 0 && !written) written = {errno, std::generic_category()};
  // The rename puts the complete file in place in one step and replaces an existing file of that
  // name, which is harmless as the name stands for the same bytes. Its own error lands in
  // `written` and leads to the clean-up below.
  if (!written) fs::rename(temp, *path, written);
  if (written) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return tl::unexpected(written);
  }
  return *path;
}

void prune_look_folder(const Path& folder, std::span<const std::string> keep) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that does not exist yet has nothing to prune.
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    // Split at the first dot: "<hash>.png" leaves "png", and a temporary file leaves "png.<32
    // digits>.tmp". Files whose stem is not a hash are not this program's and stay.
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    std::string_view stem = std::string_view(name).substr(0, dot);
    std::string_view rest = std::string_view(name).substr(dot + 1);
    if (!theme::is_sha256_hex(stem)) continue;
    std::error_code ignored;
    if (is_stored_extension(rest)) {
      // Deletion is best effort: a file that cannot be removed is skipped and meets the next
      // prune.
      if (std::find(keep.begin(), keep.end(), stem) == keep.end()) fs::remove(entry.path(), ignored);
      continue;
    }
    if (!rest.ends_with(".tmp")) continue;
    // Drops ".tmp", then the last dot divides the extension from the random digits. Both must fit
    // before the file counts as a leftover.
    std::string_view middle = rest.substr(0, rest.size() - 4);
    std::size_t last = middle.rfind('.');
    if (last == std::string_view::npos || !is_stored_extension(middle.substr(0, last)) ||
        !is_lower_hex(middle.substr(last + 1), 32)) {
      continue;
    }
    auto modified = fs::last_write_time(entry.path(), ignored);
    // A file with an unreadable time or one in the future is kept, as its age cannot be told.
    if (ignored || modified > now) continue;
    // Whole seconds are compared, so deletion starts at 3600. Younger files stay because another
    // running program might still be writing them.
    if (std::chrono::duration_cast<std::chrono::seconds>(now - modified).count() > 3599) fs::remove(entry.path(), ignored);
  }
}

// Returns the new value, not the old one: from 4 the counter goes to 5 and the caller gets 5. It
// takes no lock, so the caller does not wait for a running job.
std::uint64_t request_prune(LookFilesGate& gate) { return gate.generation.fetch_add(1) + 1; }

bool prune_look_folders(LookFilesGate& gate, std::uint64_t generation, const std::optional<Path>& config_folder,
                        const std::optional<std::string>& theme_hash,
                        const std::optional<std::string>& background_hash) {
  std::lock_guard hold(gate.lock);
  // Checked under the lock that run_look_file_job holds too. If a prune asked for generation 5 and
  // an import then raised it to 6, the hashes passed here may predate the new file, and going on
  // would delete it.
  if (gate.generation.load() != generation) return false;
  if (!config_folder) return true;
  std::vector<std::string> keep_theme, keep_background;
  // A missing hash leaves its list empty, which clears that folder of stored files.
  if (theme_hash) keep_theme.push_back(*theme_hash);
  if (background_hash) keep_background.push_back(*background_hash);
  prune_look_folder(*config_folder / theme_folder_name, keep_theme);
  prune_look_folder(*config_folder / background_folder_name, keep_background);
  return true;
}

// Links are followed here, unlike for stored files, since the user chose the path. `too_large`
// lets the caller pick the code for an oversized file; a file that cannot be opened is reported
// with size 0.
tl::expected<std::string, ImportFailure> read_chosen_file(const Path& path, ThemePackageCode too_large) {
  std::string name = display_file_name(path);
  auto file = open_regular_file(path, true);
  if (!file) return tl::unexpected(failure(Code::io, name, 0));
  auto bytes = read_with_limit(*file, max_chosen_file_bytes);
  if (!bytes) {
    ImportFailure f = failure(bytes.error() == ReadFailure::io ? Code::io : too_large, name, file->size);
    if (bytes.error() == ReadFailure::too_large && too_large == Code::entry_too_large) {
      f.error = ThemePackageError::text(Code::entry_too_large, "");
    }
    return tl::unexpected(std::move(f));
  }
  return std::move(*bytes);
}

// Reads the package and prepares its background before filling in the rest, so a bad picture fails
// the whole theme. Nothing is written to disk here.
tl::expected<PreparedTheme, ThemePackageError> prepare_theme(std::string_view bytes, bool animate) {
  auto package = read_theme_package(bytes);
  if (!package) return tl::unexpected(package.error());
  const ThemeManifest& m = package->manifest;
  PreparedTheme theme;
  if (m.background) {
    auto background = prepare_package_background(*package, animate);
    if (!background) return tl::unexpected(background.error());
    theme.background = std::move(*background);
    theme.glass = m.background->glass;
  }
  theme.hash = package->sha256;
  theme.name = m.name;
  theme.author = m.author;
  theme.has_background = m.background.has_value();
  theme.colors = m.colors;
  if (m.accent) theme.accent = settings::value_named<settings::Accent>(*m.accent);
  if (m.density) {
    auto density = density_from_value(json::Value(*m.density));
    // A density that does not parse stays unset and does not fail the theme.
    if (density) theme.density = *density;
  }
  return theme;
}

tl::expected<PreparedTheme, ImportFailure> import_theme_file(const Path& path, bool animate,
                                                             const std::optional<Path>& config_folder) {
  auto bytes = read_chosen_file(path, Code::package_too_large);
  if (!bytes) return tl::unexpected(bytes.error());
  std::string name = display_file_name(path);
  auto theme = prepare_theme(*bytes, animate);
  if (!theme) return tl::unexpected(ImportFailure{std::nullopt, name, bytes->size(), theme.error()});
  // Storing comes last, once the package and its background have passed, and uses the original
  // bytes, so the file's hash equals the package's.
  return store_theme(*bytes, std::move(*theme), config_folder, name, bytes->size());
}

tl::expected<PreparedTheme, ImportFailure> install_store_theme(std::string_view bytes, bool animate,
                                                               const std::optional<Path>& config_folder) {
  auto fail_with = [&](ThemePackageError error) {
    return tl::unexpected(ImportFailure{std::nullopt, std::string(store_theme_name), bytes.size(), std::move(error)});
  };
  // These bytes did not come through read_chosen_file, so their size is checked here before the
  // package is parsed.
  if (bytes.size() > max_package_bytes) return fail_with(ThemePackageError::plain(Code::package_too_large));
  auto theme = prepare_theme(bytes, animate);
  if (!theme) return fail_with(theme.error());
  return store_theme(bytes, std::move(*theme), config_folder, store_theme_name, bytes.size());
}

tl::expected<ImportedBackground, ImportFailure> import_background_file(const Path& path, bool animate,
                                                                       const std::optional<Path>& config_folder) {
  auto bytes = read_chosen_file(path, Code::entry_too_large);
  if (!bytes) return tl::unexpected(bytes.error());
  // The kind is taken from the content and not from the file name, so a GIF called "foto.png" is
  // prepared and stored as a GIF.
  auto kind = theme::sniff_image_kind(as_bytes(*bytes));
  auto fail_with = [&](ThemePackageError error) {
    // Tells the user how long a rejected animation is, where the kind is known and the duration
    // can be read.
    std::optional<std::uint64_t> animation_ms = kind ? animation_duration_ms(*bytes, *kind) : std::nullopt;
    return tl::unexpected(ImportFailure{animation_ms, display_file_name(path), bytes->size(), std::move(error)});
  };
  if (!kind) return fail_with(ThemePackageError::text(Code::image_unreadable, ""));
  const BackgroundParams params{0.3f, 0, theme::BackgroundFit::cover};
  auto prepared = prepare_twice(as_bytes(*bytes), *kind, params, animate);
  if (!prepared) return fail_with(prepared.error());
  // What is saved must repeat the parameters used for the preparation above, or the picture would
  // look different after the next load.
  settings::SavedBackground saved;
  saved.hash = sha256_hex(*bytes);
  // The casts between the two ImageKind types, here and in prepare_saved_background, need both
  // enums to give a kind the same number.
  saved.kind = static_cast<settings::ImageKind>(*kind);
  saved.fit = settings::BackgroundFit::cover;
  saved.opacity = params.opacity;
  saved.blur_px = 0;
  saved.bytes = bytes->size();
  saved.duration_ms = prepared->animated_ms;
  if (!config_folder ||
      !store_look_file(*config_folder / background_folder_name, saved.hash, background_extension(*kind), *bytes)) {
    return fail_with(ThemePackageError::plain(Code::io));
  }
  return ImportedBackground{std::move(saved), std::move(prepared->background)};
}

tl::expected<settings::Density, json::Error> density_from_value(json::Value value) {
  return json::from_value<settings::Density>(std::move(value));
}

// Rebuilds the background from the stored file. For a saved theme the whole package is read again
// and its manifest supplies opacity, blur and fit; for an own picture these come from the
// settings.
tl::expected<PreparedBackground, ThemePackageError> prepare_saved_background(const SavedLook& saved, bool animate,
                                                                             const std::optional<Path>& config_folder) {
  if (!config_folder) return tl::unexpected(ThemePackageError::plain(Code::io));
  if (const auto* theme_hash = std::get_if<SavedThemeHash>(&saved)) {
    auto bytes = saved_theme_load(*config_folder / theme_folder_name, theme_hash->hash, theme_extension, max_package_bytes);
    if (!bytes) return tl::unexpected(bytes.error());
    auto package = read_theme_package(*bytes);
    if (!package) return tl::unexpected(package.error());
    if (!package->manifest.background) return tl::unexpected(ThemePackageError::text(Code::image_missing, ""));
    return prepare_package_background(*package, animate, false);
  }
  const auto& background = std::get<settings::SavedBackground>(saved);
  // The saved kind serves just to find the file's extension; the decoder is given the kind sniffed
  // from the bytes.
  auto kind = static_cast<ImageKind>(background.kind);
  auto bytes = saved_theme_load(*config_folder / background_folder_name, background.hash, background_extension(kind),
                                max_saved_background_bytes);
  if (!bytes) return tl::unexpected(bytes.error());
  auto sniffed = theme::sniff_image_kind(as_bytes(*bytes));
  if (!sniffed) return tl::unexpected(ThemePackageError::text(Code::image_unreadable, ""));
  BackgroundParams params{background.opacity, background.blur_px, static_cast<theme::BackgroundFit>(background.fit)};
  return prepare_background(as_bytes(*bytes), *sniffed, params, animate);
}

}  // namespace tegul::themes
