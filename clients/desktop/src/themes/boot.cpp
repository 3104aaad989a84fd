/*
 * Loads the saved theme at start, hands it to the applier and remembers a failure without letting
 * it stop the start. The failed hash and the error are recorded together but end separately: the
 * error is handed out once, while the hash stays until it is cleared or a later call succeeds. One
 * mutex guards both, and the accessors return copies or moved values, not references into the
 * state.
 */
#include "themes/boot.hpp"

#include <cmath>
#include <mutex>

#include <spdlog/spdlog.h>

namespace tegul::themes {
namespace {

using Code = ThemePackageCode;

struct BootThemeState {
  std::mutex lock;
  std::optional<std::string> failed_hash;
  std::optional<ThemePackageError> error;
};

BootThemeState& boot_state() {
  static BootThemeState state;
  return state;
}

// Stops at the first step that fails and passes its error on. Without an applier, a package that
// loads and passes its checks counts as success.
tl::expected<void, ThemePackageError> load_and_apply(const settings::SavedTheme& saved, const Path& config_folder,
                                                     const ThemeApplier& apply) {
  auto bytes = saved_theme_load(config_folder / theme_folder_name, saved.hash, theme_extension, max_package_bytes);
  if (!bytes) return tl::unexpected(bytes.error());
  auto package = read_theme_package(*bytes);
  if (!package) return tl::unexpected(package.error());
  if (apply) return apply(*package);
  return {};
}

std::uint8_t quantise(float c) {
  float v = std::round(c * 255.0f);  // half away from zero
  // Written as a negated comparison so that NaN, which fails every comparison, also lands here. In
  // range, 0.5 gives 127.5 and so 128.
  if (!(v > 0.0f)) return 0;         // NaN and negatives
  return v >= 255.0f ? 255 : static_cast<std::uint8_t>(v);
}

}  // namespace

void apply_saved_theme_at_start(const std::optional<settings::SavedTheme>& saved,
                                const std::optional<Path>& config_folder, const ThemeApplier& apply) {
  BootThemeState& state = boot_state();
  // Starts out as success, so having no saved theme takes the success path below.
  tl::expected<void, ThemePackageError> outcome;
  if (saved) {
    if (!config_folder) {
      outcome = tl::unexpected(ThemePackageError::plain(Code::io));
    } else {
      try {
        outcome = load_and_apply(*saved, *config_folder, apply);
      } catch (...) {
        // Anything thrown while loading or applying is reported as an io error.
        outcome = tl::unexpected(ThemePackageError::plain(Code::io));
      }
    }
  }
  if (outcome) {
    std::lock_guard hold(state.lock);
    state.failed_hash.reset();
    return;
  }
  spdlog::warn("[tegul::themes::boot] tema salvo não aplicado code={}", theme::theme_package_code_name(outcome.error().code));
  {
    std::lock_guard hold(state.lock);
    state.error = outcome.error();
  }
  std::lock_guard hold(state.lock);
  // `saved` is set here, because only the branch that tested it can produce a failure.
  state.failed_hash = saved->hash;
}

std::optional<std::string> failed_boot_theme_hash() {
  std::lock_guard hold(boot_state().lock);
  return boot_state().failed_hash;
}

void clear_boot_theme_failure() {
  std::lock_guard hold(boot_state().lock);
  boot_state().failed_hash.reset();
}

std::optional<ThemePackageError> take_boot_theme_error() {
  std::lock_guard hold(boot_state().lock);
  // Taking and emptying under one lock means that only one caller gets a given error.
  return std::exchange(boot_state().error, std::nullopt);
}

theme::PaletteRgb8 theme_palette_quantise(const PaletteF32& palette) {
  theme::PaletteRgb8 out{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out[i] = {quantise(palette[i].r), quantise(palette[i].g), quantise(palette[i].b)};
  }
  return out;
}

}  // namespace tegul::themes
