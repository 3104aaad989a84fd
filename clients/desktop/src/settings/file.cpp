/*
 * Loads the settings record from disk and saves it back through a queue that holds one snapshot. A
 * save posts its snapshot, which replaces one still waiting, and then drains: the newest snapshot
 * is written to a temporary file and renamed into place. Tickets count the posts, so a drain can
 * tell that its snapshot, or a newer one, is already on disk. Loading parses the text, migrates
 * older schemas and then cleans the look record, in that order.
 */
#include "settings/file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include "json/writer.hpp"
#include "config/folders.hpp"
#include "config/private_files.hpp"
#include "config/text.hpp"
#include "config/translate.hpp"
#include "theme/manifest.hpp"

namespace tegul::settings {

namespace fs = std::filesystem;

namespace {

constexpr const char* file_name = "settings.json";
constexpr const char* temp_name = "settings.json.tmp";

// Upper-case digits are refused, so one hash has one accepted spelling.
bool is_sha256_hex(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A saved theme keeps what the theme manifest reader accepts of a manifest
// holding only its name and author: the name and author rules, within the
// manifest's size limit.
bool saved_theme_texts_ok(const SavedTheme& theme) {
  std::string manifest = "{\"schema_version\":1,\"name\":";
  json::append_escaped(manifest, theme.name);
  manifest += ",\"author\":";
  json::append_escaped(manifest, theme.author);
  manifest += "}";
  return theme::parse_theme_manifest(manifest).has_value();
}

// Local time to the second for the name of a file put aside; stays "0" when the time cannot be
// converted.
std::string local_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char buf[32] = "0";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

tl::expected<void, SaveError> fail(std::error_code ec) { return tl::unexpected(SaveError{ec, ec.message()}); }

// The bytes to the temporary file, flushed to the disk, then renamed over
// the settings file.
tl::expected<void, SaveError> write_file(const Settings& settings) {
  auto folder = config::config_dir();
  if (!folder) {
    return tl::unexpected(SaveError{std::make_error_code(std::errc::no_such_file_or_directory),
                                    config::translate("diretório de configuração indisponível")});
  }
  std::error_code ec;
  if (!folder->empty())
    if (auto made = config::make_private_folders(*folder); !made) return fail(made.error());
  const std::string text = settings_to_json(settings);
  const fs::path temp = *folder / temp_name;
  // O_TRUNC empties a temporary file left by an interrupted save; mode 0600 takes effect only when
  // the file is created.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(last_error());
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is taken before close, which may change errno.
      ec = n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      ::close(fd);
      return fail(ec);
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return fail(last_error());
  // Reached only after the flush and close succeeded. Both names are in one folder, so the rename
  // swaps the file in one step and a reader sees the old content or the new, not a part.
  fs::rename(temp, *folder / file_name, ec);
  if (ec) return fail(ec);
  return {};
}

}  // namespace

// pending_mutex guards the four fields below it and write_mutex the rest. post takes only the
// first, so it does not wait for a disk write. drain takes write_mutex first and pending_mutex
// inside it; the opposite order elsewhere could deadlock.
struct SettingsWriter::State {
  std::mutex pending_mutex;
  std::optional<Settings> pending;
  std::uint64_t posted = 0;
  std::uint64_t pending_ticket = 0;

