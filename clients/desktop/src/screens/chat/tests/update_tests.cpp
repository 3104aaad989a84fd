#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/outbox.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/update.hpp"
#include "settings/settings.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

ChatState with_messages() {
  ChatState s = signed_in();
  Id c = id(10);
  s.messages[c][1] = message(c, 1, user(2), "deles");
  s.messages[c][2] = message(c, 2, s.own_user, "meu texto");
  return s;
}

// The state with server 50 owned by the user and selected.
ChatState with_owned_server() {
  ChatState s = with_messages();
  Guild g;
  g.id = id(50);
  g.owner_id = s.own_user.id;
  s.servers.push_back(g);
  s.selected_server = g.id;
  return s;
}

TEST(ChatUpdate, FeedScrollAsksForReadAndOlderHistoryAtTheEdges) {
  struct Case {
    float bottom, top;
    std::uint32_t below_after;
    std::vector<ActionTag> tags;
  };
  for (const Case& c : {Case{240, 600, 0, {ActionTag::mark_read, ActionTag::load_older}},
                        Case{241, 600.5f, 7, {ActionTag::mark_read}}}) {
    ChatState s = with_messages();
    s.new_below_count = 7;
    ChatAction a = run(s, MessageTag::feed_scrolled, TwoFloats{c.bottom, c.top});
    EXPECT_EQ(s.new_below_count, c.below_after);
    std::vector<ActionTag> got;
    if (a.tag == ActionTag::batch) {
      for (const auto& inner : a.as<ActionList>()) got.push_back(inner.tag);
    } else {
      got.push_back(a.tag);
    }
    EXPECT_EQ(got, c.tags);
  }
}

TEST(ChatUpdate, OlderHistoryIsAskedOnceUntilThePageArrives) {
  ChatState s = with_messages();
  ChatAction first = run(s, MessageTag::feed_scrolled, TwoFloats{0, 0});
  ASSERT_EQ(first.tag, ActionTag::batch);
  EXPECT_EQ(first.as<ActionList>()[1].as<MessageRef>(), (MessageRef{id(10), 1}));
  EXPECT_TRUE(run(s, MessageTag::feed_scrolled, TwoFloats{0, 0}).is_nothing());
}

// A wheel notch scrolls in several steps, and focus comes and goes: the
// read mark goes out once per newest message (and receipt choice).
TEST(ChatUpdate, TheReadMarkIsSentOnlyWhenItChanges) {
  ChatState s = with_messages();
  const auto scroll = [&] { return run(s, MessageTag::feed_scrolled, TwoFloats{0, 900}); };
  EXPECT_EQ(scroll().as<MarkRead>(), (MarkRead{id(10), 2, true}));
  EXPECT_TRUE(scroll().is_nothing());
  EXPECT_TRUE(run(s, MessageTag::window_focus, false).is_nothing());
  EXPECT_TRUE(run(s, MessageTag::window_focus, true).is_nothing()) << "nothing new to read";

  // A message read as it arrives is the mark: scrolling over it sends nothing.
  EXPECT_EQ(apply_message_unread_state(s, message(id(10), 3, user(2))).as<MarkRead>().message, 3u);
  s.messages[id(10)][3] = message(id(10), 3, user(2));
  EXPECT_TRUE(scroll().is_nothing());

  // A newer message (the user's own, from elsewhere), or receipts turned off,
  // make a new mark.
  s.messages[id(10)][4] = message(id(10), 4, s.own_user);
  EXPECT_EQ(scroll().as<MarkRead>(), (MarkRead{id(10), 4, true}));
  s.own_profile.emplace().read_receipts = false;
  EXPECT_EQ(scroll().as<MarkRead>(), (MarkRead{id(10), 4, false}));
  EXPECT_TRUE(scroll().is_nothing());

  // A forgotten conversation starts again.
  forget_conversation(s, id(10));
  s.messages[id(10)][4] = message(id(10), 4, s.own_user);
  EXPECT_EQ(scroll().as<MarkRead>(), (MarkRead{id(10), 4, false}));
}

