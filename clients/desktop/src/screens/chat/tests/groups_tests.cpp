/*
 * Drives the group dialogs through run, which hands one tagged message to a ChatState and returns
 * the resulting ChatAction. Two dialogs share the same pick, name and submit messages: new_group,
 * for creating a group, and group_dialog, for adding people to a listed one. Submitting only
 * produces a request; for a new group the outcome comes back through group_create_failed or
 * apply_group_created, so the dialog has to stay open until then. Leaving, removing and renaming
 * are checked against the same kind of state.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/groups.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::signed_in;
using testing::user;

// The members get the ids 100, 101 and so on, clear of the low ids the tests pick, so a pick is
// not mistaken for somebody already in the group. The number is cast to one byte, so ids would
// wrap and repeat beyond 156 members.
Channel group(std::uint8_t n, std::size_t members, std::string name = "Turma") {
  Channel c;
  c.id = id(n);
  c.name = std::move(name);
  c.channel_type = records::ChannelType::group;
  for (std::size_t i = 0; i < members; ++i) c.recipients.push_back(user(static_cast<std::uint8_t>(100 + i)));
  return c;
}

TEST(GroupDialog, NewGroupNeedsTwoPeopleAndSendsTheTrimmedName) {
  ChatState s = signed_in(0);
  // A bare byte 0 opens the dialog for a new group; a ByteId holding 1 and a group's id opens the
  // one for adding to that group.
  EXPECT_EQ(run(s, MessageTag::group_dialog_first, std::uint8_t{0}).tag, ActionTag::focus_group_name);
  ASSERT_TRUE(s.new_group);
  // Ten characters plus 120 make 130, so the stored name is cut to 100. The outer spaces of the
  // next name are gone from the request that is sent.
  run(s, MessageTag::group_dialog_name, std::string("  Amigos  ") + std::string(120, 'x'));
  EXPECT_EQ(s.new_group->name.size(), 100u);
  run(s, MessageTag::group_dialog_name, std::string("  Amigos  "));
  run(s, MessageTag::group_pick_person, id(2));
  // Picking oneself is not counted: the submit below still sees a single person, and the final
  // request lists just 2 and 3.
  run(s, MessageTag::group_pick_person, s.own_user.id);
  EXPECT_TRUE(run(s, MessageTag::group_dialog_submit).is_nothing()) << "one person is no group";
  run(s, MessageTag::group_pick_person, id(3));
  ChatAction a = run(s, MessageTag::group_dialog_submit);
  EXPECT_EQ(a.tag, ActionTag::create_group);
  // The empty group id marks a request for a new group; adding to an existing group fills it in.
  EXPECT_EQ(a.as<GroupRequest>(), (GroupRequest{std::nullopt, "Amigos", {id(2), id(3)}, false}));
  ASSERT_TRUE(s.new_group) << "the dialog waits for the answer";
  EXPECT_TRUE(run(s, MessageTag::group_dialog_submit).is_nothing()) << "one request at a time";
}

TEST(GroupDialog, ARefusedGroupKeepsTheDialogWithItsErrorAndTheCreatedOneOpens) {
  ChatState s = signed_in(0);
  // The result tells the caller whether the dialog took the error. It is true just while a
  // submitted request is waiting, so with no dialog, or one not yet sent, the caller has to show
  // the text itself.
  EXPECT_FALSE(group_create_failed(s, "Falhou.")) << "no dialog waits: the caller shows the error";
  run(s, MessageTag::group_dialog_first, std::uint8_t{0});
  run(s, MessageTag::group_dialog_name, std::string("Trilha"));
  run(s, MessageTag::group_pick_person, id(2));
  run(s, MessageTag::group_pick_person, id(3));
  EXPECT_FALSE(group_create_failed(s, "Falhou.")) << "nothing was sent yet";
  run(s, MessageTag::group_dialog_submit);

  EXPECT_TRUE(group_create_failed(s, "Só amigos podem entrar."));
  ASSERT_TRUE(s.new_group);
  EXPECT_EQ(s.new_group->error, "Só amigos podem entrar.");
  EXPECT_EQ(s.new_group->name, "Trilha");
  EXPECT_EQ(s.new_group->picked, (std::vector<Id>{id(2), id(3)}));
  EXPECT_FALSE(s.new_group->creating);
  // Person 3 is already picked, so this press takes them out. The press after it puts them back,
  // since the resubmission needs two people again.
  run(s, MessageTag::group_pick_person, id(3));
  EXPECT_FALSE(s.new_group->error) << "a change clears it";

  run(s, MessageTag::group_pick_person, id(3));
  EXPECT_EQ(run(s, MessageTag::group_dialog_submit).tag, ActionTag::create_group) << "sent again";
  // The answer closes the dialog and opens the new conversation, which has no loaded messages yet;
  // hence the returned action that fetches the newest ones.
  const ChatAction opened = apply_group_created(s, group(30, 3, "Trilha"));
  EXPECT_FALSE(s.new_group);
  EXPECT_EQ(s.open_conversation, id(30));
  EXPECT_EQ(opened.tag, ActionTag::fetch_newest);
}

TEST(GroupDialog, TheSearchKeepsFortyCharactersOfTheOpenDialog) {
  ChatState s = signed_in(0);
  // The search text travels under the header menu's tag, told apart by its kind, and not under the
  // dialog messages' own tags.
  GroupMenuMessage search;
  search.kind = GroupMenuMessage::Kind::dialog_search;
  search.text = std::string(45, 'a');
  run(s, MessageTag::group_header_menu, search);  // no dialog open: nothing to keep it
  run(s, MessageTag::group_dialog_first, std::uint8_t{0});
  EXPECT_TRUE(s.new_group->search.empty());
  run(s, MessageTag::group_header_menu, search);
  EXPECT_EQ(s.new_group->search, std::string(40, 'a'));
  EXPECT_TRUE(s.new_group->name.empty()) << "the name is a field of its own";

  s.conversations.push_back(group(20, 3));
  run(s, MessageTag::group_dialog_first, ByteId{1, id(20)});
  ASSERT_TRUE(s.group_dialog);
  EXPECT_TRUE(s.group_dialog->search.empty()) << "a fresh dialog starts without a search";
  search.text = "@bia";
  // With a dialog open for group 20, the same message now writes to group_dialog.
  run(s, MessageTag::group_header_menu, search);
  EXPECT_EQ(s.group_dialog->search, "@bia");
}

// The limit is 20 places. A new group keeps one for its creator and offers 19, while an existing
// group offers 20 less its listed recipients: 17 leave 3. A group already past the limit, with 25,
// must give 0 rather than a wrapped-around huge number.
TEST(GroupDialog, PickingTogglesAndStopsAtTheFreePlaces) {
  struct Case {
    std::size_t members;  // of the target group; 0: a new group
    std::size_t places;
  };
  for (const Case& c : {Case{0, 19}, Case{17, 3}, Case{20, 0}, Case{25, 0}}) {
    ChatState s = signed_in(0);
    if (c.members == 0) {
      run(s, MessageTag::group_dialog_first, std::uint8_t{0});
    } else {
      s.conversations.push_back(group(40, c.members));
      run(s, MessageTag::group_dialog_first, ByteId{1, id(40)});
      ASSERT_TRUE(s.group_dialog);
    }
    // The 28 people offered, ids 2 to 29, exceed the free places of every case, so the limit is
    // what stops the picking.
    for (std::uint8_t n = 2; n < 30; ++n) run(s, MessageTag::group_pick_person, id(n));
    // Taken by reference so that the size read after the second press is the dialog's current one,
    // not that of an earlier copy.
    auto& picked = c.members == 0 ? s.new_group->picked : s.group_dialog->picked;
    EXPECT_EQ(picked.size(), c.places) << c.members;
    if (c.places > 0) {
      // Person 2 was offered first and so is in the list whenever there is a place at all.
      // Removing has to work even when the list is full.
      run(s, MessageTag::group_pick_person, id(2));
      EXPECT_EQ(picked.size(), c.places - 1) << "a second press takes the person out";
    }
  }
}

TEST(GroupDialog, AddingToAGroupNeedsAListedGroupAndOnePerson) {
  ChatState s = signed_in(1);
  // Conversation 10 is the direct one that signed_in(1) provides.
  EXPECT_TRUE(run(s, MessageTag::group_dialog_first, ByteId{1, id(10)}).is_nothing());
  EXPECT_FALSE(s.group_dialog) << "a direct conversation is no group";
  s.conversations.push_back(group(40, 3));
  run(s, MessageTag::group_dialog_first, ByteId{1, id(40)});
  EXPECT_TRUE(run(s, MessageTag::group_dialog_submit).is_nothing());
  run(s, MessageTag::group_pick_person, id(7));
  EXPECT_EQ(run(s, MessageTag::group_dialog_submit),
            (ChatAction{ActionTag::add_to_group, GroupRequest{id(40), {}, {id(7)}, false}}));
  // Unlike the dialog for a new group, this one closes as soon as its request is sent.
  EXPECT_FALSE(s.group_dialog);
  run(s, MessageTag::group_dialog_first, ByteId{1, id(40)});
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.group_dialog);
}

TEST(GroupDialog, LeavingAsksFirstAndCarriesTheSilentChoice) {
  ChatState s = signed_in(1);
  s.conversations.push_back(group(40, 3, "Turma"));
  run(s, MessageTag::leave_group, id(40));
  ASSERT_TRUE(s.leave_group_confirm);
  EXPECT_EQ(s.leave_group_confirm->title, "Turma");
  run(s, MessageTag::leave_group_silently, true);
  // Leaving is expressed as removing one's own id from the group, with the last field carrying the
  // silent choice.
  EXPECT_EQ(run(s, MessageTag::confirm_leave_group),
            (ChatAction{ActionTag::remove_from_group, GroupRequest{id(40), {}, {s.own_user.id}, true}}));
  EXPECT_FALSE(s.leave_group_confirm);
  // The confirmation was used up by the first press, so a second one cannot send the request
  // again.
  EXPECT_TRUE(run(s, MessageTag::confirm_leave_group).is_nothing());

  run(s, MessageTag::leave_group, id(40));
  EXPECT_FALSE(s.leave_group_confirm->silent) << "reopening starts unticked";
  run(s, MessageTag::leave_group, id(10));
  EXPECT_FALSE(s.leave_group_confirm) << "not a group: the confirmation closes";
  run(s, MessageTag::leave_group, id(40));
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.leave_group_confirm);
}

TEST(GroupDialog, RemovingAMemberAndRenamingActOnTheOpenGroup) {
  ChatState s = signed_in(1);
  EXPECT_TRUE(run(s, MessageTag::rename_group).is_nothing()) << "a direct conversation is open";
  s.conversations.push_back(group(40, 2, "Turma"));
  s.open_conversation = id(40);
  // The edit field keeps the spaces as typed and is cut at 100 of these 133 characters; trimming
  // happens when the rename is sent.
  run(s, MessageTag::group_rename_input, std::string("  Nova turma ") + std::string(120, 'x'));
  EXPECT_EQ(s.group_name_edit.size(), 100u) << "the typed name is kept, cut to 100 characters";
  run(s, MessageTag::group_rename_input, std::string("  Nova turma "));
  EXPECT_EQ(run(s, MessageTag::rename_group),
            (ChatAction{ActionTag::rename_group, ServerItem{id(40), {}, "Nova turma"}}));
  // The two members have ids 100 and 101, so 101 can be removed and 9, below, cannot.
  EXPECT_EQ(run(s, MessageTag::remove_group_member, id(101)),
            (ChatAction{ActionTag::remove_from_group, GroupRequest{id(40), {}, {id(101)}, false}}));
  EXPECT_TRUE(run(s, MessageTag::remove_group_member, id(9)).is_nothing()) << "not a member";
  // One's own id is refused here; leaving goes through its confirmation instead.
  EXPECT_TRUE(run(s, MessageTag::remove_group_member, s.own_user.id).is_nothing());
}

}  // namespace
}  // namespace tegul::chat