  std::mutex write_mutex;  // one save at a time: the temporary file is never shared
  // The highest ticket on disk. Tickets start at 1, so 0 means nothing has been written yet.
  std::uint64_t written = 0;
  std::optional<SaveError> last_error;
};

SettingsWriter::SettingsWriter() : state_(std::make_unique<State>()) {}
SettingsWriter::~SettingsWriter() = default;

std::uint64_t SettingsWriter::post(Settings settings) {
  std::lock_guard lock(state_->pending_mutex);
  state_->pending = std::move(settings);
  state_->pending_ticket = ++state_->posted;
  return state_->pending_ticket;
}

// With posts 1 and 2 waiting, only snapshot 2 is left: drain(1) writes it and sets written to 2,
// and a later drain(2) returns at once without touching the disk.
tl::expected<void, SaveError> SettingsWriter::drain(std::optional<std::uint64_t> ticket) {
  State& s = *state_;
  std::lock_guard write_lock(s.write_mutex);
  if (ticket && s.written >= *ticket) return {};
  std::optional<Settings> snapshot;
  std::uint64_t snapshot_ticket = 0;
  {
    std::lock_guard lock(s.pending_mutex);
    snapshot = std::move(s.pending);
    // A moved-from optional still holds a value, so without the reset the next drain would write
    // an emptied record.
    s.pending.reset();
    snapshot_ticket = s.pending_ticket;
  }
  if (!snapshot) {
    // The save that covered this ticket ran in another call and failed.
    if (ticket && s.last_error) return tl::unexpected(*s.last_error);
    return {};
  }
  auto result = write_file(*snapshot);
  if (result) {
    s.written = snapshot_ticket;
    s.last_error.reset();
    return result;
  }
  s.last_error = result.error();
  // Kept for the next drain unless a newer snapshot came meanwhile.
  std::lock_guard lock(s.pending_mutex);
  // post may have run during the write, since pending_mutex was free; its newer snapshot must not
  // be overwritten by the failed one.
  if (!s.pending) {
    s.pending = std::move(snapshot);
    s.pending_ticket = snapshot_ticket;
  }
  return result;
}

SettingsWriter& settings_writer() {
  static SettingsWriter writer;
  return writer;
}

tl::expected<void, SaveError> settings_save(const Settings& settings) {
  SettingsWriter& w = settings_writer();
  return w.drain(w.post(settings));
}

Settings settings_load() {
  auto folder = config::config_dir();
  if (!folder) return Settings{};
  const fs::path file = *folder / file_name;
  std::error_code ec;
  // The link itself is tested, not its target, so a dangling link counts as an existing file and
  // is put aside below.
  if (!fs::exists(fs::symlink_status(file, ec))) return Settings{};

  std::optional<Settings> read;
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.bad() && config::is_utf8(text)) {
        if (auto parsed = json_read_settings(text)) read = std::move(*parsed);
      }
    }
  }
  if (!read) {
    // Kept beside the original: the next save must not destroy it.
    fs::path aside = file;
    aside += ".ilegivel-" + local_stamp();
    fs::rename(file, aside, ec);
    return Settings{};
  }
  Settings settings = std::move(*read);
  // Runs on the record in memory; the file changes at the next save. A file without a schema reads
  // as 0 and so passes through here.
  if (settings.schema < current_schema) {
    if (settings.density == Density::bubbles) settings.density = Density::comfortable;
    settings.schema = current_schema;
  }
  settings.look = look_settings_sanitize(std::move(settings.look));
  return settings;
}

LookSettings look_settings_sanitize(LookSettings look) {
  if (look.theme && !(is_sha256_hex(look.theme->hash) && saved_theme_texts_ok(*look.theme))) look.theme.reset();
  if (look.background) {
    SavedBackground& b = *look.background;
    if (!is_sha256_hex(b.hash)) {
      look.background.reset();
    } else {
      if (b.duration_ms && *b.duration_ms > 69'999) b.duration_ms = 69'999;
      // The finite test comes first because clamp would let NaN through: 0.8 becomes 0.5, while
      // NaN or infinity becomes 0.3.
      b.opacity = std::isfinite(b.opacity) ? std::clamp(b.opacity, 0.0f, 0.5f) : 0.3f;
      b.blur_px = std::min<std::uint8_t>(b.blur_px, 20);
      b.bytes = std::min<std::uint64_t>(b.bytes, 10'485'760);
    }
  }
  look.glass_pct = std::clamp<std::uint8_t>(look.glass_pct, 60, 100);
  return look;
}

// None means unset or not recognised, and the caller falls back to the setting. " Rich " is
// trimmed and lowered to "rich".
std::optional<GraphicsMode> graphics_mode_parse(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  // No character outside ASCII lower-cases into these ASCII words, so ASCII
  // lower-casing decides as full Unicode lower-casing would.
  std::string word(config::trim_space(*text));
  for (char& c : word) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (word == "leve" || word == "light") return GraphicsMode::light;
  if (word == "rich" || word == "bonito") return GraphicsMode::rich;
  return std::nullopt;
}

}  // namespace tegul::settings
