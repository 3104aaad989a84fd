/*
 * Covers what the user does about other people (friend requests, blocking, reports), the order in
 * which people are listed, and the keyboard shortcuts. Some tests call people_action_update or
 * shortcut_update directly, while others go through run or chat_update with a message tag and so
 * cover the dispatch as well. Results are read from the ChatState and the returned ChatAction.
 * Server answers are played by calling apply_block_event or report_sent_notice, the latter with
 * the form number of the report it answers.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/people.hpp"
#include "screens/chat/dialogs/shortcuts.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::message;
using testing::run;
using testing::signed_in;
using testing::user;
using Kind = PeopleMessage::Kind;

// Sets the kind alone; a test then fills in the profile, user, message or text that this kind
// reads.
PeopleMessage people(Kind kind) {
  PeopleMessage m;
  m.kind = kind;
  return m;
}

// The step carries a direction, 1 forwards and -1 backwards, and the index picks a place in a
// list. Each kind uses one of them, so both default to zero.
ChatShortcut shortcut(ChatShortcut::Kind kind, std::int32_t step = 0, std::uint8_t index = 0) {
  ChatShortcut s;
  s.kind = kind;
  s.step = step;
  s.index = index;
  return s;
}

TEST(People, FriendRequestsCandidatesAndBlocksFollowTheirLists) {
  ChatState s = signed_in(0);
  // A request to Bia is already on its way, so asking again gives nothing.
  s.relationships.push_back({user(2, "Bia"), records::RelationshipKind::outgoing});
  EXPECT_TRUE(request_friendship(s, user(2)).is_nothing());
  // The application sends the request by username; a profile payload would reach nobody.
  EXPECT_EQ(request_friendship(s, user(3, "carla.m")),
            (ChatAction{ActionTag::send_friend_request, std::string("carla.m")}));
  EXPECT_TRUE(request_friendship(s, s.own_user).is_nothing()) << "not to oneself";

  s.relationships.push_back({user(4, "carla"), records::RelationshipKind::friend_});
  s.conversations = {direct(10, user(4, "carla")), direct(11, user(5, "Ana")), direct(12, s.own_user)};
  // Candidates come from both friends and direct conversations. Carla is in both but counts once,
  // Ana is there through her conversation alone, while the user's own conversation and Bia's
  // unanswered request add nobody. That leaves two, with Ana first by name.
  auto candidates = group_member_candidates(s, false, {});
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].display_name, "Ana");

  // The first letter serves as the id, so the second "alfa" is the same person and must not be
  // listed twice. The list ignores case: by plain bytes "Beta" would come before "alfa".
  for (auto name : {"gama", "alfa", "Beta"}) apply_block_event(s, user(static_cast<std::uint8_t>(name[0]), name));
  apply_block_event(s, user('a', "alfa"));
  std::vector<std::string> names;
  for (const auto& u : s.blocked_users) names.push_back(u.display_name);
  EXPECT_EQ(names, (std::vector<std::string>{"alfa", "Beta", "gama"}));
  PeopleMessage card = people(Kind::open_card);
  card.profile = user('a', "alfa");
  people_action_update(s, card);
  EXPECT_FALSE(s.user_card) << "a blocked user's card does not open";
}

// Blocking someone takes what they put in the inbox with them, read or not,
// so the bell counts nothing the inbox hides; the others' entries stay.
TEST(People, BlockingSomeoneDropsTheirInboxEntries) {
  ChatState s = signed_in(0);
  const UserProfile bruno = user(2, "Bruno"), carla = user(3, "Carla");
  ActivityKind mention;
  mention.tag = ActivityKindTag::notification;
  mention.conversation = id(10);
  mention.message = 7;
  ActivityKind reaction;
  reaction.tag = ActivityKindTag::reaction;
  reaction.conversation = id(10);
  reaction.message = 8;
  // Carla's entry points to the same message as one of Bruno's, so removing by message instead of
  // by person would lose hers. Bruno's two entries differ in kind and in the last flag, and both
  // have to go.
  s.activity_entries = {ActivityEntry{bruno, mention, {}, false}, ActivityEntry{carla, mention, {}, false},
                        ActivityEntry{bruno, reaction, {}, true}};
  apply_block_event(s, bruno);
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_EQ(s.activity_entries[0].user.id, carla.id);
  ASSERT_EQ(s.blocked_users.size(), 1u);

  // Told again, the block changes nothing else but still drops what came since.
  s.activity_entries.push_back(ActivityEntry{bruno, reaction, {}, false});
  apply_block_event(s, bruno);
  ASSERT_EQ(s.activity_entries.size(), 1u);
  EXPECT_EQ(s.activity_entries[0].user.id, carla.id);
  EXPECT_EQ(s.blocked_users.size(), 1u);
}

TEST(People, TheBlockConfirmationOpensForOthersAndBlocksByItsId) {
  ChatState s = signed_in(0);
  s.blocked_users.push_back(user(3, "Caio"));
  PeopleMessage ask = people(Kind::ask_block);
  for (const UserProfile& who : {s.own_user, user(3, "Caio")}) {
    ask.profile = who;
    run(s, MessageTag::people_action, ask);
    EXPECT_FALSE(s.block_dialog) << "never for oneself or someone already blocked";
  }
  // A message menu is open beforehand, to show that opening the confirmation closes it.
  s.message_menu = 7;
  ask.profile = user(2, "Bia");
  run(s, MessageTag::people_action, ask);
  ASSERT_TRUE(s.block_dialog);
  EXPECT_EQ(s.block_dialog->id, id(2));
  EXPECT_FALSE(s.message_menu);

  PeopleMessage block = people(Kind::block);
  // The dialog is about Bia, but the id in the message is what counts. The user's own id gives no
  // action and leaves the dialog open.
  block.user = s.own_user.id;
  EXPECT_TRUE(run(s, MessageTag::people_action, block).is_nothing());
  EXPECT_TRUE(s.block_dialog) << "confirming with the own id changes nothing";
  block.user = id(2);
  // The dialog closes as soon as the action is returned, without waiting for the server's answer.
  EXPECT_EQ(run(s, MessageTag::people_action, block), (ChatAction{ActionTag::block, id(2)}));
  EXPECT_FALSE(s.block_dialog);

  run(s, MessageTag::people_action, ask);
  run(s, MessageTag::people_action, people(Kind::close_block));
  EXPECT_FALSE(s.block_dialog);
  // Unblocking has no confirmation; the action comes back straight away for the id in the message.
  PeopleMessage unblock = people(Kind::unblock);
  unblock.user = id(3);
  EXPECT_EQ(run(s, MessageTag::people_action, unblock), (ChatAction{ActionTag::unblock, id(3)}));
}

TEST(People, SortByUnicodeLowerCaseComparedByteByByte) {
  // "Élib" lower-cases to "élib", after "élia"; a prefix comes first; equal keys keep their order.
  std::vector<UserProfile> people{user(1, "Élib"), user(2, "élia"), user(3, "Zé"), user(4, "ANA"), user(5, "an"),
                                  user(6, "ana")};
  sort_people(people);
  std::vector<std::string> names;
  for (const auto& p : people) names.push_back(p.display_name);
  // In UTF-8 "é" starts with byte 0xC3, above every ASCII letter, so both names starting with it
  // follow "zé", whose first byte is 0x7A. This is plain byte order, not the order of a
  // dictionary.
  EXPECT_EQ(names, (std::vector<std::string>{"an", "ANA", "ana", "Zé", "élia", "Élib"}));
}

TEST(People, ReportsCutTheirDetailsSendOnceAndStayOpenAfterAFailure) {
  ChatState s = signed_in();
  s.messages[id(10)][5] = message(id(10), 5, user(2), "ofensa");
  PeopleMessage open = people(Kind::open_report);
  // The request gives only the person and the message number. The preview text and the
  // conversation of the reference checked below come from the state.
  open.profile = user(2);
  open.message = 5;
  people_action_update(s, open);
  ASSERT_TRUE(s.report_dialog);
  EXPECT_EQ(s.report_dialog->message_preview, "ofensa");
  PeopleMessage details = people(Kind::details);
  details.text = std::string(600, 'x');
  people_action_update(s, details);
  EXPECT_EQ(s.report_dialog->details.size(), 500u);
  // Details of blanks alone are sent as no details at all, not as an empty text.
  details.text = "   ";
  people_action_update(s, details);
  ChatAction sent = people_action_update(s, people(Kind::submit));
  EXPECT_FALSE(sent.as<ReportRequest>().details);
  EXPECT_EQ(sent.as<ReportRequest>().message, (MessageRef{id(10), 5}));
  // The first report is unanswered, so submitting again gives nothing.
  EXPECT_TRUE(people_action_update(s, people(Kind::submit)).is_nothing());
  const std::uint64_t form = sent.as<ReportRequest>().form;
  // A failure keeps the dialog and lets it be submitted again. The retry keeps its form number, as
  // the success reported below with the same number closes the dialog.
  report_sent_notice(s, std::string("Falhou."), form);
  EXPECT_EQ(people_action_update(s, people(Kind::submit)).tag, ActionTag::send_report);
  report_sent_notice(s, std::nullopt, form);
  EXPECT_FALSE(s.report_dialog);
  EXPECT_EQ(s.notice, "Denúncia enviada. Obrigado por avisar.");
}

// An answer closes, or frees for another try, only the dialog that sent it:
// a report opened meanwhile keeps what the user is writing.
TEST(People, AReportsAnswerLeavesANewerReportDialogAlone) {
  ChatState s = signed_in();
  PeopleMessage open = people(Kind::open_report);
  open.profile = user(2);
  people_action_update(s, open);
  // A report needs no details to be sent. Its number is kept because the dialog is closed before
  // the answer arrives.
  const std::uint64_t first = people_action_update(s, people(Kind::submit)).as<ReportRequest>().form;
  people_action_update(s, people(Kind::close_report));
  open.profile = user(3);
  people_action_update(s, open);
  PeopleMessage details = people(Kind::details);
  details.text = "outra coisa";
  people_action_update(s, details);
  // The newer report is submitted too, so two requests are open at once and each answer has to
  // find its own.
  const std::uint64_t second = people_action_update(s, people(Kind::submit)).as<ReportRequest>().form;
  EXPECT_NE(first, second);

  report_sent_notice(s, std::nullopt, first);
  ASSERT_TRUE(s.report_dialog) << "the newer dialog stays open";
  EXPECT_EQ(s.report_dialog->target.id, user(3).id);
  EXPECT_EQ(s.report_dialog->details, "outra coisa");
  EXPECT_TRUE(s.report_dialog->sending) << "its own request is still on its way";
  EXPECT_EQ(s.notice, "Denúncia enviada. Obrigado por avisar.") << "the first report's outcome is still told";
  // A failure of the old report must not free the newer dialog, or the same report could be sent
  // twice while its first request is still open.
  report_sent_notice(s, std::string("Falhou."), first);
  EXPECT_TRUE(s.report_dialog->sending);
  // Only the answer with the matching number ends the sending state.
  report_sent_notice(s, std::string("Falhou."), second);
  EXPECT_FALSE(s.report_dialog->sending);
}

TEST(People, EscapeClosesTheAddFriendDialogAndKeepsWhatWasTyped) {
  ChatState s = signed_in();
  // The typed name is held in the state apart from the dialog, so the dialog can go without taking
  // the text along.
  s.add_friend_dialog.emplace(user(5));
  s.add_friend_input = "carla";
  chat_update(s, {MessageTag::escape, {}});
  EXPECT_FALSE(s.add_friend_dialog);
  EXPECT_EQ(s.add_friend_input, "carla");
}

TEST(People, TurningReadReceiptsOffForgetsTheReadPositions) {
  ChatState s = signed_in();
  s.own_profile = records::SelfProfile{};
  s.own_read_positions[id(10)] = 4;
  // The switch in the message is left at its default, which means off, as the action's false
  // shows. The profile and the read positions change right away, before the server has answered.
  PeopleMessage off = people(Kind::read_receipts);
  EXPECT_EQ(people_action_update(s, off), (ChatAction{ActionTag::set_read_receipts, false}));
  EXPECT_TRUE(s.own_read_positions.empty());
  EXPECT_FALSE(s.own_profile->read_receipts);
}

TEST(Shortcuts, StepThroughConversationsWithWrapAndUnreadOnly) {
  ChatState s = signed_in(3);
  s.home_selected = true;
  // Conversation 12 is the last of 10, 11 and 12, so a step forward wraps round to 10.
  s.open_conversation = id(12);
  EXPECT_EQ(shortcut_update(s, shortcut(ChatShortcut::Kind::step_conversation, 1), {}).as<Id>(), id(10));
  // With none open, a step back starts from the end of the list and gives 12.
  s.open_conversation.reset();
  EXPECT_EQ(shortcut_update(s, shortcut(ChatShortcut::Kind::step_conversation, -1), {}).as<Id>(), id(12));
  EXPECT_TRUE(shortcut_update(s, shortcut(ChatShortcut::Kind::step_unread, 1), {}).is_nothing())
      << "the open conversation is the only candidate";
  // A pinned conversation moves to the front and the others keep their order.
  s.pinned_conversations = {id(11)};
  EXPECT_EQ(conversation_order(s), (std::vector<Id>{id(11), id(10), id(12)}));
  // This filter leaves only conversations with something unread, here just the pinned one.
  s.home_filter = 1;
  s.unread[id(11)].count = 1;
  EXPECT_EQ(conversation_order(s), std::vector<Id>{id(11)});
  EXPECT_TRUE(shortcut_update(s, shortcut(ChatShortcut::Kind::server_at, 0, 4), {}).is_nothing());
}

TEST(Shortcuts, UpEditsTheNewestOwnOrdinaryMessageWithText) {
  ChatState s = signed_in();
  // Going back from the newest, message 3 is not an ordinary one and message 2 has no text, so the
  // edit lands on message 1.
  s.messages[id(10)][1] = message(id(10), 1, s.own_user, "editável");
  s.messages[id(10)][2] = message(id(10), 2, s.own_user, "");
  Message notice = message(id(10), 3, s.own_user, "evento");
  notice.message_type = records::MessageType::notice_2;
  s.messages[id(10)][3] = notice;
  // With text in the draft the up key starts no edit; clearing it below lets the same key work.
  s.draft = "texto";
  EXPECT_TRUE(chat_update(s, {MessageTag::step, std::int64_t{-1}}).is_nothing());
  s.draft.clear();
  EXPECT_EQ(chat_update(s, {MessageTag::step, std::int64_t{-1}}).tag, ActionTag::focus_edit);
  EXPECT_EQ(s.editing->message, 1u);
}

TEST(Shortcuts, PushToTalkMatchesItsKeyDuringACall) {
  using K = settings::PushToTalkKey;
  // One setting accepts two characters: backquote matches both the grave accent and the
  // apostrophe, but not the acute accent. Keys that type a character are told apart by their text,
  // while f8 is a named key with no text.
  KeyPress grave{KeyPress::Named::none, "`"};
  KeyPress apostrophe{KeyPress::Named::none, "'"};
  KeyPress acute{KeyPress::Named::none, "´"};
  KeyPress f8{KeyPress::Named::f8, {}};
  EXPECT_TRUE(push_to_talk_key_matches(K::backquote, grave));
  EXPECT_TRUE(push_to_talk_key_matches(K::backquote, apostrophe));
  EXPECT_FALSE(push_to_talk_key_matches(K::backquote, acute));
  EXPECT_FALSE(push_to_talk_key_matches(K::f9, f8));
  ChatState s = signed_in();
  s.prefs.audio.push_to_talk = K::f8;
  f8.pressed = true;
  EXPECT_TRUE(chat_update(s, {MessageTag::push_to_talk, f8}).is_nothing()) << "no call";
  // The same key press gave nothing a moment ago. The presence of a call is the only thing that
  // changed, and it turns the press into a call command.
  s.call_ui = CallUi{};
  EXPECT_EQ(chat_update(s, {MessageTag::push_to_talk, f8}).as<CallCommand>(), (CallCommand{3, std::nullopt, true}));
}

}  // namespace
}  // namespace tegul::chat
