/*
 * Checks how a gateway Ready and a user update are merged into an existing ChatState. apply_ready
 * takes the listed servers and conversations as the truth: what is not listed goes, along with
 * selections that point at it, while the open conversation survives if it is still listed.
 * apply_user_update spreads one profile to the places that hold a copy of it.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

Guild guild(std::uint8_t n) {
  Guild g;
  g.id = id(n);
  g.name = "g";
  return g;
}

TEST(Ready, RemovesUnlistedServersAndClearsTheirSelection) {
  ChatState s = signed_in(0);
  s.servers = {guild(50), guild(51)};
  s.selected_server = id(51);
  s.server_channels[id(51)] = {direct(60, user(2))};
  // The subscript alone inserts an empty history, so the later check proves that the entry was
  // removed along with its server.
  s.messages[id(60)];
  apply_ready(s, {}, {});
  EXPECT_TRUE(s.servers.empty());
  EXPECT_FALSE(s.selected_server);
  EXPECT_FALSE(s.messages.contains(id(60)));
}

TEST(Ready, KeepsTheOpenConversationsHistoryAndDropsTheOthersButNotTheirPins) {
  ChatState s = signed_in(2);
  Id open = id(10);
  Id other = id(11);
  for (MessageId i = 1; i <= 3; ++i) s.messages[open][i] = message(open, i, user(2));
  for (MessageId i = 1; i <= 5; ++i) s.messages[other][i] = message(other, i, user(3));
  s.pins[other] = {message(other, 1, user(3))};
  // A changed copy leaves the old status in the state, so the idle status below can only have come
  // from the list.
  auto listed = s.conversations;
  listed[0].recipients[0].status = UserStatus::idle;
  apply_ready(s, {guild(50)}, listed);
  EXPECT_EQ(s.open_conversation, open);
  EXPECT_EQ(s.messages[open].size(), 3u);
  EXPECT_FALSE(s.messages.contains(other));
  EXPECT_TRUE(s.pins.contains(other));
  EXPECT_EQ(s.user_statuses[id(2)], UserStatus::idle);
  // Three kept messages at 1024 bytes make 3072; the five dropped ones must have been subtracted
  // from the shared counter.
  EXPECT_EQ(message_cache_bytes().load(), 3072u);
  EXPECT_EQ(s.servers.size(), 1u);
}

TEST(Ready, ClosesAnOpenConversationThatIsNoLongerListed) {
  ChatState s = signed_in(2);
  s.messages[id(10)][1] = message(id(10), 1, user(2));
  s.pins[id(10)] = {};
  // Conversation 10 is in the list twice, and both entries have to go.
  s.recent_conversations = {id(10), id(11), id(10)};
  apply_ready(s, {}, {s.conversations[1]});
  EXPECT_FALSE(s.open_conversation);
  EXPECT_FALSE(s.messages.contains(id(10)));
  EXPECT_FALSE(s.pins.contains(id(10)));
  EXPECT_EQ(s.recent_conversations, std::vector<Id>{id(11)});
}

TEST(UserUpdate, StoresOthersStatusAndEveryonesAvatar) {
  ChatState s = signed_in(1);
  UserProfile me = s.own_user;
  me.status = UserStatus::idle;
  me.avatar_url = "https://a/eu.png";
  apply_user_update(s, me);
  // The own status does not go into the map of other users' statuses, though the own avatar is
  // updated.
  EXPECT_FALSE(s.user_statuses.contains(me.id));
  EXPECT_EQ(s.own_user.avatar_url, "https://a/eu.png");
  UserProfile other = user(2);
  other.status = UserStatus::do_not_disturb;
  other.avatar_url = "https://a/2.png";
  apply_user_update(s, other);
  EXPECT_EQ(s.user_statuses[other.id], UserStatus::do_not_disturb);
  EXPECT_EQ(s.conversations[0].recipients[0].avatar_url, "https://a/2.png");
}

}  // namespace
}  // namespace tegul::chat