// Deleting the newest message leaves an older one newest: the service,
// which moves its mark to whatever it is sent, is not sent that one.
TEST(ChatUpdate, TheReadMarkNeverMovesBack) {
  ChatState s = with_messages();
  const auto scroll = [&] { return run(s, MessageTag::feed_scrolled, TwoFloats{0, 900}); };
  EXPECT_EQ(scroll().as<MarkRead>(), (MarkRead{id(10), 2, true}));
  apply_message_deleted(s, {2, id(10)});
  EXPECT_TRUE(scroll().is_nothing());
  s.unread[id(10)] = UnreadEntry{1, false, std::nullopt};
  EXPECT_TRUE(run(s, MessageTag::window_focus, true).is_nothing()) << "focus marks the newest too";
  EXPECT_EQ(apply_message_unread_state(s, message(id(10), 3, user(2))).as<MarkRead>().message, 3u);
}

TEST(ChatUpdate, SendQueuesTheDraftAndClearsTheComposer) {
  ChatState s = with_messages();
  s.draft = "olá";
  s.reply_to = ReplyTarget{"Ana", "deles", 1};
  EXPECT_TRUE(run(s, MessageTag::send).is_nothing()) << "the outbox pump sends";
  ASSERT_EQ(s.outbox.entries.size(), 1u);
  EXPECT_EQ(s.outbox.entries[0].reply_to, 1u);
  EXPECT_TRUE(s.draft.empty());
  EXPECT_FALSE(s.reply_to);
  EXPECT_EQ(s.entrance_queue.items.back().key, (EntranceKey{1, s.outbox.entries.back().local_id}));

  s.draft = "cheia";
  while (s.outbox.entries.size() < outbox_capacity) send_queue_push(s.outbox, id(10), "x", std::nullopt);
  run(s, MessageTag::send);
  EXPECT_EQ(s.draft, "cheia") << "a refused message stays in the composer";

  ChatState none = signed_in(0);
  none.draft = "sem conversa";
  run(none, MessageTag::send);
  EXPECT_TRUE(none.outbox.entries.empty());
}

TEST(ChatUpdate, RetryAndDiscardActOnFailedEntries) {
  ChatState s = with_messages();
  send_queue_push(s.outbox, id(10), "x", std::nullopt);
  s.outbox.entries[0].state = OutboxState::Failed;
  run(s, MessageTag::retry_outbox, std::uint64_t{1});
  EXPECT_EQ(s.outbox.entries[0].state, OutboxState::Queued);
  s.outbox.entries[0].state = OutboxState::Failed;
  run(s, MessageTag::discard_outbox, std::uint64_t{1});
  EXPECT_TRUE(s.outbox.entries.empty());
}

TEST(ChatUpdate, TooLongATextShowsTheNoticeAndStays) {
  ChatState s = with_messages();
  s.draft = std::string(4001, 'a');
  run(s, MessageTag::send);
  EXPECT_TRUE(s.outbox.entries.empty());
  EXPECT_EQ(*s.notice, "A mensagem passa de 4000 caracteres. Ligue o plugin Mensagem longa para enviá-la em partes.");
}

// Typed or pasted, a text over the limit reaches the send whole: it is
// refused there, never cut to the limit and sent.
TEST(ChatUpdate, ATypedTextOverTheLimitIsRefusedNotCut) {
  std::string emoji;
  for (int i = 0; i < 4000; ++i) emoji += "😀";
  struct Case {
    std::string typed;
    std::size_t kept_chars;
    bool sent;
  };
  const Case cases[] = {
      {std::string(4000, 'a'), 4000, true},
      {emoji, 4000, true},
      {std::string(4001, 'a'), 4001, false},
      {emoji + "!", 4001, false},
      {std::string(draft_chars + 10, 'a'), draft_chars, false},
  };
  for (const Case& c : cases) {
    ChatState s = with_messages();
    run(s, MessageTag::draft_changed, c.typed);
    EXPECT_EQ(count_chars(s.draft), c.kept_chars);
    run(s, MessageTag::send);
    ASSERT_EQ(s.outbox.entries.size(), c.sent ? 1u : 0u) << c.kept_chars;
    if (c.sent) {
      EXPECT_EQ(s.outbox.entries[0].content, c.typed) << "sent whole";
      EXPECT_TRUE(s.draft.empty());
    } else {
      EXPECT_EQ(count_chars(s.draft), c.kept_chars) << "the text stays to be shortened";
      ASSERT_TRUE(s.notice);
      EXPECT_EQ(*s.notice,
                "A mensagem passa de 4000 caracteres. Ligue o plugin Mensagem longa para enviá-la em partes.");
    }
  }
}

