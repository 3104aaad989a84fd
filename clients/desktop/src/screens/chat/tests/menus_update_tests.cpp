/*
 * Drives the chat's update function with menu, card, mute and call messages, and checks both the
 * changed state and the returned action. Local effects such as closing a menu, resizing a panel or
 * editing the draft show in the state, while copying, deleting, saving or calling come back as
 * actions. Many messages carry small numeric codes, so tables of cases pin what each code does,
 * including unknown ones. Confirmations, dialogs and open cards live in the state between calls,
 * so the order of the messages within a test matters.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/dialogs/menus_update.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// The code matters to shortcuts and the message id to ask_delete; other kinds leave both at their
// defaults.
MessageMenuMessage menu(MessageMenuMessage::Kind kind, std::uint8_t code = 0,
                        std::optional<MessageId> message = std::nullopt) {
  return {kind, code, message};
}
MessageMenuMessage shortcut(std::uint8_t code) { return menu(MessageMenuMessage::Kind::shortcut, code); }

// Calls and loaded profiles use the person, and a tab change uses the tab number. The toggles need
// neither, as they act on the open card.
UserCardMessage card(UserCardMessage::Kind kind, Id who = {}, std::uint8_t tab = 0) {
  UserCardMessage m;
  m.kind = kind;
  m.user = who;
  m.tab = tab;
  return m;
}

// Conversation 10 with user 2, holding their message 1 and the own message 2.
ChatState with_messages() {
  ChatState s = signed_in();
  s.messages[id(10)][1] = message(id(10), 1, user(2), "deles");
  s.messages[id(10)][2] = message(id(10), 2, s.own_user, "meu texto");
  return s;
}

// Message 2 is the user's own, so editing and deleting are allowed and each code reaches its full
// effect.
TEST(MessageMenu, ShortcutsActOnTheMessageWhoseMenuIsOpen) {
  struct Case {
    std::uint8_t code;
    ActionTag tag;
  };
  // Codes 0 to 4 reply, edit, copy, ask before deleting and delete at once. Reply and ask return
  // no action because they merely set state, so the checks below look at that state too. Code 9 is
  // unknown and leaves the menu open.
  for (const Case& c : {Case{0, ActionTag::nothing}, Case{1, ActionTag::focus_edit}, Case{2, ActionTag::copy_text},
                        Case{3, ActionTag::nothing}, Case{4, ActionTag::delete_message}, Case{9, ActionTag::nothing}}) {
    // Without an open menu there is no target, so the same keys must leave no trace in the state.
    ChatState closed = with_messages();
    EXPECT_TRUE(run(closed, MessageTag::message_menu, shortcut(c.code)).is_nothing()) << int(c.code);
    EXPECT_FALSE(closed.reply_to || closed.editing || closed.delete_confirm);

    ChatState s = with_messages();
    s.message_menu = 2;
    EXPECT_EQ(run(s, MessageTag::message_menu, shortcut(c.code)).tag, c.tag) << int(c.code);
    EXPECT_EQ(s.reply_to.has_value(), c.code == 0);
    EXPECT_EQ(s.delete_confirm, c.code == 3 ? std::optional<MessageId>{2} : std::nullopt);
    EXPECT_EQ(s.message_menu.has_value(), c.code > 4) << "a chosen entry closes the menu";
  }
}

TEST(MessageMenu, DeleteAsksOnlyWhenTheUserMayDeleteAndConfirmsOnce) {
  ChatState s = with_messages();
  run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::ask_delete, 0, 1));
  EXPECT_FALSE(s.delete_confirm) << "someone else's message in a direct conversation";
  // The refused request left nothing pending, so a confirm has no message to delete.
  EXPECT_TRUE(run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::confirm_delete)).is_nothing());

  run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::ask_delete, 0, 2));
  EXPECT_EQ(s.delete_confirm, 2u);
  run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::cancel_delete));
  EXPECT_FALSE(s.delete_confirm);

  run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::ask_delete, 0, 2));
  EXPECT_EQ(run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::confirm_delete)),
            (ChatAction{ActionTag::delete_message, MessageRef{id(10), 2}}));
  EXPECT_FALSE(s.delete_confirm);
  EXPECT_TRUE(run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::confirm_delete)).is_nothing())
      << "a second confirm deletes nothing";

  // The right comes from the selected server's permissions, so the same request for message 1,
  // refused above, now goes through.
  s.selected_server = id(50);
  s.server_permissions[id(50)] = records::role_permission::moderate_messages;
  run(s, MessageTag::message_menu, menu(MessageMenuMessage::Kind::ask_delete, 0, 1));
  EXPECT_EQ(s.delete_confirm, 1u) << "a moderator may delete others' messages";
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.delete_confirm) << "Escape closes the confirmation";
}

TEST(UserCardControls, CardControlsLiveAndDieWithTheCard) {
  ChatState s = signed_in(0);
  // The toggle is ignored without a card, otherwise its flag would already be set when the next
  // card opens.
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::toggle_menu));
  EXPECT_FALSE(s.user_card_menu_open) << "no card open";

  open_user_card(s, user(2));
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::tab, {}, 2));
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::toggle_menu));
  EXPECT_EQ(s.user_card_tab, 2);
  EXPECT_TRUE(s.user_card_menu_open);
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::toggle_manage));
  EXPECT_TRUE(s.user_card_role_menu);
  EXPECT_FALSE(s.user_card_menu_open) << "the management page closes the menu";
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::toggle_menu));

  // Switching between the card and the full profile starts the panel at its first tab.
  run(s, MessageTag::toggle_card_role_menu);
  // This message flips user_card_full and leaves user_card_role_menu as it was, whatever its name
  // suggests.
  EXPECT_TRUE(s.user_card_full);
  EXPECT_TRUE(s.user_card_role_menu) << "the management section is not what switches";
  EXPECT_EQ(s.user_card_tab, 0);
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::tab, {}, 1));
  run(s, MessageTag::toggle_card_role_menu);
  EXPECT_FALSE(s.user_card_full);
  EXPECT_EQ(s.user_card_tab, 0);

  // Turns the full profile on once more, with the management section still open, so the new card
  // has something to reset.
  run(s, MessageTag::toggle_card_role_menu);
  open_user_card(s, user(3));
  EXPECT_FALSE(s.user_card_menu_open || s.user_card_role_menu || s.user_card_full || s.user_card_tab != 0)
      << "a new card starts clean";
  run(s, MessageTag::user_card, card(UserCardMessage::Kind::toggle_menu));
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.user_card || s.user_card_menu_open);
}

// A call can start only in an existing conversation. For id 2 that is conversation 10, and the
// call command goes there; id 7 has none, so the action opens one instead. The card closes either
// way.
TEST(UserCardControls, CallingUsesTheDirectConversationOrOpensOne) {
  ChatState s = signed_in(1);  // conversation 10 with user 2
  open_user_card(s, user(2));
  EXPECT_EQ(run(s, MessageTag::user_card, card(UserCardMessage::Kind::call, id(2))),
            (ChatAction{ActionTag::call_command, CallCommand{0, id(10), false}}));
  EXPECT_FALSE(s.user_card);
  open_user_card(s, user(7));
  EXPECT_EQ(run(s, MessageTag::user_card, card(UserCardMessage::Kind::call, id(7))),
            (ChatAction{ActionTag::open_direct, id(7)}));
  EXPECT_FALSE(s.user_card);
}

TEST(UserCardControls, PublicProfilesAreKeptExceptForBlockedPeopleAndFailuresMayBeAskedAgain) {
  ChatState s = signed_in(0);
  // Plays the answer to a profile fetch: with a profile it succeeded, without one it carries an
  // error text. The person asked about is passed apart from the profile, so the two can disagree.
  auto loaded = [&](Id who, std::optional<records::PublicProfile> p) {
    UserCardMessage m = card(UserCardMessage::Kind::profile_loaded, who);
    m.profile = std::move(p);
    if (!m.profile) m.error = "Resposta inválida do servidor: x";
    return run(s, MessageTag::user_card, std::move(m));
  };
  records::PublicProfile ana;
  ana.user = user(2);
  ana.profile_style = "ipe";
  open_user_card(s, user(2));
  EXPECT_TRUE(loaded(id(2), ana).is_nothing());
  EXPECT_EQ(user_profile_style(s, id(2)), "ipe");

  EXPECT_EQ(open_user_card(s, user(3)).tag, ActionTag::fetch_public_profile);
  // A failure must not count as a stored or running fetch, or opening the card again would ask for
  // nothing.
  loaded(id(3), std::nullopt);
  EXPECT_EQ(open_user_card(s, user(3)).tag, ActionTag::fetch_public_profile) << "a failed fetch is tried again";
  // The answer to the request for id 3 holds the profile of id 2. Storing it would show one
  // person's profile on another's card.
  loaded(id(3), ana);
  EXPECT_FALSE(s.public_profiles.contains(id(3))) << "an answer about someone else is not stored";

  // The profile of id 2 is still stored from the first answer, so the check proves that it is
  // removed and not merely left unstored.
  s.blocked_users.push_back(user(2));
  loaded(id(2), ana);
  EXPECT_FALSE(s.public_profiles.contains(id(2))) << "a blocked person's profile is dropped";
}

TEST(ConversationMenu, MarkReadUsesTheLastMessageWithoutAReceipt) {
  ChatState s = signed_in(2);
  s.conversation_menu = id(11);
  // The unread entry survives while no last message is known, since nothing was marked. The menu
  // closes all the same.
  s.unread[id(11)].count = 3;
  EXPECT_TRUE(run(s, MessageTag::mark_conversation_read, id(11)).is_nothing()) << "no last message known";
  EXPECT_FALSE(s.conversation_menu);
  EXPECT_TRUE(s.unread.contains(id(11)));
  // Index 1 is conversation 11. With its last message known, the id 77 goes into the action and
  // the unread entry is dropped at once.
  s.conversations[1].last_message = records::LastMessage{};
  s.conversations[1].last_message->id = 77;
  EXPECT_EQ(run(s, MessageTag::mark_conversation_read, id(11)),
            (ChatAction{ActionTag::mark_read, MarkRead{id(11), 77, false}}));
  EXPECT_FALSE(s.unread.contains(id(11)));
  EXPECT_TRUE(run(s, MessageTag::mark_conversation_read, id(99)).is_nothing());
}

TEST(ConversationMute, OpensTheDialogWithTheTargetsTitle) {
  ChatState s = signed_in(1);
  Guild g;
  g.id = id(50);
  g.name = "Clube";
  s.servers.push_back(g);
  Channel text;
  text.id = id(51);
  text.guild_id = g.id;
  text.name = "geral";
  s.server_channels[g.id].push_back(text);
  struct Case {
    Id target;
    std::string title;
    records::MuteTargetType type;
  };
  // A server shows its plain name, a text channel gets a "#", and a direct conversation takes the
  // other person's name. The last two both count as channels for the mute.
  for (const Case& c : {Case{id(50), "Clube", records::MuteTargetType::guild},
                        Case{id(51), "#geral", records::MuteTargetType::channel},
                        Case{id(10), "Ana", records::MuteTargetType::channel}}) {
    // Clears the dialog of the previous case, so the checks cannot pass on an old one.
    s.mute_dialog.reset();
    EXPECT_TRUE(run(s, MessageTag::set_conversation_mute, c.target).is_nothing());
    ASSERT_TRUE(s.mute_dialog);
    EXPECT_EQ(s.mute_dialog->target_text, c.title);
    EXPECT_EQ(s.mute_dialog->target_id, c.target);
    EXPECT_EQ(s.mute_dialog->target_type, c.type);
  }
  s.mute_dialog.reset();
  run(s, MessageTag::set_conversation_mute, id(99));
  EXPECT_FALSE(s.mute_dialog) << "unknown target";
}

TEST(ConversationMute, AMutedTargetIsUnmutedAtOnceAndSaved) {
  ChatState s = signed_in(1);
  // Not muted yet, so this opens the dialog that the two updates below work on. Sent again once
  // the mute is set, the same message lifts it without a dialog.
  run(s, MessageTag::set_conversation_mute, id(10));
  mute_dialog_update(s, 1, 1);
  mute_dialog_update(s, 2, 0);  // muted for one hour, unread hidden
  ASSERT_TRUE(channel_mute_state(s, id(10)));
  ChatAction a = run(s, MessageTag::set_conversation_mute, id(10));
  ASSERT_EQ(a.tag, ActionTag::batch);
  // The request to the server comes first and the settings to save second. The save carries a copy
  // of the settings, so it has to be built after the mute is gone.
  const auto& list = a.as<ActionList>();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].as<MuteRequest>().unmute);
  EXPECT_EQ(list[0].as<MuteRequest>().target_id, id(10));
  EXPECT_TRUE(list[1].as<SettingsBox>().settings->muted_chats.empty()) << "the save is taken after the change";
  EXPECT_FALSE(s.mute_dialog);
  EXPECT_FALSE(s.hide_unread_ids.contains(id(10)) || s.mutes.contains(id(10)) || s.pending_mutes.contains(id(10)));
  // An empty snapshot arrives as if the server knew of no mutes. A leftover pending mute would add
  // a request to this list and mute the conversation again.
  EXPECT_TRUE(apply_mutes_snapshot(s, {}, json::Time{}).as<ActionList>().size() == 1u)
      << "nothing unconfirmed is pushed back after an unmute";
}

TEST(CallLayout, OperationsOfTheLayoutMenu) {
  using settings::CallLayout;
  struct Case {
    std::uint8_t op, value;
    bool sticky;
    CallLayout before, after;
    bool menu_after, saves;
  };
  // Op 1 picks a layout by number, and 4 is out of range, so it changes nothing and the menu stays
  // open. Op 2 steps on, from faces to stage and from stage back to side. Both save just when the
  // choice is sticky. Op 3 flips the stickiness and saves in both directions it matters for, while
  // the unknown 7 merely closes the menu.
  for (const Case& c : {
           Case{0, 1, true, CallLayout::side, CallLayout::side, true, false},
           Case{1, 3, true, CallLayout::side, CallLayout::stage, false, true},
           Case{1, 2, false, CallLayout::side, CallLayout::faces, false, false},
           Case{1, 4, true, CallLayout::top, CallLayout::top, true, false},
           Case{2, 0, true, CallLayout::stage, CallLayout::side, false, true},
           Case{2, 0, false, CallLayout::faces, CallLayout::stage, false, false},
           Case{3, 0, true, CallLayout::top, CallLayout::top, true, true},
           Case{7, 0, true, CallLayout::top, CallLayout::top, false, false},
       }) {
    ChatState s = signed_in(0);
    s.prefs.call_layout = c.before;
    s.prefs.call_layout_sticky = c.sticky;
    s.call_layout_menu_open = true;
    s.call_stage_preview = CallStagePreview{};
    ChatAction a = run(s, MessageTag::call_layout, TwoBytes{c.op, c.value});
    EXPECT_EQ(s.prefs.call_layout, c.after) << int(c.op);
    EXPECT_EQ(s.call_layout_menu_open, c.menu_after) << int(c.op);
    EXPECT_EQ(a.tag, c.saves ? ActionTag::save_settings : ActionTag::nothing) << int(c.op);
    if (c.saves) {
      EXPECT_EQ(a.as<SettingsBox>().settings->call_layout, c.after);
    }
    // Limits the check to operations that really set a layout. The preview belongs to the stage:
    // choosing faces drops it, and stepping from faces to stage keeps it.
    if ((c.op == 1 && c.value <= 3) || c.op == 2) {
      EXPECT_EQ(s.call_stage_preview.has_value(), c.after == CallLayout::stage) << "the stage preview leaves the stage";
    }
  }
  // A fresh state starts sticky, so one flip turns it off.
  ChatState s = signed_in(0);
  run(s, MessageTag::call_layout, TwoBytes{3, 0});
  EXPECT_FALSE(s.prefs.call_layout_sticky);
}

TEST(CallView, PanelWidthStepsWithinItsBounds) {
  ChatState s = signed_in(0);
  std::vector<float> widths;
  for (int i = 0; i < 5; ++i) {
    run(s, MessageTag::side_panel_resize, TwoBytes{2, 0});
    widths.push_back(s.side_panel_width);
  }
  for (int i = 0; i < 6; ++i) {
    run(s, MessageTag::side_panel_resize, TwoBytes{3, 0});
    widths.push_back(s.side_panel_width);
  }
  // Each step is 60 wide and is cut at the bounds: 520 + 60 gives 560 instead of 580, and 260 - 60
  // stays at 260. Steps down from the upper bound count from 560, which is why they give 500 and
  // not 520.
  EXPECT_EQ(widths, (std::vector<float>{400, 460, 520, 560, 560, 500, 440, 380, 320, 260, 260}));
}

TEST(CallView, PanelsSizeAndFullScreen) {
  ChatState s = signed_in(1);
  Channel voice;
  voice.id = id(60);
  voice.channel_type = records::ChannelType::voice;
  // The room is stored under a server so that opening id 60 below finds a voice channel and not a
  // direct conversation.
  s.server_channels[id(50)].push_back(voice);

  run(s, MessageTag::side_panel_resize, TwoBytes{1, 1});
  EXPECT_EQ(s.call_panel, 1);
  run(s, MessageTag::side_panel_resize, TwoBytes{1, 1});
  EXPECT_EQ(s.call_panel, 0) << "the shown panel again closes it";
  run(s, MessageTag::side_panel_resize, TwoBytes{1, 2});
  EXPECT_EQ(s.call_panel, 2) << "a direct conversation has its chat";
  s.open_conversation = id(60);
  run(s, MessageTag::side_panel_resize, TwoBytes{1, 2});
  EXPECT_EQ(s.call_panel, 1) << "a voice room shows its participants instead";
  // Asking for panel 2 again counts as asking for panel 1 here. That one is already shown, so the
  // press closes it.
  run(s, MessageTag::side_panel_resize, TwoBytes{1, 2});
  EXPECT_EQ(s.call_panel, 0);

  // Three flips in a row, on, off and on again, so the fit ends switched.
  run(s, MessageTag::side_panel_resize, TwoBytes{0, 0});
  run(s, MessageTag::side_panel_resize, TwoBytes{9, 0});
  run(s, MessageTag::side_panel_resize, TwoBytes{6, 0});
  EXPECT_TRUE(s.stage_actual_size) << "kinds above 5 flip the fit as 0 does";

  // Kind 4 sets full screen to its value, and an action comes back just when that changes
  // something.
  EXPECT_TRUE(run(s, MessageTag::side_panel_resize, TwoBytes{4, 0}).is_nothing()) << "already out of full screen";
  EXPECT_EQ(run(s, MessageTag::side_panel_resize, TwoBytes{4, 1}), (ChatAction{ActionTag::set_full_screen, true}));
  EXPECT_TRUE(run(s, MessageTag::side_panel_resize, TwoBytes{4, 1}).is_nothing());
  ChatAction hide{ActionTag::call_command, CallCommand{26, std::nullopt, false}};
  // Kind 5 hides the call and leaves full screen along with it, so two actions come back as a
  // batch. Once full screen is off, the second press returns the hide command alone.
  EXPECT_EQ(run(s, MessageTag::side_panel_resize, TwoBytes{5, 0}),
            (ChatAction{ActionTag::batch, ActionList{ChatAction{ActionTag::set_full_screen, false}, hide}}));
  EXPECT_FALSE(s.full_screen);
  EXPECT_EQ(run(s, MessageTag::side_panel_resize, TwoBytes{5, 0}), hide);
}

TEST(ChatUpdateInline, CallClockNoteAndAppendedText) {
  ChatState s = signed_in(1);
  Instant t = Instant{} + std::chrono::seconds(42);
  // A clock tick may arrive when no call is shown. It must pass without touching the empty call
  // state.
  run(s, MessageTag::call_clock, t);
  s.call_ui = CallUi{};
  run(s, MessageTag::call_clock, t);
  EXPECT_EQ(s.call_ui->clock, t);

  // 59 letters and two accented ones make 61 characters but 63 bytes. The cut keeps "ç", which
  // takes bytes 60 and 61, so cutting at 60 bytes would split it and leave broken UTF-8.
  run(s, MessageTag::note, std::optional<std::string>{std::string(59, 'a') + "çé"});
  EXPECT_EQ(*s.licences_filter, std::string(59, 'a') + "ç") << "cut at 60 characters, not bytes";
  run(s, MessageTag::note, std::optional<std::string>{});
  EXPECT_FALSE(s.licences_filter);

  s.call_ui.reset();
  s.draft = "olha ";
  EXPECT_EQ(run(s, MessageTag::append_to_draft, std::string("isso")).tag, ActionTag::batch);
  // The text is joined as it is, with no space added; the one in the result was already in the
  // draft.
  EXPECT_EQ(s.draft, "olha isso");

  // Nothing typed reaches the composer beneath a confirmation.
  for (auto open : std::vector<std::function<void(ChatState&)>>{
           [](ChatState& c) { c.look.reset_confirm = true; }, [](ChatState& c) { c.sign_out_confirm = true; },
           [](ChatState& c) { c.delete_confirm = 1; }, [](ChatState& c) { c.kick_confirm = id(2); }}) {
    // Each confirmation is opened alone on a fresh state, so every one of the four has to block
    // the text by itself.
    ChatState covered = signed_in(1);
    open(covered);
    EXPECT_TRUE(run(covered, MessageTag::append_to_draft, std::string("x")).is_nothing());
    EXPECT_EQ(covered.draft, "");
  }
}

}  // namespace
}  // namespace tegul::chat
