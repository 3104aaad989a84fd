#pragma once
// The saved theme applied at start, before the first window opens, and the
// record of a failure that the chat screen tells the user about once.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "settings/look.hpp"
#include "settings/palette.hpp"
#include "theme/palette.hpp"
#include "themes/folders.hpp"

namespace tegul::themes {

// Builds the checked package's palettes, registers them and points the
// applied theme at them; its error is the start's failure.
using ThemeApplier = std::function<tl::expected<void, ThemePackageError>(const ThemePackage&)>;

// Re-reads and re-checks the saved theme from "temas" under the configuration
// folder and hands it to `apply`. A failure is logged ("tema salvo não
// aplicado" with its code) and recorded; the start goes on with the built-in
// palettes either way.
void apply_saved_theme_at_start(const std::optional<settings::SavedTheme>& saved,
                                const std::optional<Path>& config_folder, const ThemeApplier& apply);

// The hash of the saved theme that failed at start, if any.
std::optional<std::string> failed_boot_theme_hash();
// A theme was applied while running: the start's failure no longer matters.
void clear_boot_theme_failure();
// Why the start failed; given once.
std::optional<ThemePackageError> take_boot_theme_error();

using Rgba = settings::PaletteColor;
using PaletteF32 = settings::Palette;

// Each channel times 255, rounded half away from zero, within 0 to 255; NaN gives 0.
theme::PaletteRgb8 theme_palette_quantise(const PaletteF32& palette);

}  // namespace tegul::themes