TEST(ChatUpdate, MessageActionsCloseTheMenuAndAskForTheRightRequest) {
  ChatState s = with_messages();
  s.message_menu = 99;
  ChatAction react = run(s, MessageTag::react, MessageText{99, "👍"});
  EXPECT_FALSE(s.message_menu) << "closed even for a message that is not loaded";
  EXPECT_TRUE(react.is_nothing());

  s.messages[id(10)][1].reactions.push_back({"👍", 1, true});
  EXPECT_EQ(run(s, MessageTag::react, MessageText{1, "👍"}).as<ReactPayload>().add, false);
  EXPECT_EQ(run(s, MessageTag::react, MessageText{1, "🎉"}).as<ReactPayload>().add, true);
  ASSERT_EQ(s.entrance_queue.messages.size(), 1u) << "only the added reaction pops";
  EXPECT_EQ(s.entrance_queue.messages[0].text, "🎉");
  EXPECT_EQ(run(s, MessageTag::pin, MessageId{1}).as<PinPayload>(), (PinPayload{id(10), 1, true}));
  EXPECT_EQ(run(s, MessageTag::copy_message, MessageId{1}).as<std::string>(), "deles");
  EXPECT_TRUE(run(s, MessageTag::delete_message, MessageId{1}).is_nothing()) << "not own, not a moderator";
  EXPECT_EQ(run(s, MessageTag::delete_message, MessageId{2}).tag, ActionTag::delete_message);
}

TEST(ChatUpdate, EditingEndsWithAnEditOnlyWhenTheTextChanged) {
  ChatState s = with_messages();
  EXPECT_TRUE(run(s, MessageTag::start_edit, MessageId{1}).is_nothing()) << "someone else's message";
  EXPECT_EQ(run(s, MessageTag::start_edit, MessageId{2}).tag, ActionTag::focus_edit);
  run(s, MessageTag::edit_text, std::string("  meu texto \n"));
  EXPECT_TRUE(run(s, MessageTag::submit_edit).is_nothing());
  EXPECT_FALSE(s.editing);
  run(s, MessageTag::start_edit, MessageId{2});
  run(s, MessageTag::edit_text, std::string(" novo "));
  EXPECT_EQ(run(s, MessageTag::submit_edit).as<EditPayload>(), (EditPayload{id(10), 2, "novo"}));
}

