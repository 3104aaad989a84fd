/*
 * Drives the settings half of the chat state: a fresh signed-in state gets small numeric setting
 * messages, and the tests check both the action handed back and the preferences left behind. An
 * action that does nothing means there was nothing to save. Language changes reach past the state
 * into process-wide settings, so the tests that switch language hold a guard that restores them
 * when the scope ends.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "i18n/tables.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/looks/prefs.hpp"
#include "settings/display.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::signed_in;

// The scale goes to the nearest multiple of five and is held to 85 to 130: 97.4 / 5 is 19.48 and
// gives 95, while 97.5 / 5 is 19.5 and gives 100. NaN and 1e30 must be dealt with before the
// narrowing to 16 bits, because converting them directly is undefined in C++.
TEST(Prefs, TextScaleRoundsToFivesWithinItsRangeAndSkipsNoChange) {
  for (auto [in, out] : std::vector<std::pair<float, std::uint16_t>>{{97.4f, 95},
                                                                     {97.5f, 100},
                                                                     {80.0f, 85},
                                                                     {140.0f, 130},
                                                                     {std::numeric_limits<float>::quiet_NaN(), 85},
                                                                     {1e30f, 130}}) {
    EXPECT_EQ(text_scale_from(in), out) << in;
  }
  ChatState s = signed_in(0);
  EXPECT_TRUE(appearance_setting_update(s, {1, 0, 100.0f}).is_nothing());
  // 111 is kept as 110, so a save follows; the 100 before it matched the scale already held and
  // asked for nothing.
  EXPECT_EQ(appearance_setting_update(s, {1, 0, 111.0f}).tag, ActionTag::save_settings);
  EXPECT_EQ(s.prefs.text_scale, 110);
}

TEST(Prefs, HighContrastShowsTheAccentSettingAndBackTheThemes) {
  ChatState s = signed_in(0);
  s.prefs.accent = settings::Accent::manga;
  s.prefs.look.theme = settings::SavedTheme{"h", "T", "A", settings::Accent::salmao, false};
  // The accent in use has to be worked out again on this toggle: the theme's own accent wins
  // normally, and the user's chosen one shows while high contrast is on.
  appearance_setting_update(s, {5, 1, 0});
  EXPECT_EQ(s.effective_accent, settings::Accent::manga);
  appearance_setting_update(s, {5, 0, 0});
  EXPECT_EQ(s.effective_accent, settings::Accent::salmao);
  EXPECT_TRUE(appearance_setting_update(s, {0, 9, 0}).is_nothing()) << "no such accent";
}

TEST(Prefs, StartHiddenFollowsIntoTheAutostartCommand) {
  ChatState s = signed_in(0);
  // With autostart off there is no registered command to rewrite, so saving is enough. Once it is
  // on, the same toggle must also register the command again with the new flag, as the second
  // action of the batch.
  EXPECT_EQ(tray_setting_update(s, 4).tag, ActionTag::save_settings);
  s.autostart_enabled = true;
  ChatAction a = tray_setting_update(s, 4);
  ASSERT_EQ(a.tag, ActionTag::batch);
  EXPECT_EQ(a.as<ActionList>()[1], (ChatAction{ActionTag::set_autostart, Autostart{true, true}}));
}

TEST(Prefs, OverlayOpacityIsHeldAndTheFirstAnswerIsRemembered) {
  ChatState s = signed_in(0);
  // Values outside 10 to 100 are moved to the nearer end rather than refused, so 0 gives 10 and
  // 255 gives 100.
  overlay_setting_update(s, 8, 0);
  EXPECT_EQ(s.prefs.overlay.opacity, 10);
  overlay_setting_update(s, 8, 255);
  EXPECT_EQ(s.prefs.overlay.opacity, 100);
  overlay_setting_update(s, 10, 0);
  EXPECT_TRUE(s.prefs.overlay.asked);
  EXPECT_FALSE(s.prefs.overlay.enabled);
  // The overlay comes on here although the value is 0, the same value that left it off in the
  // answer above.
  overlay_setting_update(s, 42, 0);
  EXPECT_TRUE(s.prefs.overlay.enabled);
}

TEST(Prefs, OutOfRangeChoicesChangeNothing) {
  ChatState s = signed_in(0);
  // The whole set of preferences is compared afterwards, so a refused choice may not disturb a
  // neighbouring field either.
  auto before = s.prefs;
  EXPECT_TRUE(chat_update(s, {MessageTag::density, std::uint8_t{9}}).is_nothing());
  EXPECT_TRUE(chat_update(s, {MessageTag::language, std::uint8_t{40}}).is_nothing());
  EXPECT_EQ(s.prefs, before);
}

// Puts the process back in Portuguese, following no system language.
struct LanguageGuard {
  // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later tests
  // don't inherit another language.
  ~LanguageGuard() {
    i18n::set_system_languages({});
    i18n::set_current_language(settings::Language::pt_br);
    settings::display_settings().language.store(0);
  }
};

TEST(Prefs, AChosenLanguageAppliesAtOnceAndFollowingTheSystemResolvesIt) {
  LanguageGuard guard;
  // An unknown code comes first so that resolving has to pass over it, and the regional "de-AT"
  // has to match plain German.
  i18n::set_system_languages({"xx", "de-AT"});
  ChatState s = signed_in(0);
  struct Step {
    std::uint8_t choice;
    // Empty means the user follows the system: the preference must stay empty rather than store
    // the language it resolved to.
    std::optional<settings::Language> kept;
    settings::Language shown;
  };
  for (const Step& step : {Step{1, settings::Language::en, settings::Language::en},
                           Step{255, std::nullopt, settings::Language::de},
                           Step{0, settings::Language::pt_br, settings::Language::pt_br}}) {
    EXPECT_EQ(chat_update(s, {MessageTag::language, step.choice}).tag, ActionTag::save_settings);
    EXPECT_EQ(s.prefs.language, step.kept);
    EXPECT_EQ(i18n::current_language(), static_cast<std::uint8_t>(step.shown)) << int(step.choice);
    // The shared display setting gets the resolved language, never the 255 that stands for
    // following the system.
    EXPECT_EQ(settings::display_settings().language.load(), static_cast<std::uint8_t>(step.shown));
  }
  chat_update(s, {MessageTag::language, std::uint8_t{1}});
  EXPECT_EQ(i18n::tr("Sair"), "Leave") << "tr reads the new language";
}

// A notice on screen is given again in the new language when it is one of the
// program's texts whole; one filled with values stays as it was made.
TEST(Prefs, ANoticeOnScreenFollowsTheLanguage) {
  LanguageGuard guard;
  ChatState s = signed_in(0);
  const std::string catalogue = "O catálogo de plugins não está disponível no servidor.";
  struct Step {
    std::uint8_t language;
    // An empty notice leaves the one from the step before on screen, so that text must be
    // recognised in the language it was last shown in, not just in Portuguese.
    std::optional<std::string> notice, shown;
  };
  const Step steps[] = {
      {1, catalogue, std::string(i18n::translation_lookup(1, catalogue).value_or(""))},
      {3, std::nullopt, std::string(i18n::translation_lookup(3, catalogue).value_or(""))},  // from English to Japanese
      {0, std::nullopt, catalogue},
      {1, "Bruno: até sábado", "Bruno: até sábado"},
  };
  for (const Step& step : steps) {
    if (step.notice) s.notice = step.notice;
    chat_update(s, {MessageTag::language, step.language});
    ASSERT_TRUE(s.notice) << int(step.language);
    EXPECT_EQ(*s.notice, step.shown) << int(step.language);
  }
  // Keeps the steps above from proving nothing: a missing translation falls back to the Portuguese
  // text, and this comparison then fails.
  EXPECT_NE(i18n::translation_lookup(1, catalogue).value_or(catalogue), catalogue) << "the text has its translations";
}

}  // namespace
}  // namespace tegul::chat
