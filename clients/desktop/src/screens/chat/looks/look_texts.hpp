#pragma once
// The texts of the appearance page about files: a size in MiB as the page
// writes it, why a background file was refused (with its name, size and
// length when they are what went wrong), and the notice after a theme's
// colours were adjusted so that text stays legible.

#include <cstdint>
#include <optional>
#include <string>

#include "theme/errors.hpp"

namespace tegul::chat {

// The size in MiB with one decimal, rounded up: "4,0" for 4,194,304 bytes
// and "4,1" for one byte more; a dot in English and Japanese.
std::string background_mib_text(std::uint64_t bytes);

// A background file that was refused, as the card tells it.
struct RefusedBackground {
  std::string file_name;  // escaped for display
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> duration_ms;  // an animated file's
  theme::ThemePackageCode code = theme::ThemePackageCode::io;
  std::string error_text;  // the error's own text
};
// The limits the file broke, when its size or length broke them; else the
// error's own text.
std::string background_too_large_text(const RefusedBackground& refused);

// "Ajustei 1 cor para o texto continuar legível." or the plural for n.
std::string contrast_fix_notice(std::uint32_t adjusted);

}  // namespace tegul::chat
