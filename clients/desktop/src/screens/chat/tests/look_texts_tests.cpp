// The appearance page's file texts: sizes in MiB, the refused background's
// limits and the contrast notice, in Portuguese and where the language
// changes the decimal sign.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "i18n/language.hpp"
#include "screens/chat/looks/look_texts.hpp"

namespace tegul::chat {
namespace {

using theme::ThemePackageCode;

TEST(LookTexts, SizesInMiBRoundUpToATenthWithTheLanguagesSign) {
  struct Case {
    std::uint64_t bytes;
    settings::Language language;
    const char* text;
  };
  // Tenths are rounded up, so a file just over a limit does not read as if it were at the limit.
  // 4'194'304 bytes are exactly 4 MiB and give 4,0, while one byte more already gives 4,1. A
  // single byte shows as 0,1, and 1'300'000 bytes, about 1.24 MiB, show as 1.3.
  for (const Case& c : {Case{4'194'304, settings::Language::pt_br, "4,0"}, Case{4'194'305, settings::Language::pt_br, "4,1"},
                        Case{0, settings::Language::pt_br, "0,0"}, Case{1, settings::Language::de, "0,1"},
                        Case{1'300'000, settings::Language::en, "1.3"}, Case{3'145'729, settings::Language::ja, "3.1"},
                        Case{std::numeric_limits<std::uint64_t>::max(), settings::Language::pt_br, "1759218604441,6"}}) {
    i18n::set_current_language(c.language);
    EXPECT_EQ(background_mib_text(c.bytes), c.text) << c.bytes;
  }
  // The text function takes just the bytes and reads the language from shared state, so the loop's
  // last choice would leak into later tests, which expect Portuguese.
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(LookTexts, ARefusedBackgroundTellsTheLimitItBroke) {
  const std::string own = "O texto do próprio erro.";
  struct Case {
    std::uint64_t bytes;
    // Empty for a still image. A value picks the wording and limits for animations.
    std::optional<std::uint64_t> duration_ms;
    ThemePackageCode code;
    std::string text;
  };
  // The size or length text needs both a matching code and a value over its limit; otherwise the
  // error's own text passes through. 10'001 ms rounds up to 11 seconds, and 4'194'304 bytes sit
  // exactly on the still limit, so that row keeps its own text.
  const Case cases[] = {
      {3'145'729, 4'000, ThemePackageCode::animation_too_heavy,
       "O gato.gif tem 3,1 MiB e 4 segundos. Fundos animados vão até 3 MiB e 10 segundos. Tente um GIF menor ou uma "
       "imagem parada (até 4 MiB)."},
      {1'000'000, 10'001, ThemePackageCode::animation_too_long,
       "O gato.gif tem 1,0 MiB e 11 segundos. Fundos animados vão até 3 MiB e 10 segundos. Tente um GIF menor ou uma "
       "imagem parada (até 4 MiB)."},
      {1'000'000, 9'000, ThemePackageCode::animation_too_many_frames, own},  // within both limits: the error says why
      {3'145'729, 4'000, ThemePackageCode::image_unreadable, own},          // not about size
      {5'000'000, std::nullopt, ThemePackageCode::entry_too_large,
       "O gato.gif tem 4,8 MiB. Imagens paradas vão até 4 MiB. Tente uma imagem menor."},
      {4'194'304, std::nullopt, ThemePackageCode::entry_too_large, own},
      {5'000'000, std::nullopt, ThemePackageCode::image_too_large, own},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(background_too_large_text({"gato.gif", c.bytes, c.duration_ms, c.code, own}), c.text) << c.bytes;
  }
}

TEST(LookTexts, TheContrastNoticeCountsItsColours) {
  // One takes the singular "cor"; zero and three take "cores".
  EXPECT_EQ(contrast_fix_notice(1), "Ajustei 1 cor para o texto continuar legível.");
  EXPECT_EQ(contrast_fix_notice(3), "Ajustei 3 cores para o texto continuar legível.");
  EXPECT_EQ(contrast_fix_notice(0), "Ajustei 0 cores para o texto continuar legível.");
}

}  // namespace
}  // namespace tegul::chat
