// What the state keeps beside its large fields follows them through every
// way they change: the pinned messages of a conversation and those with
// attachments, the revisions of
// the counted fields, and what the views derive from those.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "fixture.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/indexes.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::user;

std::set<MessageId> counted_pins(const MessageTree& t) {
  std::set<MessageId> out;
  for (const auto& [at, m] : t.map())
    if (m.pinned) out.insert(at);
  return out;
}

std::set<MessageId> counted_attached(const MessageTree& t) {
  std::set<MessageId> out;
  for (const auto& [at, m] : t.map())
    if (!m.attachments.empty()) out.insert(at);
  return out;
}

Message pinned(Message m) {
  m.pinned = true;
  return m;
}

Message attached(Message m) {
  m.attachments.emplace_back();
  return m;
}

// After each change, read or not read before it, the indexes hold exactly
// the pinned messages and those with attachments a count over the map finds.
TEST(MessageTree, TheIndexesFollowEveryChange) {
  const Id c = id(10);
  const UserProfile ana = user(2, "Ana");
  struct Step {
    const char* what;
    std::function<void(MessageTree&)> change;
  };
  const Step steps[] = {
      {"emplaced", [&](MessageTree& t) { t.emplace(1, pinned(message(c, 1, ana))); }},
      {"through operator[]", [&](MessageTree& t) { t[2] = pinned(message(c, 2, ana)); }},
      {"an ordinary one", [&](MessageTree& t) { t.try_emplace(3, message(c, 3, ana)); }},
      {"with an attachment", [&](MessageTree& t) { t.emplace(4, attached(message(c, 4, ana))); }},
      {"pinned through edit", [&](MessageTree& t) { t.edit(3)->pinned = true; }},
      {"an attachment through edit", [&](MessageTree& t) { t.edit(1)->attachments.emplace_back(); }},
      {"unpinned through find", [&](MessageTree& t) { t.find(1)->second.pinned = false; }},
      {"its attachment dropped through at", [&](MessageTree& t) { t.at(4).attachments.clear(); }},
      {"unpinned through at", [&](MessageTree& t) { t.at(2).pinned = false; }},
      {"replaced", [&](MessageTree& t) { t.insert_or_assign(2, pinned(attached(message(c, 2, ana)))); }},
      {"the oldest let go", [&](MessageTree& t) { t.erase(t.cbegin()); }},
      {"erased by id", [&](MessageTree& t) { t.erase(2); }},
      {"extracted", [&](MessageTree& t) { t.extract(3); }},
      {"many at once",
       [&](MessageTree& t) {
         for (MessageId i = 10; i < 2000; ++i) {
           Message m = i % 7 == 0 ? pinned(message(c, i, ana)) : message(c, i, ana);
           t.emplace(i, i % 5 == 0 ? attached(std::move(m)) : std::move(m));
         }
       }},
      {"a range erased", [&](MessageTree& t) { t.erase(t.lower_bound(100), t.upper_bound(500)); }},
      {"by predicate", [&](MessageTree& t) { erase_if(t, [](const auto& e) { return e.first % 2 == 0; }); }},
      {"cleared", [&](MessageTree& t) { t.clear(); }},
  };
  for (bool read_between : {true, false}) {
    MessageTree t;
    for (const Step& step : steps) {
      step.change(t);
      if (read_between) {
        EXPECT_EQ(t.pinned(), counted_pins(t)) << step.what;
        EXPECT_EQ(t.with_attachments(), counted_attached(t)) << step.what;
      }
    }
    EXPECT_EQ(t.with_attachments(), counted_attached(t)) << "read at the end";
    EXPECT_EQ(t.pinned(), counted_pins(t)) << "read at the end, after the other index";
  }
  // A copy carries its index along.
  MessageTree t;
  t.emplace(5, pinned(message(c, 5, ana)));
  const MessageTree copy = t;
  t.erase(5);
  EXPECT_EQ(copy.pinned(), (std::set<MessageId>{5}));
  EXPECT_TRUE(t.pinned().empty());
}