// The service refusing an edit loses nothing: the edit opens again with what
// was sent, unless the person has moved on.
TEST(ChatUpdate, ARefusedEditOpensAgainWithItsText) {
  struct Case {
    const char* what;
    std::function<void(ChatState&)> meanwhile;
    bool taken;
    std::optional<std::string> editing;  // what the edit field holds after the answer
  };
  const Case cases[] = {
      {"refused", [](ChatState&) {}, false, "novo"},
      {"taken", [](ChatState&) {}, true, std::nullopt},
      {"refused while another edit is open",
       [](ChatState& s) { s.editing = EditingMessage{"outro", 2}; }, false, "outro"},
      {"refused after switching conversations", [](ChatState& s) { s.open_conversation = id(11); }, false, std::nullopt},
      {"refused after a new draft was begun", [](ChatState& s) { s.draft = "outra coisa"; }, false, std::nullopt},
      {"refused after the message went", [](ChatState& s) { apply_message_deleted(s, {2, id(10)}); }, false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    ChatState s = with_messages();
    run(s, MessageTag::start_edit, MessageId{2});
    run(s, MessageTag::edit_text, std::string(" novo "));
    ASSERT_EQ(run(s, MessageTag::submit_edit).tag, ActionTag::edit_message) << c.what;
    EXPECT_FALSE(s.editing) << c.what;
    c.meanwhile(s);
    EXPECT_EQ(apply_edit_answered(s, c.taken), c.editing && *c.editing == "novo") << c.what;
    ASSERT_EQ(s.editing.has_value(), c.editing.has_value()) << c.what;
    if (c.editing) EXPECT_EQ(s.editing->text, *c.editing) << c.what;
    EXPECT_FALSE(s.edit_sent) << c.what;
    apply_edit_answered(s, false);
    EXPECT_EQ(s.editing.has_value(), c.editing.has_value()) << c.what << ": a second answer gives nothing back";
  }
}

TEST(ChatUpdate, StepUpOnAnEmptyComposerEditsTheNewestOwnMessage) {
  ChatState s = with_messages();
  EXPECT_EQ(run(s, MessageTag::step, std::int64_t{-1}).tag, ActionTag::focus_edit);
  EXPECT_EQ(s.editing->message, 2u);
}

TEST(ChatUpdate, SettingsChangesSaveACompleteRecord) {
  ChatState s = with_messages();
  s.muted_chats.insert(id(10));
  auto start = s.prefs.notify_sound;
  for (int i = 0; i < 3; ++i) {
    ChatAction a = run(s, MessageTag::cycle_notify_sound);
    ASSERT_EQ(a.tag, ActionTag::save_settings);
    EXPECT_EQ(a.as<SettingsBox>().settings->muted_chats, std::vector<Id>{id(10)});
  }
  EXPECT_EQ(s.prefs.notify_sound, start);
  run(s, MessageTag::toggle_activity, std::uint8_t{3});
  EXPECT_TRUE(s.prefs.activity.reactions);
  EXPECT_EQ(run(s, MessageTag::use_light_mode).tag, ActionTag::save_settings_and_graphics);
  EXPECT_EQ(s.prefs.graphics, settings::GraphicsMode::light);
}

TEST(ChatUpdate, ChoosingTheCurrentStatusChangesNothing) {
  ChatState s = with_messages();
  s.auto_away = true;
  EXPECT_TRUE(run(s, MessageTag::set_status, std::uint8_t{0}).is_nothing());
  EXPECT_TRUE(run(s, MessageTag::set_status, std::uint8_t{4}).is_nothing());
  EXPECT_TRUE(s.auto_away);
  EXPECT_EQ(run(s, MessageTag::set_status, std::uint8_t{2}).as<std::uint8_t>(), 2);
  EXPECT_FALSE(s.auto_away);
}

TEST(ChatUpdate, ARefusedStatusGoesBackToTheOneTheServiceHolds) {
  ChatState s = with_messages();
  s.own_profile.emplace();
  s.own_profile->user.status = records::UserStatus::online;
  auto refuse = [&](records::UserStatus asked) {
    return run(s, MessageTag::status_refused, static_cast<std::uint8_t>(asked)).is_nothing();
  };
  run(s, MessageTag::set_status, std::uint8_t{2});
  EXPECT_TRUE(refuse(records::UserStatus::do_not_disturb));
  EXPECT_EQ(s.own_status, OwnStatus::online);

  run(s, MessageTag::set_status, std::uint8_t{2});
  run(s, MessageTag::set_status, std::uint8_t{3});
  refuse(records::UserStatus::do_not_disturb);
  EXPECT_EQ(s.own_status, OwnStatus::invisible) << "a later choice is not undone by an older refusal";

  s.own_status = OwnStatus::away;
  s.auto_away = true;
  refuse(records::UserStatus::idle);
  EXPECT_EQ(s.own_status, OwnStatus::away) << "the automatic away is the presence rules' business";
}

TEST(ChatUpdate, ChannelEditorNormalisesNamesAndDeletesOnTheSecondPress) {
  ChatState s = with_owned_server();
  Channel voice;
  voice.id = id(51);
  voice.channel_type = records::ChannelType::voice;
  s.server_channels[id(50)] = {voice};

  EXPECT_EQ(run(s, MessageTag::new_channel, NewChannel{0, std::nullopt}).tag, ActionTag::focus_channel_name);
  run(s, MessageTag::channel_name, std::string("Geral  Dois"));
  EXPECT_EQ(s.channel_editor->name, "geral-dois");
  EXPECT_EQ(run(s, MessageTag::submit_channel).as<CreateChannel>().name, "geral-dois");

  run(s, MessageTag::edit_channel, id(51));
  run(s, MessageTag::channel_name, std::string("Sala Um"));
  EXPECT_EQ(s.channel_editor->name, "Sala Um");
  EXPECT_TRUE(run(s, MessageTag::delete_channel).is_nothing());
  EXPECT_EQ(run(s, MessageTag::delete_channel).as<ServerItem>().item, id(51));
  EXPECT_FALSE(s.channel_editor);
}

TEST(ChatUpdate, TextChannelNamesFollowTheUnicodeRule) {
  struct Case {
    std::string typed, shown;
  };
  const std::vector<Case> cases = {
      {"Meu Canal", "meu-canal"},
      {"A - B", "a-b"},
      {"a--b", "a-b"},
      {" x", "-x"},
      {"Avisos  Gerais", "avisos-gerais"},
      {"caf\u00e9\u00a0com\u3000leite", "caf\u00e9-com-leite"},
      {"\u00c9RICA\u2003 - \u0130", "\u00e9rica-i\u0307"},
      {"emoji \U0001F600!", "emoji-\U0001F600!"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_channel_name(c.typed), c.shown) << c.typed;
}

TEST(ChatUpdate, ChannelEditorRefusesBlankNamesAndNormalisesOnTheSwitchToText) {
  ChatState s = with_owned_server();

  run(s, MessageTag::new_channel, NewChannel{0, std::nullopt});
  run(s, MessageTag::channel_kind, std::uint8_t{1});
  run(s, MessageTag::channel_name, std::string("\u00a0\u3000\u2007"));
  EXPECT_TRUE(run(s, MessageTag::submit_channel).is_nothing()) << "no-break and ideographic spaces are blank too";
  ASSERT_TRUE(s.channel_editor) << "the refused submit keeps the dialog";

  run(s, MessageTag::channel_name, std::string("\u00a0Sala de Estudo\u3000"));
  EXPECT_EQ(s.channel_editor->name, "\u00a0Sala de Estudo\u3000") << "a voice room keeps its name as typed";
  run(s, MessageTag::channel_kind, std::uint8_t{0});
  EXPECT_EQ(s.channel_editor->name, "-sala-de-estudo-");
  run(s, MessageTag::channel_kind, std::uint8_t{1});
  run(s, MessageTag::channel_name, std::string("\u2003Sala\u00a0Um\u3000"));
  EXPECT_EQ(run(s, MessageTag::submit_channel).as<CreateChannel>().name, "Sala\u00a0Um")
      << "the name goes without the white space at its ends";
}

// The service's record of a created channel lists it at once; a text channel
// of the server still shown opens, a voice room or another server's does not.
TEST(ChatUpdate, ACreatedTextChannelOfTheShownServerOpens) {
  ChatState s = with_messages();
  const Id opened = *s.open_conversation;
  for (std::uint8_t n : {50, 60}) {
    Guild g;
    g.id = id(n);
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    s.server_channels[g.id] = {};
  }
  s.selected_server = id(50);
  auto created = [&](std::uint8_t n, const Id& server, records::ChannelType type) {
    Channel c;
    c.id = id(n);
    c.guild_id = server;
    c.name = "novo";
    c.channel_type = type;
    return run(s, MessageTag::channel_created, std::make_shared<Channel>(c));
  };
  EXPECT_TRUE(created(52, id(50), records::ChannelType::voice).is_nothing());
  EXPECT_EQ(s.open_conversation, opened) << "a voice room is not joined";
  EXPECT_TRUE(created(61, id(60), records::ChannelType::text).is_nothing());
  EXPECT_EQ(s.open_conversation, opened) << "another server's channel";
  EXPECT_EQ(s.server_channels[id(60)].size(), 1u);

  EXPECT_EQ(created(51, id(50), records::ChannelType::text), (ChatAction{ActionTag::fetch_newest, id(51)}));
  EXPECT_EQ(s.open_conversation, id(51));
  EXPECT_EQ(s.server_channels[id(50)].size(), 2u);
  created(51, id(50), records::ChannelType::text);
  EXPECT_EQ(s.server_channels[id(50)].size(), 2u) << "the gateway's copy or a repeat is listed once";
}

// The editor works on the server it opened for: a channel of another server
// does not open it, a later change of the selected server does not move its
// request, and the right is asked again when the deletion is confirmed.
TEST(ChatUpdate, ChannelEditorStaysWithItsServerAndAsksForTheRightAgain) {
  ChatState s = with_messages();
  for (std::uint8_t n : {50, 60}) {
    Guild g;
    g.id = id(n);
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    Channel c;
    c.id = id(static_cast<std::uint8_t>(n + 1));
    c.name = "canal";
    s.server_channels[g.id] = {c};
  }
  s.selected_server = id(50);
  run(s, MessageTag::edit_channel, id(61));
  EXPECT_FALSE(s.channel_editor) << "a channel of another server";

  run(s, MessageTag::edit_channel, id(51));
  ASSERT_TRUE(s.channel_editor);
  s.selected_server = id(60);
  EXPECT_EQ(run(s, MessageTag::submit_channel), (ChatAction{ActionTag::rename_channel, ServerItem{id(50), id(51), "canal"}}));

  s.selected_server = id(50);
  run(s, MessageTag::edit_channel, id(51));
  run(s, MessageTag::delete_channel);
  s.servers[0].owner_id = id(9);  // the server changed hands meanwhile
  EXPECT_TRUE(run(s, MessageTag::delete_channel).is_nothing());
  EXPECT_TRUE(s.channel_editor) << "kept for the user to close";
}

// The confirmations over the whole screen close on Escape, the one drawn
// on top first, whatever else is open beneath them.
TEST(ChatUpdate, EscapeClosesTheConfirmationsTopmostFirst) {
  ChatState s = with_messages();
  s.feedback_dialog = FeedbackDialog{};
  s.kick_confirm = id(2);
  s.leave_confirm = id(50);
  s.server_settings = ServerSettings{};
  s.server_settings->pending_role_delete = id(70);
  s.account_dialogs.end_session_confirm = id(80);
  s.delete_confirm = 5;
  s.sign_out_confirm = true;
  s.look.reset_confirm = true;
  s.shortcut_list_open = true;
  s.switcher = Switcher{};
  const std::vector<std::pair<const char*, std::function<bool()>>> order = {
      {"shortcut list", [&] { return s.shortcut_list_open; }},
      {"theme removal", [&] { return s.look.reset_confirm; }},
      {"sign-out", [&] { return s.sign_out_confirm; }},
      {"role deletion", [&] { return s.server_settings->pending_role_delete.has_value(); }},
      {"session end", [&] { return s.account_dialogs.end_session_confirm.has_value(); }},
      {"message deletion", [&] { return s.delete_confirm.has_value(); }},
      {"leaving the server", [&] { return s.leave_confirm.has_value(); }},
      {"kick", [&] { return s.kick_confirm.has_value(); }},
      {"feedback", [&] { return s.feedback_dialog.has_value(); }},
      {"switcher", [&] { return s.switcher.has_value(); }},
  };
  for (std::size_t i = 0; i < order.size(); ++i) {
    run(s, MessageTag::escape);
    for (std::size_t j = 0; j < order.size(); ++j)
      EXPECT_EQ(order[j].second(), j > i) << "after Escape " << i + 1 << ": " << order[j].first;
  }
}

TEST(ChatUpdate, EscapeClosesOneLayerPerPressThenTheSmallThings) {
  ChatState s = with_messages();
  s.layer_animations.motion_allowed = true;
  run(s, MessageTag::open_switcher);
  run(s, MessageTag::open_settings);
  EXPECT_EQ(s.layer_animations.opening.size(), 2u);
  s.reply_to = ReplyTarget{};
  s.inbox_open = true;  // drawn beneath the layers
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.switcher);
  EXPECT_TRUE(s.settings_section);
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.settings_section);
  EXPECT_EQ(s.layer_animations.closing.size(), 2u);
  EXPECT_TRUE(s.inbox_open);
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.inbox_open) << "the notifications panel";
  EXPECT_TRUE(s.reply_to);
  run(s, MessageTag::escape);
  EXPECT_FALSE(s.reply_to);
  ChatState quiet = with_messages();
  EXPECT_TRUE(run(quiet, MessageTag::escape).is_nothing());
}

