/*
 * Checks how chat_new turns saved settings into a fresh chat state and how settings_snapshot turns
 * that state back into settings. Loading limits the volumes, removes repeated muted chats and
 * works out the accent in effect.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::user;

// The user's accent and the theme's accent differ on purpose, so a test can tell which of the two
// took effect.
settings::Settings with_theme_accent() {
  settings::Settings s;
  s.accent = settings::Accent::manga;
  s.look.theme = settings::SavedTheme{"abc", "Tema", "Autor", settings::Accent::salmao, true};
  return s;
}

TEST(ChatNew, ClampsVolumesAndKeepsPinnedOrderAndMutedOnce) {
  settings::Settings set;
  set.audio.input_volume = 180;
  set.audio.output_volume = 100;
  // Neither ascending nor descending, so any sorting of the pinned chats would show. The muted
  // chats below do come back sorted, without the repeated 5.
  set.pinned_chats = {id(9), id(3), id(7)};
  set.muted_chats = {id(5), id(2), id(5)};
  ChatState s = chat_new(user(1), set);
  EXPECT_EQ(s.prefs.audio.input_volume, 100);
  EXPECT_EQ(s.prefs.audio.output_volume, 100);
  EXPECT_EQ(s.pinned_conversations, set.pinned_chats);
  EXPECT_EQ(s.muted_chats.size(), 2u);
  settings::Settings back = settings_snapshot(s);
  EXPECT_EQ(back.muted_chats, (std::vector<Id>{id(2), id(5)}));
  EXPECT_EQ(back.pinned_chats, set.pinned_chats);
  EXPECT_EQ(back.schema, 4u);
}

TEST(ChatNew, TheEffectiveAccentFollowsAWorkingThemeOutsideHighContrast) {
  EXPECT_EQ(chat_new(user(1), with_theme_accent()).effective_accent, settings::Accent::salmao);
  auto contrast = with_theme_accent();
  contrast.high_contrast = true;
  EXPECT_EQ(chat_new(user(1), contrast).effective_accent, settings::Accent::manga);
  // The third argument equals the theme's id and marks that theme as failed: the user's own accent
  // applies and the background is switched off.
  ChatState failed = chat_new(user(1), with_theme_accent(), std::string("abc"));
  EXPECT_EQ(failed.effective_accent, settings::Accent::manga);
  EXPECT_FALSE(failed.prefs.look.theme->has_background);
}

TEST(ChatNew, StartsWithEveryLayerClosed) {
  ChatState s = chat_new(user(1), {});
  for (auto kind : layer_order) EXPECT_FALSE(layer_is_open(s, kind)) << int(kind);
  EXPECT_EQ(s.side_panel_width, 340.0f);
  EXPECT_EQ(s.connection_state, 0);
}

}  // namespace
}  // namespace tegul::chat
