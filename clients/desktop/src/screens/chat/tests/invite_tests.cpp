#include <gtest/gtest.h>

#include "fixture.hpp"
#include "config/build_settings.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Kind = InviteMessage::Kind;

ChatAction invite(ChatState& s, Kind kind, std::uint8_t choice = 0, std::string text = {}, Id who = {}) {
  auto m = std::make_shared<InviteMessage>(InviteMessage{kind, std::move(text), who, choice});
  return chat_update(s, ChatMessage{MessageTag::copy_invite_link, std::move(m)});
}

ChatAction create(const Id& server, std::uint32_t seconds, std::optional<std::uint32_t> uses) {
  return {ActionTag::create_invite, InviteCreate{server, seconds, uses}};
}

// A state with server 50 ("Roda") selected and its invite dialog open.
ChatState opened() {
  ChatState s = signed_in();
  Guild g;
  g.id = id(50);
  g.name = "Roda";
  s.servers.push_back(g);
  s.selected_server = id(50);
  s.server_menu = id(50);
  chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}});
  return s;
}

TEST(InviteDialog, TheServerMenuEntryOpensTheDialogAndAsksForASevenDayCode) {
  ChatState s = signed_in();
  s.server_menu = id(50);
  EXPECT_TRUE(chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}}).is_nothing());
  EXPECT_FALSE(s.invite_dialog);  // no server selected
  EXPECT_FALSE(s.server_menu);

  s.selected_server = id(50);
  s.server_menu = id(50);
  EXPECT_EQ(chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}}), create(id(50), 604'800, std::nullopt));
  EXPECT_FALSE(s.server_menu);
  ASSERT_TRUE(s.invite_dialog);
  EXPECT_EQ(s.invite_dialog->expiry_choice, 1);
  EXPECT_EQ(s.invite_dialog->uses_choice, 2);
}

TEST(InviteDialog, EachNewChoiceAsksForANewCode) {
  ChatState s = opened();
  invite(s, Kind::code_created, 0, "ABCD2345");
  EXPECT_TRUE(invite(s, Kind::expiry, 1).is_nothing());  // already chosen
  EXPECT_EQ(s.invite_dialog->code, "ABCD2345");
  EXPECT_EQ(invite(s, Kind::expiry, 0), create(id(50), 86'400, std::nullopt));
  EXPECT_FALSE(s.invite_dialog->code);
  EXPECT_EQ(invite(s, Kind::uses, 1), create(id(50), 86'400, 10u));
  EXPECT_EQ(invite(s, Kind::uses, 0), create(id(50), 86'400, 1u));
  EXPECT_EQ(invite(s, Kind::expiry, 2), create(id(50), 0, 1u));
  invite(s, Kind::failed, 0, "falhou");
  EXPECT_EQ(invite(s, Kind::regenerate), create(id(50), 0, 1u));
  EXPECT_FALSE(s.invite_dialog->error);
  // Choices beyond the tables are refused rather than read past them.
  EXPECT_TRUE(invite(s, Kind::expiry, 3).is_nothing());
  EXPECT_TRUE(invite(s, Kind::uses, 200).is_nothing());
  EXPECT_EQ(s.invite_dialog->expiry_choice, 2);
  EXPECT_EQ(s.invite_dialog->uses_choice, 0);
}

TEST(InviteDialog, CopyNeedsACodeAndCopiesTheLink) {
  ChatState s = opened();
  EXPECT_TRUE(invite(s, Kind::copy).is_nothing());
  EXPECT_FALSE(s.notice);
  invite(s, Kind::code_created, 0, "ABCD2345");
  const std::string link = "https://" + std::string(config::web_site_host()) + "/convite/ABCD2345";
  EXPECT_EQ(invite(s, Kind::copy), (ChatAction{ActionTag::copy_text, link}));
  EXPECT_EQ(s.notice, "Link de convite copiado.");
}

TEST(InviteDialog, EachFriendIsInvitedOncePerOpening) {
  ChatState s = opened();
  EXPECT_TRUE(invite(s, Kind::invite_friend, 0, {}, id(2)).is_nothing());  // no code yet
  invite(s, Kind::code_created, 0, "ABCD2345");
  ChatAction sent = invite(s, Kind::invite_friend, 0, {}, id(2));
  EXPECT_EQ(sent, (ChatAction{ActionTag::send_direct_text,
                              DirectText{id(2), "Vem para o Roda no Tegul! Código do convite: ABCD2345"}}));
  EXPECT_TRUE(invite(s, Kind::invite_friend, 0, {}, id(2)).is_nothing());
  EXPECT_EQ(s.invite_dialog->sent_to, std::vector<Id>{id(2)});

  // Reopening starts afresh.
  s.server_menu = id(50);
  chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}});
  EXPECT_TRUE(s.invite_dialog->sent_to.empty());
  EXPECT_FALSE(s.invite_dialog->code);
}

TEST(InviteDialog, ACodeArrivingAfterCloseIsIgnored) {
  ChatState s = opened();
  EXPECT_TRUE(invite(s, Kind::close).is_nothing());
  EXPECT_FALSE(s.invite_dialog);
  invite(s, Kind::code_created, 0, "ABCD2345");
  EXPECT_TRUE(invite(s, Kind::copy).is_nothing());
  EXPECT_TRUE(invite(s, Kind::expiry, 0).is_nothing());
  EXPECT_FALSE(s.invite_dialog);
}

}  // namespace
}  // namespace tegul::chat
