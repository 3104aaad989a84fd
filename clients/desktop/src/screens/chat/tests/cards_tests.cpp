/*
 * Checks the user card and the forward dialog by calling their functions or sending messages
 * through chat_update, then reading both the returned ChatAction and the changed ChatState.
 * Opening a card returns the profile request it needs, and the answer comes back later through
 * apply_member_profile, which has to match the card still open. The forward dialog collects
 * targets and a comment in the state until sending turns them into one request per target.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

ForwardMessage forward(ForwardMessage::Kind kind, std::optional<Id> target = std::nullopt, std::string text = {}) {
  ForwardMessage m;
  m.kind = kind;
  m.target = target;
  m.text = std::move(text);
  return m;
}

// Without a selected server, another person's card asks for the public profile; with one, it asks
// for a batch that starts with the member profile. The title field is cleared on opening, then
// filled from the answer for person 3, while the answer for person 4 is ignored because that card
// is not open.
TEST(UserCard, AsksForWhatItShowsAndForgetsTheLastCard) {
  ChatState s = signed_in(0);
  EXPECT_TRUE(open_user_card(s, s.own_user).is_nothing()) << "own card, no server";
  EXPECT_EQ(open_user_card(s, user(2)), (ChatAction{ActionTag::fetch_public_profile, id(2)}));
  s.selected_server = id(50);
  s.member_title_input = "digitado";
  ChatAction both = open_user_card(s, user(3));
  ASSERT_EQ(both.tag, ActionTag::batch);
  EXPECT_EQ(both.as<ActionList>()[0].tag, ActionTag::fetch_member_profile);
  EXPECT_TRUE(s.member_title_input.empty());
  records::MemberProfile stranger;
  stranger.user = user(4);
  apply_member_profile(s, stranger);
  EXPECT_FALSE(s.user_card_member);
  records::MemberProfile card;
  card.user = user(3);
  card.title = "Organiza";
  apply_member_profile(s, card);
  EXPECT_EQ(s.member_title_input, "Organiza");
  EXPECT_TRUE(toggle_card_member_role(s, id(90)).as<MemberRole>().add);
  EXPECT_EQ(chat_update(s, {MessageTag::escape, {}}).tag, ActionTag::nothing);
  EXPECT_FALSE(s.user_card);
}

// The card remembers what was pressed to open it while it is open; its
// closing animation keeps the place, and a card opened otherwise has none.
TEST(UserCard, TheAnchorGoesWithTheCard) {
  ChatState s = signed_in(0);
  // The closing copy read further down belongs to the closing animation, so motion is allowed
  // first.
  s.layer_animations.motion_allowed = true;
  const ScreenRect name{412, 690, 84, 18};
  chat_update(s, {MessageTag::open_user_card, ProfileAt{user(2, "Ana Souza"), name}});
  ASSERT_TRUE(s.user_card);
  EXPECT_EQ(s.user_card->id, id(2));
  EXPECT_EQ(s.user_card_anchor, name);
  chat_update(s, {MessageTag::escape, {}});
  EXPECT_FALSE(s.user_card);
  EXPECT_FALSE(s.user_card_anchor);
  const UserCardCopy* closing = closing_card(s);
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->anchor, name) << "the closing card stays where it was";

  chat_update(s, {MessageTag::open_user_card, ProfileAt{user(3), name}});
  // The card opened just before left an anchor, so this shows that a plain user payload clears it
  // rather than keeping the old place.
  chat_update(s, {MessageTag::open_user_card, user(4)});
  EXPECT_EQ(s.user_card->id, id(4));
  EXPECT_FALSE(s.user_card_anchor) << "a card opened without a press has no anchor";
  chat_update(s, {MessageTag::open_user_card, ProfileAt{user(3), name}});
  chat_update(s, {MessageTag::people_action, PeopleMessage{PeopleMessage::Kind::open_card, user(5)}});
  EXPECT_FALSE(s.user_card_anchor) << "nor one opened from a person's action";
}

TEST(Forward, FiveTargetsAtMostAndBlankCommentsAreLeftOut) {
  ChatState s = signed_in();
  // The text is only spaces, so the preview falls back to the attachment label.
  s.messages[id(10)][7] = message(id(10), 7, user(2, "Ana Souza"), "  ");
  chat_update(s, {MessageTag::forward_message, MessageId{7}});
  ASSERT_TRUE(s.forward_dialog);
  EXPECT_EQ(s.forward_dialog->author_name, "Ana Souza");
  EXPECT_EQ(s.forward_dialog->preview, "Anexo");
  // Six ids are toggled, 20 to 25, and the sixth is refused rather than pushing out the oldest: 20
  // is still there to be toggled off next, which leaves 21 to 24 and makes 21 the first request.
  for (std::uint8_t n = 20; n < 26; ++n) forward_dialog_update(s, forward(ForwardMessage::Kind::toggle_target, id(n)));
  EXPECT_EQ(s.forward_dialog->targets.size(), 5u);
  forward_dialog_update(s, forward(ForwardMessage::Kind::toggle_target, id(20)));
  EXPECT_EQ(s.forward_dialog->targets.size(), 4u);
  forward_dialog_update(s, forward(ForwardMessage::Kind::comment, std::nullopt, "   "));
  ChatAction sent = forward_dialog_update(s, forward(ForwardMessage::Kind::send));
  ASSERT_EQ(sent.as<ActionList>().size(), 4u);
  EXPECT_EQ(sent.as<ActionList>()[0].as<ForwardRequest>(), (ForwardRequest{id(10), id(21), 7, std::nullopt}));
  EXPECT_FALSE(s.forward_dialog);
}

}  // namespace
}  // namespace tegul::chat