TEST(ChatUpdate, TheUnreadDividerGoesWhenAnotherConversationIsOpen) {
  ChatState s = with_messages();
  s.unread_divider = UnreadDivider{id(10), 3};
  run(s, MessageTag::idle_12);
  EXPECT_TRUE(s.unread_divider);
  s.open_conversation = id(11);
  run(s, MessageTag::idle_12);
  EXPECT_FALSE(s.unread_divider);
}

TEST(ChatUpdate, WrappedMessagesRunInsideTheirWrapper) {
  ChatState s = with_messages();
  s.friend_menu = id(2);
  s.details_toggle = id(10);
  ChatAction a = chat_update(s, wrap(MessageTag::from_friend_menu, ChatMessage{MessageTag::message_user, id(2)}));
  EXPECT_FALSE(s.friend_menu);
  EXPECT_EQ(a, (ChatAction{ActionTag::fetch_newest, id(10)})) << "the direct conversation exists and opens";
  ChatAction copy = chat_update(s, wrap(MessageTag::details, ChatMessage{MessageTag::copy_message, MessageId{1}}));
  EXPECT_FALSE(s.details_toggle);
  EXPECT_EQ(copy.as<std::string>(), "deles");
  EXPECT_EQ(run(s, MessageTag::message_user, id(9)).as<Id>(), id(9));
}

