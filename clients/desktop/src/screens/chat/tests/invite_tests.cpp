/*
 * Exercises the invite dialog, from the server menu entry that opens it to the code that is copied
 * or sent to friends. Opening it and changing a choice return a numbered create_invite action, and
 * the dialog remembers the awaited number. An answer is accepted only if both server and number
 * match, which keeps late answers from filling the dialog with a code for choices no longer
 * selected.
 */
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

// The dialog's messages share the copy_invite_link tag and differ by kind. Mind that the
// parameters are ordered for short calls while the payload puts text and id before the choice.
ChatAction invite(ChatState& s, Kind kind, std::uint8_t choice = 0, std::string text = {}, Id who = {},
                  std::uint64_t request = 0) {
  auto m = std::make_shared<InviteMessage>(InviteMessage{kind, std::move(text), who, choice, request});
  return chat_update(s, ChatMessage{MessageTag::copy_invite_link, std::move(m)});
}

// The service's answer to the request the open dialog waits for.
ChatAction answer(ChatState& s, Kind kind, std::string text) {
  // Reads server and number from the open dialog, so it must not be called once the dialog is
  // closed.
  return invite(s, kind, 0, std::move(text), s.invite_dialog->server, s.invite_dialog->awaited);
}

// The code request numbered `request` (the dialog's count of requests so far).
ChatAction create(const Id& server, std::uint32_t seconds, std::optional<std::uint32_t> uses, std::uint64_t request) {
  return {ActionTag::create_invite, InviteCreate{server, seconds, uses, request}};
}

ChatAction revoke(const Id& server, std::string code) {
  return {ActionTag::revoke_invite, ServerItem{server, {}, std::move(code)}};
}

// A state with server 50 ("Roda") selected and its invite dialog open.
ChatState opened() {
  // Opening already sends request 1, so the first request a test makes afterwards has number 2.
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
  // The menu closes even though no dialog could be opened.
  EXPECT_FALSE(s.server_menu);

  s.selected_server = id(50);
  s.server_menu = id(50);
  // Seven days of 86,400 seconds make 604,800, and the missing count means no number of uses is
  // given.
  EXPECT_EQ(chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}}), create(id(50), 604'800, std::nullopt, 1));
  EXPECT_FALSE(s.server_menu);
  ASSERT_TRUE(s.invite_dialog);
  // Expiry choices 0, 1 and 2 stand for 86,400, 604,800 and 0 seconds; uses choices 0, 1 and 2 for
  // 1, 10 and no number.
  EXPECT_EQ(s.invite_dialog->expiry_choice, 1);
  EXPECT_EQ(s.invite_dialog->uses_choice, 2);
}

