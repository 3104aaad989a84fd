/*
 * Checks the made-up community that a theme is previewed on: its people, servers and
 * conversations, the absence of any look of its own, and that its messages follow the interface
 * language current when the state is built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/language.hpp"
#include "screens/chat/looks/theme_demo.hpp"

namespace tegul::chat {
namespace {

// Needs an open conversation that has an entry in messages: the optional is dereferenced
// unchecked, and at() throws for a missing key.
std::vector<std::string> contents(const ChatState& s) {
  std::vector<std::string> out;
  for (const auto& [id, m] : s.messages.at(*s.open_conversation)) out.push_back(m.content);
  return out;
}

TEST(ThemeDemo, ASampleCommunityWithNothingOfTheUsersOwn) {
  const ChatState s = theme_demo_state();
  EXPECT_EQ(s.own_user.display_name, "Lia Martins");
  ASSERT_EQ(s.servers.size(), 3u);
  EXPECT_EQ(s.servers[0].name, "Clube do Livro");
  EXPECT_EQ(s.servers[0].owner_id, s.own_user.id);
  EXPECT_EQ(s.relationships.size(), 3u);
  EXPECT_EQ(s.user_statuses.at(s.relationships[2].user.id), UserStatus::do_not_disturb);
  ASSERT_EQ(s.conversations.size(), 2u);
  ASSERT_EQ(s.open_conversation, s.conversations[0].id);
  EXPECT_EQ(contents(s),
            (std::vector<std::string>{"Bom dia! Vamos ao café às 9h ou 10h?", "Às 9h. Levo o bolo de milho."}));
  EXPECT_EQ(s.conversations[0].last_message->content, "Às 9h. Levo o bolo de milho.");
  // No theme, no background: the preview shows only the theme it is given.
  EXPECT_FALSE(s.prefs.look.theme);
  EXPECT_FALSE(s.prefs.look.background);
  EXPECT_EQ(s.look.own_image.kind, BackgroundSlot::Kind::none);
  EXPECT_EQ(s.look.theme_image.kind, BackgroundSlot::Kind::none);
}

TEST(ThemeDemo, ItsMessagesSpeakTheInterfaceLanguage) {
  const auto before = i18n::current_language();
  i18n::set_current_language(i18n::Language::en);
  const ChatState s = theme_demo_state();
  // The language is shared by the whole process, so it is put back before the checks; s already
  // holds its English texts and keeps them.
  i18n::set_current_language(static_cast<i18n::Language>(before));
  EXPECT_EQ(contents(s), (std::vector<std::string>{"Good morning! Coffee at 9 or 10?", "At 9. I'll bring the corn cake."}));
}

}  // namespace
}  // namespace tegul::chat
