/*
 * Builds the appearance page's texts about background files and adjusted colours.
 * background_too_large_text keeps the error's own text unless the code is a limit code and the
 * measured size or length really passes a limit. Only then does it fill a sentence with the name,
 * the size from background_mib_text and, for animations, the seconds.
 */
#include "screens/chat/looks/look_texts.hpp"

#include <limits>

#include "i18n/language.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using theme::ThemePackageCode;

constexpr std::uint64_t mib = 1024 * 1024;
constexpr std::uint64_t still_limit = 4 * mib;
constexpr std::uint64_t animated_limit = 3 * mib;
constexpr std::uint64_t animated_ms_limit = 10'000;

bool limit_code(ThemePackageCode code) {
  return code == ThemePackageCode::entry_too_large || code == ThemePackageCode::animation_too_long ||
         code == ThemePackageCode::animation_too_many_frames || code == ThemePackageCode::animation_too_heavy;
}

}  // namespace

std::string background_mib_text(std::uint64_t bytes) {
  // Saturates instead of wrapping, so a huge byte count can't come out as a small size.
  const std::uint64_t tenths_of_bytes =
      bytes > std::numeric_limits<std::uint64_t>::max() / 10 ? std::numeric_limits<std::uint64_t>::max() : bytes * 10;
  // Any remainder counts as a whole tenth: 4,194,305 bytes give 40 and a remainder, so 41, written
  // "4,1". A file just over a limit therefore never reads as exactly the limit.
  const std::uint64_t tenths = tenths_of_bytes / mib + (tenths_of_bytes % mib != 0 ? 1 : 0);
  const auto language = static_cast<settings::Language>(i18n::current_language());
  const char separator = language == settings::Language::en || language == settings::Language::ja ? '.' : ',';
  return std::to_string(tenths / 10) + separator + std::to_string(tenths % 10);
}

std::string background_too_large_text(const RefusedBackground& r) {
  if (!limit_code(r.code)) return r.error_text;
  if (r.duration_ms) {
    // An animation refused for its frame count or weight can be within both limits; quoting them
    // would then explain nothing.
    if (r.bytes <= animated_limit && *r.duration_ms <= animated_ms_limit) return r.error_text;
    // Rounded up like the size: 10,001 ms reads as 11 seconds, not as the permitted 10.
    const std::uint64_t seconds = *r.duration_ms / 1000 + (*r.duration_ms % 1000 != 0 ? 1 : 0);
    return i18n::fill_placeholders(tr("O {nome} tem {mib} MiB e {s} segundos. Fundos animados vão até 3 MiB e 10 segundos. "
                                      "Tente um GIF menor ou uma imagem parada (até 4 MiB)."),
                                   {{"nome", r.file_name}, {"mib", background_mib_text(r.bytes)}, {"s", seconds}});
  }
  if (r.code != ThemePackageCode::entry_too_large || r.bytes <= still_limit) return r.error_text;
  return i18n::fill_placeholders(tr("O {nome} tem {mib} MiB. Imagens paradas vão até 4 MiB. Tente uma imagem menor."),
                                 {{"nome", r.file_name}, {"mib", background_mib_text(r.bytes)}});
}

std::string contrast_fix_notice(std::uint32_t adjusted) {
  if (adjusted == 1) return tr("Ajustei 1 cor para o texto continuar legível.");
  return i18n::fill_placeholders(tr("Ajustei {n} cores para o texto continuar legível."), {{"n", adjusted}});
}

}  // namespace tegul::chat
