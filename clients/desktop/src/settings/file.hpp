#pragma once
// The settings file "settings.json" in the configuration folder: loading
// (defaults on any failure, migration of older formats, clean-up of the look
// record) and saving through a temporary sibling file and a rename.
//
// Saves go through one writer per process: snapshots are taken in the order
// they are posted, written one at a time, and a snapshot older than one
// already on disk is never written after it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tl/expected.hpp>

#include "settings/settings.hpp"

namespace tegul::settings {

// A failed save: the system's error and a text to show, which for a missing
// configuration folder is "diretório de configuração indisponível" in the
// interface language.
struct SaveError {
  std::error_code code;
  std::string text;
};

// Never fails: any problem gives the defaults. A file that exists but cannot
// be read is first renamed to "settings.json.ilegivel-{stamp}" beside it, so
// that the next save does not destroy it.
Settings settings_load();

// Posts the snapshot and writes it (or a newer one) before returning.
tl::expected<void, SaveError> settings_save(const Settings& settings);

class SettingsWriter {
 public:
  SettingsWriter();
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // Takes the snapshot as the newest one; returns its ticket.
  std::uint64_t post(Settings settings);
  // Writes the newest posted snapshot unless the one of `ticket` (or a newer
  // one) is on disk already. Without a ticket: whatever is pending, if any.
  // Call it from a worker after post, or on the main thread before the
  // program restarts itself.
  tl::expected<void, SaveError> drain(std::optional<std::uint64_t> ticket = std::nullopt);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The process's one writer.
SettingsWriter& settings_writer();

LookSettings look_settings_sanitize(LookSettings look);

// "leve" or "light", "rich" or "bonito", after trimming and lower-casing.
std::optional<GraphicsMode> graphics_mode_parse(std::optional<std::string_view> text);

}  // namespace tegul::settings
