/*
 * Checks how the client moves between conversations and servers, and what the window derives from
 * the resulting state: titles, unread totals, the visible messages and input errors. The opening
 * functions change the ChatState and also return a ChatAction that tells the caller what to load,
 * so the tests look at both. An action of nothing means the state may have changed but no load is
 * needed. Most tests build their own state and depend on the order of the calls within them.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

Channel server_channel(std::uint8_t n, const Id& server, records::ChannelType type, std::int32_t position,
                       std::optional<Id> parent = std::nullopt) {
  Channel c;
  c.id = id(n);
  c.guild_id = server;
  c.channel_type = type;
  c.position = position;
  c.parent_id = parent;
  return c;
}

TEST(Navigation, ReopeningKeepsTransientStateButResetsTheFeedAndStillLoads) {
  ChatState s = signed_in(2);
  s.reply_to = ReplyTarget{};
  s.message_menu = 3;
  s.feed_bottom_distance = 500;
  s.new_below_count = 4;
  // Conversation 10 is already open here, yet the newest messages are still fetched and the count
  // of new ones below is cleared. The reply and menu go only when the conversation really changes,
  // as with 11 further down.
  EXPECT_EQ(open_channel(s, id(10)), (ChatAction{ActionTag::fetch_newest, id(10)}));
  EXPECT_TRUE(s.reply_to && s.message_menu);
  EXPECT_EQ(s.new_below_count, 0u);
  open_channel(s, id(11));
  EXPECT_FALSE(s.reply_to || s.message_menu);
}

// A draft kept from an ended session comes back only in its own
// conversation, only into an empty composer, and only once.
TEST(Navigation, AKeptDraftComesBackInItsConversationIntoAnEmptyComposer) {
  ChatState s = signed_in(2);
  s.kept_draft = std::pair{id(11), std::string("meio escrito")};
  open_channel(s, id(10));
  EXPECT_EQ(s.draft, "");
  // Text in the composer blocks the kept draft without using it up, so it is still there for a
  // later visit.
  s.draft = "outra coisa";
  open_channel(s, id(11));
  EXPECT_EQ(s.draft, "outra coisa") << "what the composer holds stays";
  EXPECT_TRUE(s.kept_draft);
  s.draft.clear();
  open_channel(s, id(10));
  open_channel(s, id(11));
  EXPECT_EQ(s.draft, "meio escrito");
  EXPECT_FALSE(s.kept_draft);
  s.draft.clear();
  open_channel(s, id(11));
  EXPECT_EQ(s.draft, "") << "given back once";
}

TEST(Navigation, OnlyTheNineMostRecentConversationsKeepTheirHistory) {
  ChatState s = signed_in(10);
  // Opens 10 to 19 in turn, so the tenth opening pushes out 10, the least recently opened, and its
  // messages go with it.
  for (std::uint8_t i = 0; i < 10; ++i) {
    open_channel(s, id(10 + i));
    s.messages[id(10 + i)][1] = message(id(10 + i), 1, user(2));
  }
  EXPECT_EQ(s.recent_conversations.size(), 9u);
  EXPECT_EQ(s.recent_conversations.front(), id(19));
  EXPECT_FALSE(s.messages.contains(id(10)));
  EXPECT_EQ(s.messages.size(), 9u);
}

TEST(Navigation, ServersOpenTheirFirstTextChannelOrAskForTheirChannels) {
  ChatState s = signed_in(0);
  Id server = id(50);
  // The server's channels are not known yet, so selecting it can only ask for them and leaves no
  // conversation open.
  EXPECT_EQ(select_server(s, server), (ChatAction{ActionTag::load_server, server}));
  EXPECT_FALSE(s.open_conversation);
  EXPECT_TRUE(select_server(s, server).is_nothing()) << "already selected";
  s.server_channels[server] = {server_channel(60, server, records::ChannelType::category, 1),
                               server_channel(61, server, records::ChannelType::text, 2, id(60)),
                               server_channel(62, server, records::ChannelType::voice, 0),
                               server_channel(63, server, records::ChannelType::text, 5)};
  // The voice channel has the lowest position and the category comes next, but neither is a text
  // channel. Of the two that are, 61 at position 2 comes before 63 at position 5.
  EXPECT_EQ(guild_default_channel(s, server), id(61));
  // Selecting the same server again does nothing, so the selection has to be cleared before the
  // call can open a channel.
  s.selected_server.reset();
  EXPECT_EQ(select_server(s, server).tag, ActionTag::fetch_newest);
  EXPECT_EQ(s.open_conversation, id(61));
  EXPECT_TRUE(goto_channel(s, id(62)).is_nothing()) << "a voice channel selects without loading";
  EXPECT_EQ(s.selected_server, server);
}

TEST(Navigation, HomeKeepsAnOpenDirectConversationOrOpensTheNewest) {
  ChatState s = signed_in(3);
  s.open_conversation = id(11);
  EXPECT_EQ(open_home(s).as<Id>(), id(11));
  EXPECT_TRUE(s.home_selected);
  // Conversation 99 is not among the direct ones, so home falls back to the first in the list, 10.
  s.open_conversation = id(99);
  EXPECT_EQ(open_home(s).as<Id>(), id(10));
  ChatState first = signed_in(2);
  first.open_conversation.reset();
  EXPECT_EQ(select_first_guild(first).as<Id>(), id(10));
  // The first call opened a conversation, and the second must not replace it.
  EXPECT_TRUE(select_first_guild(first).is_nothing()) << "the user's choice stands";
}

TEST(Navigation, TitlesUseDisplayNames) {
  ChatState s = signed_in(0);
  Channel group;
  group.channel_type = records::ChannelType::group;
  // The own user is in the list but never part of the title, so a group with nobody else gets the
  // general word.
  group.recipients.push_back(s.own_user);
  EXPECT_EQ(conversation_title(s, group), "Grupo");
  for (std::uint8_t i = 2; i <= 6; ++i) group.recipients.push_back(user(i, "P" + std::to_string(i)));
  // Five others are left, P2 to P6: three are named and the remaining two become the number.
  EXPECT_EQ(conversation_title(s, group), "P2, P3, P4 +2");
  group.name = " Amigos ";
  // A given name is shown as stored, spaces included.
  EXPECT_EQ(conversation_title(s, group), " Amigos ");
  EXPECT_EQ(conversation_title(s, direct(9, s.own_user)), "Conversa");
}

TEST(Navigation, UnreadTotalSkipsMutedAndSaturates) {
  ChatState s = signed_in(0);
  // Adding the first two in 32 bits would wrap round to 0, so the sum has to stop at the largest
  // value.
  s.unread[id(1)].count = 4'294'967'295u;
  s.unread[id(2)].count = 1;
  s.unread[id(3)].count = 7;
  s.muted_chats.insert(id(3));
  EXPECT_EQ(total_unread_count(s), 4'294'967'295u);
}

TEST(Navigation, TheVisibleWindowFollowsTheReturnMarkerOnlyWhenScrolledAway) {
  ChatState s = signed_in();
  for (MessageId i = 1; i <= 100; ++i) s.messages[id(10)][i] = message(id(10), i, user(2));
  s.return_marker = std::pair{id(10), MessageId{50}};
  // A distance of 80 still counts as being at the bottom, which gives the newest 40 messages, 61
  // to 100. At 81 the window moves to the marker at 50: eight messages before it, the marker, and
  // 31 after, so 42 to 81.
  s.feed_bottom_distance = 80;
  auto newest = visible_message_window(s);
  EXPECT_EQ(newest.size(), 40u);
  EXPECT_EQ(newest.front(), 61u);
  s.feed_bottom_distance = 81;
  auto around = visible_message_window(s);
  EXPECT_EQ(around.front(), 42u);
  EXPECT_EQ(around.back(), 81u);
}

TEST(Navigation, ReadyAfterALostConnectionShowsTheBannerWithWhatWillStillBeSent) {
  ChatState s = signed_in();
  s.reconnect = Reconnect{3, 0};
  send_queue_push(s.outbox, id(10), "a", std::nullopt);
  send_queue_push(s.outbox, id(10), "b", std::nullopt);
  // A failed entry waits for the user and will not go out by itself, so the banner counts one of
  // the two.
  s.outbox.entries[1].state = OutboxState::Failed;
  reconnect_outbox_summary(s);
  EXPECT_EQ(s.connection_state, 1);
  EXPECT_FALSE(s.reconnect);
  EXPECT_EQ(s.timed_banner->count, 1u);
}

TEST(Navigation, AddFriendInputIsCheckedWithoutSpacesAtsOrCapitals) {
  ChatState s = signed_in(0);
  s.own_user.username = "ana.souza";
  struct Case {
    std::string input;
    std::optional<std::string> problem;
  };
  // The input is trimmed, freed of leading @ signs and lowered before the checks, so the first row
  // becomes the own user name. Blank input is no error, since nothing has been typed yet.
  for (const auto& c : std::vector<Case>{{"  @@Ana.Souza", "Esse é você."},
                                         {"   ", std::nullopt},
                                         {"bo", "Use de 3 a 20 caracteres."},
                                         {"joão", "Use só letras sem acento, números, ponto e sublinhado."},
                                         {"a..b", "O ponto não pode ficar no começo, no fim nem repetido."},
                                         {"@beto_2", std::nullopt}}) {
    s.add_friend_input = c.input;
    EXPECT_EQ(add_friend_input_error(s), c.problem) << c.input;
  }
  EXPECT_EQ(add_friend_dialog_update(s, {AddFriendMessage::Kind::copy_username, 0}).as<std::string>(), "@ana.souza");
}

}  // namespace
}  // namespace tegul::chat