// The appliers of the service's events keep the index in step.
TEST(MessageTree, TheAppliersKeepThePinnedMessagesInStep) {
  ChatState s = testing::signed_in();
  const Id c = id(10);
  s.messages[c];
  EXPECT_TRUE(insert_message_capped(s.messages[c], pinned(message(c, 1, user(2)))));
  insert_message_capped(s.messages[c], message(c, 2, user(2)));
  apply_pin_update(s, {c, 2, true});
  EXPECT_EQ(s.messages[c].pinned(), (std::set<MessageId>{1, 2}));
  Message edit = message(c, 1, user(2), "editada");
  apply_message_edited(s, edit);  // not pinned any more
  apply_message_deleted(s, {2, c});
  EXPECT_TRUE(s.messages[c].pinned().empty());
  for (MessageId i = 3; i < 3 + message_cap; ++i) insert_message_capped(s.messages[c], pinned(message(c, i, user(2))));
  EXPECT_EQ(s.messages[c].pinned(), counted_pins(s.messages[c])) << "the trimmed ones went";
}

TEST(Counted, AnyAccessThatCouldChangeAFieldGivesItANewRevision) {
  ChatState s = testing::signed_in(0);
  const ChatState& read = s;
  std::uint64_t last = s.online_users.revision();
  const auto moved = [&] {
    const bool changed = s.online_users.revision() != last;
    last = s.online_users.revision();
    return changed;
  };
  EXPECT_FALSE(read.online_users.contains(id(2)));
  EXPECT_FALSE(moved()) << "reading through a const state";
  s.online_users.insert(id(2));
  EXPECT_TRUE(moved());
  s.online_users.find(id(2));
  EXPECT_TRUE(moved()) << "a non-const find could change it";
  IdSet& held = s.online_users;
  held.clear();
  EXPECT_TRUE(moved());
  ChatState copy = s;
  EXPECT_EQ(copy.online_users.revision(), s.online_users.revision()) << "a copy holds the same";
  s.online_users = IdSet{id(3)};
  EXPECT_TRUE(moved());
  EXPECT_NE(copy.online_users.revision(), s.online_users.revision());
  ChatState taken = std::move(copy);
  EXPECT_NE(copy.online_users.revision(), taken.online_users.revision()) << "what is left after a move is another";
}

Member member(std::uint8_t n) {
  Member m;
  m.user = user(n, "Pessoa " + std::to_string(n));
  return m;
}

// The member sections are made once per change of the members or of the
// presence, and follow every such change.
TEST(MemberListIndex, IsKeptUntilTheMembersOrThePresenceChange) {
  ChatState s = testing::signed_in(0);
  const Id server = id(50);
  s.selected_server = server;
  for (std::uint8_t n = 2; n < 12; ++n) s.server_members[server].push_back(member(n));
  const auto first = member_list_index(s);
  ASSERT_TRUE(first);
  EXPECT_EQ(member_list_index(s), first) << "nothing changed: the same answer";
  EXPECT_EQ(first->online, 0u);
  s.online_users.insert(id(4));
  const auto online = member_list_index(s);
  EXPECT_NE(online, first);
  EXPECT_EQ(online->online, 1u);
  ASSERT_EQ(online->sections.size(), 2u);
  EXPECT_EQ(online->sections[0].members, (std::vector<std::uint32_t>{2}));
  s.server_members[server].push_back(member(20));
  EXPECT_EQ(member_list_index(s)->listed, 11u);
  s.user_statuses[id(4)] = UserStatus::invisible;
  EXPECT_EQ(member_list_index(s)->online, 0u) << "an invisible member shows offline";
  EXPECT_NE(member_list_index(s)->revision, online->revision);
}

// An update may hold a server's list while it asks for a channel: what it
// adds to the list is found all the same.
TEST(ChannelIndex, FindsWhatAnUpdateAddsWhileHoldingTheList) {
  ChatState s = testing::signed_in(0);
  const Id server = id(50);
  std::vector<Channel>& list = s.server_channels[server];
  Channel a;
  a.id = id(60);
  a.guild_id = server;
  list.push_back(a);
  ASSERT_EQ(find_channel_by_id(s, id(60)), &s.server_channels.get().at(server)[0]);
  Channel b = a;
  b.id = id(61);
  list.insert(list.begin(), b);  // the list moves, the index does not know
  EXPECT_EQ(find_channel_by_id(s, id(61)), &s.server_channels.get().at(server)[0]);
  EXPECT_EQ(find_channel_by_id(s, id(60)), &s.server_channels.get().at(server)[1]);
  EXPECT_EQ(find_channel_by_id(s, id(99)), nullptr);
}

}  // namespace
}  // namespace tegul::chat
