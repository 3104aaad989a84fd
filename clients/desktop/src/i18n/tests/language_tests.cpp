/*
 * Checks how locale tags, preferred lists and setting bytes become a language, and what the
 * process-wide current language holds. The resolving tests pass their own lists and leave shared
 * state alone. The last test writes the current language and must restore it, since later tests in
 * the same process read it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/language.hpp"
#include "i18n/tr.hpp"

namespace tegul::i18n {
namespace {

TEST(Language, FromLocaleTags) {
  struct Case {
    const char* tag;
    std::uint8_t want;
  };
  // The refused tags cover an unsupported language, three letters, an empty tag, a leading
  // separator and a single letter.
  const Case cases[] = {
      {"pt-BR", 0}, {"pt-PT", 0}, {"pt", 0},       {"en-US", 1},       {"en_GB.UTF-8", 1}, {"EN", 1},
      {"es", 2},    {"ja-JP", 3}, {"ru_RU", 4},    {"de@euro", 5},     {"fr-CA", 6},       {"Fr.UTF-8", 6},
      {"zh-Hans-CN", no_language}, {"eng", no_language}, {"", no_language}, {"-en", no_language},
      {"e", no_language}, {"C", no_language}, {"POSIX", no_language},
  };
  for (const Case& c : cases) EXPECT_EQ(language_from_locale(c.tag), c.want) << c.tag;
}

TEST(Language, SystemLanguageTakesTheFirstSupported) {
  using L = std::vector<std::string>;
  EXPECT_EQ(system_language(L{"zh-CN", "ja-JP", "en-US"}), Language::ja);
  EXPECT_EQ(system_language(L{"zh-CN", "ko-KR"}), Language::pt_br);
  EXPECT_EQ(system_language(L{}), Language::pt_br);
}

TEST(Language, ResolveFromSettingOrSystem) {
  std::vector<std::string> russian{"ru-RU"};
  // A stored 3 wins over the Russian system list; only follow_system consults it.
  EXPECT_EQ(resolve_language(3, russian), Language::ja);
  EXPECT_EQ(resolve_language(follow_system, russian), Language::ru);
  EXPECT_EQ(resolve_language(language_setting_byte(std::nullopt), russian), Language::ru);
  EXPECT_EQ(resolve_language(language_setting_byte(Language::de), russian), Language::de);
}

TEST(Language, NamesAndCurrentLanguage) {
  EXPECT_EQ(native_name(Language::ja), "日本語");
  EXPECT_EQ(portuguese_name(Language::de), "Alemão");
  // Holds only while no earlier test leaves another language set.
  EXPECT_EQ(current_language(), 0);  // before any write: Portuguese
  set_current_language(Language::en);
  EXPECT_EQ(tr(portuguese_name(Language::pt_br)), "Portuguese");
  set_current_language(Language::pt_br);
  EXPECT_EQ(current_language(), 0);
}

}  // namespace
}  // namespace tegul::i18n