TEST(ChatUpdate, ACopiedWrapperCarriesItsOwnCopyOfTheInnerMessage) {
  // Widgets keep a message and publish a copy at every press: the copies
  // must not share the message they carry.
  ChatMessage original = wrap(MessageTag::details, ChatMessage{MessageTag::open_dm, id(10)});
  ChatMessage copy = original;
  copy.arg<Boxed>()->payload = id(11);
  EXPECT_EQ((*original.arg<Boxed>()).arg<Id>(), id(10));
  EXPECT_EQ((*copy.arg<Boxed>()).arg<Id>(), id(11));
  ChatMessage empty{MessageTag::details, Boxed{}};
  ChatMessage empty_copy = empty;
  EXPECT_FALSE(empty_copy.arg<Boxed>());
}

TEST(ChatUpdate, TicksCountDownTheReconnectAndTheBanner) {
  ChatState s = with_messages();
  s.reconnect = Reconnect{2, 1};
  s.timed_banner = TimedBanner{3, 2};
  run(s, MessageTag::second_tick);
  run(s, MessageTag::second_tick);
  EXPECT_EQ(s.reconnect->seconds_left, 0u);
  EXPECT_FALSE(s.timed_banner);
  EXPECT_EQ(run(s, MessageTag::reconnect_now).tag, ActionTag::reconnect_now);
  EXPECT_EQ(run(s, MessageTag::sign_out).tag, ActionTag::sign_out);
}