TEST(InviteDialog, EachNewChoiceAsksForANewCodeAndRevokesTheOneShown) {
  ChatState s = opened();
  answer(s, Kind::code_created, "ABCD2345");
  EXPECT_TRUE(invite(s, Kind::expiry, 1).is_nothing());  // already chosen
  EXPECT_EQ(s.invite_dialog->code, "ABCD2345");
  // Both actions go out together, with the new code requested first. The replaced code would
  // otherwise stay valid although the dialog no longer shows it.
  EXPECT_EQ(invite(s, Kind::expiry, 0), batch_of({create(id(50), 86'400, std::nullopt, 2), revoke(id(50), "ABCD2345")}));
  EXPECT_FALSE(s.invite_dialog->code);
  EXPECT_EQ(invite(s, Kind::uses, 1), create(id(50), 86'400, 10u, 3)) << "no code was shown: nothing to revoke";
  EXPECT_EQ(invite(s, Kind::uses, 0), create(id(50), 86'400, 1u, 4));
  EXPECT_EQ(invite(s, Kind::expiry, 2), create(id(50), 0, 1u, 5));
  answer(s, Kind::failed, "falhou");
  // Regenerating repeats the current choices under a new number and clears the error. The choice
  // that was already selected took no number, so this is request 6.
  EXPECT_EQ(invite(s, Kind::regenerate), create(id(50), 0, 1u, 6));
  EXPECT_FALSE(s.invite_dialog->error);
  // Choices beyond the tables are refused rather than read past them.
  EXPECT_TRUE(invite(s, Kind::expiry, 3).is_nothing());
  EXPECT_TRUE(invite(s, Kind::uses, 200).is_nothing());
  // A refused choice must also leave the selection untouched, as later requests are built from it.
  EXPECT_EQ(s.invite_dialog->expiry_choice, 2);
  EXPECT_EQ(s.invite_dialog->uses_choice, 0);
}

TEST(InviteDialog, OnlyTheAnswerToTheLatestRequestOfThisServerFillsTheDialog) {
  ChatState s = opened();
  invite(s, Kind::expiry, 0);  // request 2 replaces request 1
  ASSERT_EQ(s.invite_dialog->awaited, 2u);
  struct Case {
    const char* name;
    Kind kind;
    Id server;
    std::uint64_t request;
  };
  for (const Case& c : std::vector<Case>{{"the first request's code, late", Kind::code_created, id(50), 1},
                                         {"the first request's failure, late", Kind::failed, id(50), 1},
                                         {"a code of another server", Kind::code_created, id(51), 2},
                                         {"an unnumbered code", Kind::code_created, id(50), 0}}) {
    // Each of these must leave the awaited number alone too, or the genuine answer after the loop
    // would no longer match.
    invite(s, c.kind, 0, "ZZZZ9999", c.server, c.request);
    EXPECT_FALSE(s.invite_dialog->code) << c.name;
    EXPECT_FALSE(s.invite_dialog->error) << c.name;
  }
  invite(s, Kind::code_created, 0, "ABCD2345", id(50), 2);
  EXPECT_EQ(s.invite_dialog->code, "ABCD2345");

  // A dialog opened again numbers its requests on from the last one.
  invite(s, Kind::close);
  s.server_menu = id(50);
  chat_update(s, ChatMessage{MessageTag::copy_server_invite, {}});
  // The reopened dialog awaits request 3. Had the count started over, a later choice could reach 2
  // again and accept this old code.
  invite(s, Kind::code_created, 0, "OLD00000", id(50), 2);
  EXPECT_FALSE(s.invite_dialog->code) << "the closed dialog's answer";
}

TEST(InviteDialog, CopyNeedsACodeAndCopiesTheLink) {
  ChatState s = opened();
  EXPECT_TRUE(invite(s, Kind::copy).is_nothing());
  EXPECT_FALSE(s.notice);
  answer(s, Kind::code_created, "ABCD2345");
  // The host comes from the build settings, so the test holds whichever site the build is
  // configured for.
  const std::string link = "https://" + std::string(config::web_site_host()) + "/convite/ABCD2345";
  EXPECT_EQ(invite(s, Kind::copy), (ChatAction{ActionTag::copy_text, link}));
  EXPECT_EQ(s.notice, "Link de convite copiado.");
}

TEST(InviteDialog, EachFriendIsInvitedOncePerOpening) {
  ChatState s = opened();
  // The message to a friend contains the code, so nothing can be sent until one has arrived.
  EXPECT_TRUE(invite(s, Kind::invite_friend, 0, {}, id(2)).is_nothing());  // no code yet
  answer(s, Kind::code_created, "ABCD2345");
  ChatAction sent = invite(s, Kind::invite_friend, 0, {}, id(2));
  EXPECT_EQ(sent, (ChatAction{ActionTag::send_direct_text,
                              DirectText{id(2), "Vem para o Roda no Tegul! Código do convite: ABCD2345"}}));
  // The friend is remembered in sent_to, which makes a second press harmless.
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
  // Server and number are those of the request made on opening, so the closed dialog is the sole
  // reason to ignore the answer. It must not bring the dialog back.
  invite(s, Kind::code_created, 0, "ABCD2345", id(50), 1);
  EXPECT_TRUE(invite(s, Kind::copy).is_nothing());
  EXPECT_TRUE(invite(s, Kind::expiry, 0).is_nothing());
  EXPECT_FALSE(s.invite_dialog);
}

}  // namespace
}  // namespace tegul::chat
