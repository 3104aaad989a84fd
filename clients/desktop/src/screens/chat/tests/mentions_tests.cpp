/*
 * Checks what the chat derives from its state: mention suggestions, the sections of the member
 * list, the unread divider and the fingerprint that tells whether the view must be rebuilt. The
 * tests change the state directly and call the deriving function again, so the results follow from
 * the state at the time of the call. The fixture shares one server with eight members among the
 * mention and section tests.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

Member member(std::uint8_t n, std::string name, std::vector<Role> roles = {}) {
  Member m;
  m.user = user(n, name);
  // The shown name keeps its capitals while the username is lower case, so a test can tell which
  // of the two was inserted.
  m.user.username = to_lower(name);
  m.roles = std::move(roles);
  return m;
}

Role hoisted(std::uint8_t n, std::int32_t position) {
  Role r;
  r.id = id(n);
  r.name = "cargo" + std::to_string(n);
  r.hoist = true;
  r.position = position;
  return r;
}

// Members are pushed in id order, so list[i] holds id i + 1. The nickname "Zeca" therefore belongs
// to id 3.
struct Mentions : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  void SetUp() override {
    s.selected_server = server;
    auto& list = s.server_members[server];
    list.push_back(member(1, "eu"));
    for (std::uint8_t n = 2; n <= 8; ++n) list.push_back(member(n, "Pessoa" + std::to_string(n)));
    list[2].nickname = "Zeca";
  }
};

TEST_F(Mentions, AnAtSignAloneListsFiveOthersAndNicknamesMatch) {
  s.draft = "oi @";
  auto all = mention_suggestions(s);
  // Seven members besides "eu" would match an empty query, but the list stops at five. It starts
  // at id 2 because the user's own entry is left out.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].user_id, id(2));
  s.draft = "oi @ze";
  auto zeca = mention_suggestions(s);
  ASSERT_EQ(zeca.size(), 1u);
  EXPECT_EQ(zeca[0].shown_name, "Zeca");
  // An at sign inside a word, as in a mail address, does not start a mention.
  s.draft = "mail ana@ze";
  EXPECT_TRUE(mention_suggestions(s).empty());
}

TEST_F(Mentions, InsertingKeepsTheTextBeforeTheLastAt) {
  s.draft = "olá @a e @ze";
  EXPECT_EQ(insert_mention(s, id(3)).tag, ActionTag::focus_composer);
  // Text from the last at sign on is replaced by the username, not the nickname, plus a space to
  // type on. The earlier "@a" stays.
  EXPECT_EQ(s.draft, "olá @a e @pessoa3 ");
  EXPECT_TRUE(insert_mention(s, id(99)).is_nothing());
}

TEST_F(Mentions, MembersSitUnderTheirTopHoistedRoleOnlineFirst) {
  auto& list = s.server_members[server];
  Role first = hoisted(90, 1);
  Role third = hoisted(91, 3);
  // Both roles are hoisted, and the lower position wins: position 1 beats 3 although it comes
  // second in the list. Ids 2, 3 and 4 thus share "cargo90", and "cargo91" has nobody left to
  // show.
  list[1].roles = {third, first};
  list[2].roles = {third, first};
  list[3].roles = {first};
  s.online_users.insert(id(4));
  auto sections = *member_list_sections(s);
  ASSERT_EQ(sections[0].title, "cargo90");
  ASSERT_EQ(sections[0].members.size(), 3u);
  EXPECT_EQ(sections[0].members[0]->user.id, id(4)) << "online first";
  EXPECT_EQ(sections[1].title, "Online") << "own user shows online; no section for the position-3 role";
  EXPECT_EQ(sections.back().title, "Offline");
}

TEST(UnreadDivider, CountsOnlyOthersOrdinaryMessagesFromTheNewest) {
  ChatState s = signed_in();
  Id c = id(10);
  s.messages[c][1] = message(c, 1, user(2));
  s.messages[c][2] = message(c, 2, user(2));
  Message event = message(c, 3, user(2));
  event.message_type = records::MessageType::notice_1;
  s.messages[c][3] = event;
  s.messages[c][4] = message(c, 4, user(2));
  s.messages[c][5] = message(c, 5, s.own_user);
  s.unread_divider = UnreadDivider{c, 3};
  // Counting back from the newest, 5 is the user's own and 3 is a notice, so both are skipped.
  // Messages 4, 2 and 1 make up the count of three, and the mark lands on 1. A count of four runs
  // out of stored messages and gives no mark.
  EXPECT_EQ(first_unread_message(s), (UnreadMark{1, 3}));
  s.unread_divider->count = 4;
  EXPECT_FALSE(first_unread_message(s));
}

TEST(ViewFingerprint, FollowsLayersButNotTyping) {
  ChatState s = signed_in();
  auto before = view_fingerprint(s);
  s.draft = "digitando";
  EXPECT_EQ(view_fingerprint(s), before);
  s.switcher = Switcher{};
  EXPECT_NE(view_fingerprint(s), before);
}

TEST(ViewFingerprint, FollowsTheCallStageButNotItsFrames) {
  ChatState s = signed_in();
  s.call_ui = CallUi{};
  // Frames arrive all the time during a call, so they must not change the fingerprint. Tracks and
  // the open participant menu change what is laid out, so they must.
  s.call_ui->snapshot.participants = {{.identity = "me", .tracks = {{"c", false}}}, {.identity = "ana"}};
  const auto before = view_fingerprint(s);
  s.call_ui->snapshot.frames.push_back({.key = "c", .identity = "me"});
  EXPECT_EQ(view_fingerprint(s), before) << "a new frame redraws without a rebuild";
  s.call_ui->snapshot.participants[1].tracks = {{"s", true}};
  const auto shared = view_fingerprint(s);
  EXPECT_NE(shared, before) << "a screen share takes the stage";
  s.call_ui->menu_participant = "ana";
  EXPECT_NE(view_fingerprint(s), shared);
}

TEST(ViewFingerprint, SipHashOneThreeKnownAnswers) {
  // SipHash-1-3 with the reference key 00..0f, worked out apart from this code.
  constexpr std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  const std::string fifteen("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 15);
  // The lengths cover the eight-byte blocks of the hash: nothing, a short tail, exactly one block,
  // one block with the longest tail of seven, and ten bytes of UTF-8.
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"", 0xabac0158050fc4dcULL},
      {"abc", 0x6fce24e8af8146ebULL},
      {"abcdefgh", 0x12d8c08c2ee9e620ULL},
      {fifteen, 0xd320d86d2a519956ULL},
      {"olá mundo", 0xc8961b0c7fbf4c76ULL},
  };
  for (const auto& [data, hash] : cases) EXPECT_EQ(siphash13(k0, k1, data), hash) << data.size() << " bytes";
  EXPECT_EQ(siphash13(1, 2, "abc"), 0x27dfc47cf121981aULL);
}

}  // namespace
}  // namespace tegul::chat