TEST(ChatUpdate, TypingSweepDropsExpiredEntriesAndEmptiedConversations) {
  ChatState s = with_messages();
  Instant t{};
  s.typing[id(10)] = {{id(2), t + std::chrono::seconds(1)}, {id(3), t + std::chrono::seconds(5)}};
  run(s, MessageTag::typing_sweep, t + std::chrono::seconds(1));
  EXPECT_EQ(s.typing[id(10)].size(), 1u);
  run(s, MessageTag::typing_sweep, t + std::chrono::seconds(9));
  EXPECT_FALSE(s.typing.contains(id(10)));
}

TEST(ChatUpdate, TheWindowsTopAreaDragsOrMaximizesTheWindow) {
  ChatState s = with_messages();
  EXPECT_EQ(run(s, MessageTag::window_drag, {}).tag, ActionTag::drag_window);
  EXPECT_EQ(run(s, MessageTag::window_maximize, {}).tag, ActionTag::toggle_maximize);
}

TEST(ChatUpdate, OnlyWebLinksOpenInTheirNormalisedForm) {
  ChatState s = with_messages();
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://tegul.app/x", "https://tegul.app/x"},
      {"HTTPS://Tegul.app/x", "HTTPS://Tegul.app/x"},
      {"www.tegul.app/x", "https://www.tegul.app/x"},
      {"file:///etc/passwd", {}},
      {"https://ana@tegul.app/x", {}},
      {"https://tegul.app/a b", {}},
      {"https://.tegul.app", {}},
      {"https://", {}},
  };
  for (const auto& [link, opened] : cases) {
    ChatAction a = run(s, MessageTag::open_link, link);
    if (opened) {
      ASSERT_EQ(a.tag, ActionTag::open_url) << link;
      EXPECT_EQ(a.as<std::string>(), *opened);
    } else {
      EXPECT_TRUE(a.is_nothing()) << link;
    }
  }
}

}  // namespace
}  // namespace tegul::chat

