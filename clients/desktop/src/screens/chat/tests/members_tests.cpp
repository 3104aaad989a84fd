/*
 * Checks how the chat state keeps a server's members and channels sorted while data arrives in
 * pieces. Each test starts from a signed-in state, feeds it through the apply functions and reads
 * back the order of ids. Members depend on two sources, the member list and the per-server
 * profiles, and the latter count once they are marked loaded and the list is refreshed.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/members.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using testing::user;

Member member(std::uint8_t n, std::string name, bool owner = false) {
  Member m;
  m.user = user(n, std::move(name));
  m.is_owner = owner;
  return m;
}

std::vector<Id> ids_of(const std::vector<Member>& members) {
  std::vector<Id> out;
  for (const auto& m : members) out.push_back(m.user.id);
  return out;
}

TEST(Members, OwnersFirstThenNamesIgnoringCaseThenIds) {
  ChatState s = signed_in(0);
  Id server = id(50);
  // Id 4 leads as owner although "zé" sorts last. "ana" and "Ana" tie when case is ignored, so id
  // 2 goes before id 3.
  apply_members_loaded(s, server, {member(3, "ana"), member(2, "Ana"), member(4, "zé", true)});
  EXPECT_EQ(ids_of(s.server_members[server]), (std::vector<Id>{id(4), id(2), id(3)}));
  EXPECT_EQ(s.user_statuses.size(), 3u);
}

TEST(Members, PerServerNamesApplyOnlyOnceLoadedAndBlankOnesFallBack) {
  ChatState s = signed_in(0);
  Id server = id(50);
  apply_members_loaded(s, server, {member(2, "Bia"), member(3, "Caio")});
  apply_server_profile_update(s, {server, id(3), "Aaron", std::nullopt, std::nullopt});
  EXPECT_FALSE(s.server_members[server][1].nickname) << "profiles never loaded";
  s.server_profiles[server].loaded = true;
  refresh_member_profile(s, server);
  EXPECT_EQ(ids_of(s.server_members[server]), (std::vector<Id>{id(3), id(2)}));
  // With "Aaron", id 3 sorted before "Bia". A nickname of spaces falls back to "Caio", which moves
  // id 3 behind her again.
  apply_server_profile_update(s, {server, id(3), "   ", std::nullopt, std::nullopt});
  EXPECT_EQ(ids_of(s.server_members[server]), (std::vector<Id>{id(2), id(3)}));
}

TEST(Members, ChannelsArrivingOneByOneKeepPositionOrderAndUnknownServersDropThem) {
  ChatState s = signed_in(0);
  Id server = id(50);
  // Indexing creates an empty list, which makes the server known. Without it the upserts would be
  // dropped like the stray one below.
  s.server_channels[server];
  // Id 62 comes twice and must replace its entry, so four arrivals leave three channels.
  for (auto [n, position] : std::vector<std::pair<std::uint8_t, std::int32_t>>{{61, 2}, {62, 0}, {63, 1}, {62, 0}}) {
    Channel c;
    c.id = id(n);
    c.guild_id = server;
    c.position = position;
    apply_channel_upsert(s, c);
  }
  ASSERT_EQ(s.server_channels[server].size(), 3u);
  EXPECT_EQ(s.server_channels[server][0].id, id(62));
  EXPECT_EQ(s.server_channels[server][2].id, id(61));
  Channel stray;
  stray.guild_id = id(51);
  apply_channel_upsert(s, stray);
  EXPECT_FALSE(s.server_channels.contains(id(51)));
}

}  // namespace
}  // namespace tegul::chat
