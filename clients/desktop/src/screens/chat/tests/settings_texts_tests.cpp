// The small rules of the settings screen: the section search, the password
// strength, a session's last use, version triples, card colours and the
// licence list's versions.
#include <gtest/gtest.h>

#include "i18n/language.hpp"
#include "screens/chat/looks/licences.hpp"
#include "screens/chat/looks/settings_texts.hpp"

namespace tegul::chat {
namespace {

TEST(SettingsSearch, MatchesTitlesAndDescriptionsIgnoringOnlyLetterCase) {
  struct Case {
    std::uint8_t section;
    std::string query;
    bool listed;
  };
  const std::vector<Case> cases = {
      {1, " \u00a0CONTA\t", true},          // "Minha conta": the dock label is not what matches
      {4, "sino", true},                   // found in the description
      {5, "aparencia", false},             // no accent folding
      {5, "APARÊNCIA", true},              // full Unicode lower-casing
      {9, "", true},                       // a blank search lists everything
      {9, "senha", false},
      {12, "sobre", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings_section_matches(c.section, c.query), c.listed) << int(c.section) << " " << c.query;

  const auto items = settings_nav_items({0, 1, 2, 9}, 2, "idioma");
  ASSERT_EQ(items.size(), 2u) << "the match and the open section";
  EXPECT_EQ(items[0].label, "Privacidade");
  EXPECT_TRUE(items[0].selected);
  EXPECT_EQ(items[1].label, "Idioma");

  i18n::set_current_language(settings::Language::en);
  const bool english = settings_section_matches(9, "language");
  i18n::set_current_language(settings::Language::pt_br);
  EXPECT_TRUE(english) << "the search reads the texts in the interface language";
}

// The search finds a section by the word its dock tile shows (without the
// soft hyphens where it may break), in every language.
TEST(SettingsSearch, FindsEachSectionByItsDockLabel) {
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (std::uint8_t section = 0; section < 13; ++section) {
      std::string label = settings_section_label(section);
      for (std::size_t at; (at = label.find("\u00ad")) != std::string::npos;) label.erase(at, 2);
      EXPECT_TRUE(settings_section_matches(section, label)) << label << " in " << int(language);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Each section's line under its title reads in the interface language.
TEST(SettingsSections, DescriptionsReadInEveryLanguage) {
  std::vector<std::string> portuguese;
  for (std::uint8_t section = 0; section < 13; ++section) portuguese.push_back(settings_section_description(section));
  for (std::uint8_t language = 1; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (std::uint8_t section = 0; section < 13; ++section) {
      if (portuguese[section].empty()) continue;
      EXPECT_NE(settings_section_description(section), portuguese[section]) << "section " << int(section) << " in " << int(language);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(PasswordStrength, CountsCharactersAndClasses) {
  const std::vector<std::pair<std::string, std::uint8_t>> cases = {
      {"", 0},
      {"abcdefghi", 1},                     // nine characters
      {"ááááááááá", 1},                     // characters, not bytes
      {"abcdefghij", 2},                    // ten of one class
      {"abcdefgH1j", 3},                    // three classes
      {"abcdefghijklmn", 3},                // fourteen of one class
      {"abcdefghijklM1", 4},                // fourteen with three classes
      {std::string(20, 'a'), 4},
  };
  for (const auto& [password, level] : cases) EXPECT_EQ(password_strength(password), level) << password;
  EXPECT_FALSE(password_strength_text(0));
  EXPECT_EQ(password_strength_text(1), "Curta demais: pelo menos 10 caracteres.");
}

// A session's last use reads as a time ago in every language: the span
// ("3 dias", "5 min") goes where the language says how long ago.
TEST(SessionLastUsed, ReadsAsATimeAgoInEveryLanguage) {
  const json::Time now{1'700'000'000, 0};
  const auto ago = [&](std::int64_t seconds) { return json::Time{now.seconds - seconds, 0}; };
  struct Case {
    settings::Language language;
    std::int64_t age;
    const char* shown;
  };
  const Case cases[] = {
      {settings::Language::pt_br, 3 * 86'400, "Usado há 3 dias"},
      {settings::Language::en, 3 * 86'400, "Used 3 days ago"},
      {settings::Language::en, 300, "Used 5 min ago"},
      {settings::Language::es, 3 * 86'400, "Usado hace 3 días"},
      {settings::Language::fr, 3 * 86'400, "Utilisé il y a 3 jours"},
      {settings::Language::de, 3 * 86'400, "Vor 3 Tagen verwendet"},
      {settings::Language::ja, 3 * 86'400, "3 日前に使用"},
      {settings::Language::ru, 3 * 86'400, "Использовано 3 дн. назад"},
  };
  for (const Case& c : cases) {
    i18n::set_current_language(c.language);
    EXPECT_EQ(session_last_used_text(ago(c.age), now), c.shown);
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(VersionTriple, ReadsThreeUnsigned32BitNumbers) {
  EXPECT_EQ(parse_version_triple("1.2.3"), (VersionTriple{1, 2, 3}));
  EXPECT_EQ(parse_version_triple("+1.02.3"), (VersionTriple{1, 2, 3}));
  EXPECT_EQ(parse_version_triple("4294967295.0.0"), (VersionTriple{4294967295u, 0, 0}));
  for (const char* bad : {"1.2", "1.2.3.4", "1.2.3.", "1..3", "1.2.-3", "1.2.x", "4294967296.0.0", "1.2. 3"})
    EXPECT_FALSE(parse_version_triple(bad)) << bad;
  EXPECT_LT(*parse_version_triple("0.9.9"), *parse_version_triple("0.10.0"));
}

TEST(CardColour, ReadsHexadecimalAfterAnyHashesAndFallsBack) {
  EXPECT_EQ(parse_card_color("#ff7a45"), 0xff7a45u);
  EXPECT_EQ(parse_card_color("##FF7A45"), 0xff7a45u);
  EXPECT_EQ(parse_card_color("#1ff7a45"), 0xff7a45u) << "the low 24 bits";
  for (std::optional<std::string_view> bad : {std::optional<std::string_view>(), std::optional<std::string_view>("azul"),
                                              std::optional<std::string_view>("#123456789"), std::optional<std::string_view>("")})
    EXPECT_EQ(parse_card_color(bad), default_card_color) << bad.value_or("(none)");
}

TEST(LicenceList, FiltersByNameOrLicenceAndReadsVersionsFromThePackageList) {
  EXPECT_EQ(licence_list_filter("  ").size(), licence_entries().size());
  const auto fonts = licence_list_filter(" OFL ");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(fonts[0]->name, "Instrument Sans");
  EXPECT_TRUE(licence_list_filter("nada disso").empty());

  const LicenceEntry& qt = licence_entries()[0];
  ASSERT_TRUE(qt.package);
  const std::string package = std::string(*qt.package);
  const std::string list = "[[package]]\r\nname = \"" + package + "\"\r\nversion = \"6.4.2\"\n\n[[package]]\nname = \"x\"\n";
  EXPECT_EQ(lockfile_package_version(qt, list), "6.4.2");
  EXPECT_EQ(dependency_count(list), 2u);
  EXPECT_EQ(lockfile_package_version(qt, "name = \"" + package + "\"\nsource = \"debian\"\nversion = \"1\"\n"), "")
      << "only the line right after the name counts";
  EXPECT_EQ(lockfile_package_version(licence_entries()[10], list), "") << "a font has no package";

  EXPECT_GT(dependency_count(), 10u) << "the build embeds what it links";
  EXPECT_FALSE(lockfile_package_version(qt).empty());
}

}  // namespace
}  // namespace tegul::chat