namespace tegul::chat {
namespace {

TEST(ChatUpdateServerSettings, DeletionNeedsTheOwnerAndTheServersName) {
  ChatState s = testing::signed_in(0);
  Guild g;
  g.id = testing::id(50);
  g.name = "Clube";
  g.owner_id = s.own_user.id;
  s.servers.push_back(g);
  s.server_settings.emplace();
  s.server_settings->server_id = g.id;
  chat_update(s, {MessageTag::delete_server_name, std::string("Club")});
  EXPECT_TRUE(chat_update(s, {MessageTag::delete_server_confirm, {}}).is_nothing());
  s.servers[0].owner_id = testing::id(9);
  chat_update(s, {MessageTag::delete_server_name, std::string(" clube ")});
  EXPECT_TRUE(chat_update(s, {MessageTag::delete_server_confirm, {}}).is_nothing()) << "only the owner deletes";
  s.servers[0].owner_id = s.own_user.id;
  EXPECT_EQ(chat_update(s, {MessageTag::delete_server_confirm, {}}), (ChatAction{ActionTag::delete_server, g.id}));
  EXPECT_FALSE(s.server_settings) << "the settings close with the deletion";
  s.server_settings.emplace();
  s.server_settings->server_id = g.id;
  EXPECT_TRUE(chat_update(s, {MessageTag::remove_member, s.own_user.id}).is_nothing());
  EXPECT_EQ(chat_update(s, {MessageTag::remove_member, testing::id(2)}).as<ServerItem>().item, testing::id(2));
}

TEST(ChatUpdateCrop, AnotherImageFollowsTheCropTarget) {
  ChatState s = testing::signed_in(0);
  EXPECT_EQ(chat_update(s, {MessageTag::crop_pick_another, {}}).tag, ActionTag::pick_avatar);
  s.crop_session = media::crop_session_new(themes::make_image_handle(1, 1, {0, 0, 0, 255}),
                                           {media::CropKind::group_photo, testing::id(70)});
  EXPECT_EQ(chat_update(s, {MessageTag::crop_pick_another, {}}),
            (ChatAction{ActionTag::pick_group_icon, testing::id(70)}));
  s.crop_session->target.kind = media::CropKind::banner;
  EXPECT_EQ(chat_update(s, {MessageTag::crop_pick_another, {}}).tag, ActionTag::pick_banner);
}

TEST(ChatUpdatePins, PinningAConversationSavesTheOrder) {
  ChatState s = testing::signed_in(2);
  chat_update(s, {MessageTag::toggle_pinned_conversation, testing::id(11)});
  ChatAction a = chat_update(s, {MessageTag::toggle_pinned_conversation, testing::id(10)});
  EXPECT_EQ(a.as<SettingsBox>().settings->pinned_chats, (std::vector<Id>{testing::id(11), testing::id(10)}));
  chat_update(s, {MessageTag::toggle_pinned_conversation, testing::id(11)});
  EXPECT_EQ(s.pinned_conversations, std::vector<Id>{testing::id(10)});
}

TEST(ChatUpdate, EveryDialogCountsAsAnOverlay) {
  const std::vector<std::pair<const char*, void (*)(ChatState&)>> dialogs{
      {"mute", [](ChatState& s) { s.mute_dialog = MuteDialog{}; }},
      {"feedback", [](ChatState& s) { s.feedback_dialog = FeedbackDialog{}; }},
      {"forward", [](ChatState& s) { s.forward_dialog = ForwardDialog{}; }},
      {"seen by", [](ChatState& s) { s.seen_by_message = MessageId{1}; }},
      {"invite", [](ChatState& s) { s.invite_dialog = InviteDialog{}; }},
      {"inbox", [](ChatState& s) { s.inbox_open = true; }},
      {"leave group", [](ChatState& s) { s.leave_group_confirm = LeaveGroupConfirm{}; }},
      {"kick", [](ChatState& s) { s.kick_confirm = Id{}; }},
      {"leave server", [](ChatState& s) { s.leave_confirm = Id{}; }},
      {"add friend", [](ChatState& s) { s.add_friend_dialog.emplace(); }},
      {"theme preview", [](ChatState& s) { s.theme_store.live_preview = LivePreview{}; }},
  };
  for (const auto& [name, open] : dialogs) {
    ChatState s = signed_in();
    EXPECT_FALSE(any_overlay_open(s)) << name;
    open(s);
    EXPECT_TRUE(any_overlay_open(s)) << name;
  }
}

}  // namespace
}  // namespace tegul::chat
