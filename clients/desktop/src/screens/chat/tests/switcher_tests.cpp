// The quick switcher: which rows a query and a tab give, and where picking
// one goes; and the sequence of keys that drives it.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::user;
using Kind = SwitcherTarget::Kind;

// Sets only the fields the switcher tests read; the member count ends up in the row's subtitle, so
// 12 becomes "12 membros".
Guild server(std::uint8_t n, std::string name, std::uint32_t members) {
  Guild g;
  g.id = id(n);
  g.name = std::move(name);
  g.member_count = members;
  return g;
}

// Here n numbers the channel and server the guild it belongs to; the guild id must match the
// server_channels key the channel is stored under.
Channel channel(std::uint8_t n, std::uint8_t server, std::string name, records::ChannelType type, int position) {
  Channel c;
  c.id = id(n);
  c.guild_id = id(server);
  c.name = std::move(name);
  c.channel_type = type;
  c.position = position;
  return c;
}

// User 1 "Eu" in two servers, a direct conversation with Bruna, an unnamed
// group with Bruna and Caio, and friends Bruna (who has the conversation),
// Davi (who has none) and a pending request from Eva.
struct Switching : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so changes one test makes to this state never
  // reach another.
  ChatState s = chat_new(user(1, "Eu"), settings::Settings{});
  UserProfile bruna = user(2, "Bruna");
  UserProfile caio = user(3, "Caio");
  UserProfile davi = user(4, "Davi");

  void SetUp() override {
    bruna.username = "bruna";
    davi.username = "davi";
    s.servers = {server(40, "Jogos", 12), server(41, "Música", 3)};
    using records::ChannelType;
    // The voice channel is there to be left out: the channels tab lists "geral" and "clipes" for
    // this server but not "voz".
    s.server_channels[id(40)] = {channel(50, 40, "geral", ChannelType::text, 0),
                                 channel(51, 40, "voz", ChannelType::voice, 1),
                                 channel(52, 40, "clipes", ChannelType::text, 2)};
    s.server_channels[id(41)] = {channel(53, 41, "rock", ChannelType::text, 0)};
    s.conversations.push_back(testing::direct(10, bruna));
    // With no name set, the group's title is built from its recipients without the own user, "@
    // Bruna, Caio", while the subtitle counts all three people.
    Channel group;
    group.id = id(12);
    group.channel_type = ChannelType::group;
    group.recipients = {s.own_user, bruna, caio};
    s.conversations.push_back(group);
    // Bruna and Eva are here to show what the People tab leaves out: a friend who already has a
    // conversation appears as that conversation, and a pending request gives no row.
    s.relationships = {{bruna, records::RelationshipKind::friend_},
                       {davi, records::RelationshipKind::friend_},
                       {user(5, "Eva"), records::RelationshipKind::incoming}};
  }

  // Writes the switcher straight into the state instead of sending open_switcher, so a test can
  // start from any query and tab. An earlier switcher is replaced whole.
  void open(std::string query, std::uint8_t tab = 0) { s.switcher = Switcher{std::move(query), 0, tab}; }

  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const auto& row : switcher_results(s)) out.push_back(row.title);
    return out;
  }

  // Files the message under its channel and then its own id, so a repeated mid in one channel
  // overwrites the earlier message. The seconds set its creation time.
  Message said(std::uint8_t channel_n, MessageId mid, const UserProfile& author, std::string text, int second) {
    Message m = message(id(channel_n), mid, author, std::move(text));
    m.created_at.seconds = second;
    s.messages[id(channel_n)][mid] = m;
    return m;
  }
};

TEST_F(Switching, RowsFollowTheTabAndTheQuery) {
  struct Case {
    std::uint8_t tab;
    std::string query;
    std::vector<std::string> titles;
  };
  // Tab 0 mixes the kinds, 1 is people, 2 conversations, 3 servers, 4 channels and 5 messages,
  // which need a query; an unknown tab such as 9 gives nothing. Queries are trimmed and compared
  // without regard to case, so "  BRU " finds "Bruna". "MÚSICA" also finds the channel "rock",
  // because the server's name is part of that row's title.
  const std::vector<Case> cases{
      {0, "",
       {"Jogos", "Jogos › # geral", "Jogos › # clipes", "Música", "Música › # rock", "@ Bruna", "@ Bruna, Caio",
        "Davi"}},
      {3, "", {"Jogos", "Música"}},
      {4, "", {"Jogos › # geral", "Jogos › # clipes", "Música › # rock"}},
      {4, "ro", {"Música › # rock"}},
      {2, "  BRU ", {"@ Bruna", "@ Bruna, Caio"}},
      {1, "", {"Davi"}},
      {1, "amigo", {"Davi"}},  // friends match on their subtitle too
      {2, "amigo", {}},
      {0, "MÚSICA", {"Música", "Música › # rock"}},
      {5, "", {}},
      {9, "", {}},
  };
  for (const auto& c : cases) {
    open(c.query, c.tab);
    EXPECT_EQ(titles(), c.titles) << "tab " << int(c.tab) << " query '" << c.query << "'";
  }
  s.switcher.reset();
  EXPECT_TRUE(switcher_results(s).empty()) << "a closed switcher has no rows";
}

TEST_F(Switching, AChannelRowMatchesAcrossItsServerAndNameInAnyCase) {
  // The capital sigma at the end of a word has its own lower-case form, which makes this name a
  // test of how title and query are lowered.
  s.servers.push_back(server(42, "ΟΔΟΣ Clube", 5));
  s.server_channels[id(42)] = {channel(54, 42, "ÁGUA", records::ChannelType::text, 0),
                               channel(55, 42, "Sol", records::ChannelType::text, 1)};
  // The query is matched against the whole title, separator included: "a › # r" runs from the last
  // letter of "Música" to the first of "rock". Typed in capitals, "ΟΔΟΣ" is lowered the same way
  // as the title and matches; typed with an ordinary small sigma it does not.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"jogos \u203a # ge", {"Jogos \u203a # geral"}},
      {"clube \u203a # água", {"ΟΔΟΣ Clube \u203a # ÁGUA"}},
      {"ΟΔΟΣ", {"ΟΔΟΣ Clube", "ΟΔΟΣ Clube \u203a # ÁGUA", "ΟΔΟΣ Clube \u203a # Sol"}},
      {"οδοσ", {}},  // the final sigma stays final in the title
      {"# sol", {"ΟΔΟΣ Clube \u203a # Sol"}},
      {"a \u203a # r", {"Música \u203a # rock"}},
  };
  for (const auto& [query, shown] : cases) {
    open(query, 0);
    EXPECT_EQ(titles(), shown) << query;
  }
}

TEST_F(Switching, RowsSaySizesAndUsernames) {
  open("");
  auto rows = switcher_results(s);
  // Stops the test here if the count is wrong, since the lines below index up to row 7.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].subtitle, "12 membros");
  EXPECT_EQ(rows[1].subtitle, "Jogos");
  // A channel target carries its server as well as its own id; the last field is the message id, 0
  // for rows that are not messages.
  EXPECT_EQ(rows[1].target, (SwitcherTarget{Kind::channel, id(50), id(40), 0}));
  EXPECT_EQ(rows[5].subtitle, "@bruna");
  EXPECT_EQ(rows[6].subtitle, "Grupo · 3 pessoas");
  EXPECT_EQ(rows[7].subtitle, "@davi · amigo");
  // With no conversation to point at, the friend row carries Davi's user id instead.
  EXPECT_EQ(rows[7].target, (SwitcherTarget{Kind::friend_, id(4), std::nullopt, 0}));
}

TEST_F(Switching, TheSelectedServerComesFirstAndTheListStopsAtEightThenFiveMessages) {
  s.selected_server = id(41);
  // Together with the fixture's rows these six servers make 14 candidates for an empty query, well
  // past the limit of eight.
  for (std::uint8_t n = 0; n < 6; ++n) s.servers.push_back(server(static_cast<std::uint8_t>(60 + n), "Extra", 1));
  // Seven matching messages, ids 100 to 106 with rising times: only five may be listed, and 106
  // must lead them.
  for (int i = 0; i < 7; ++i) said(10, 100 + i, bruna, "Música boa", i);
  open("mús");
  auto rows = switcher_results(s);
  // Two ordinary rows, "Música" and its channel "rock", and then the five messages, which is why
  // the first message is rows[2].
  ASSERT_EQ(rows.size(), 2u + 5u);
  EXPECT_EQ(rows[0].title, "Música");
  EXPECT_EQ(rows[2].target, (SwitcherTarget{Kind::message, id(10), std::nullopt, 106}));

  open("");
  rows = switcher_results(s);
  ASSERT_EQ(rows.size(), 8u) << "no query: no message rows";
  EXPECT_EQ(rows[0].title, "Música");
  EXPECT_EQ(rows[2].title, "Jogos");
}

TEST_F(Switching, MessageSearchSkipsBlockedPeopleAndShortQueriesNewestFirst) {
  // Caio's message is the newest match, so it would come first if blocking were not applied. The
  // own user is listed too, to show that the entry is ignored for one's own messages.
  s.blocked_users = {caio, s.own_user};
  // The run of spaces and the line break each come out as a single space in the row's subtitle.
  said(12, 1, bruna, "bolo   de\ncenoura", 10);
  said(12, 2, caio, "bolo de fubá", 30);
  said(50, 3, s.own_user, "sem BOLO hoje", 20);
  said(50, 4, bruna, "pão", 40);

  // One letter is too short for a message search, even though "bolo" contains it.
  EXPECT_TRUE(switcher_message_search(s, "b").empty());
  auto rows = switcher_message_search(s, "bolo");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Jogos · #geral");
  EXPECT_EQ(rows[0].subtitle, "Eu: sem BOLO hoje") << "the own messages stay even when listed as blocked";
  EXPECT_EQ(rows[1].title, "Bruna, Caio");
  EXPECT_EQ(rows[1].subtitle, "Bruna: bolo de cenoura");
  EXPECT_EQ(rows[1].target, (SwitcherTarget{Kind::message, id(12), std::nullopt, 1}));

  open("bolo", 1);
  EXPECT_TRUE(switcher_results(s).empty()) << "the People tab lists no messages";
}

TEST_F(Switching, PickingGoesWhereTheRowLeads) {
  struct Case {
    const char* name;
    std::uint8_t tab;
    std::string query;
    std::int64_t row;
    ChatAction action;
    std::optional<Id> server;
    std::optional<Id> open;
  };
  s.servers.push_back(server(42, "Vazio", 1));  // its channels are not loaded
  // A server row opens its first text channel, 50 for "Jogos"; when no channels are known, it
  // selects the server and asks for them. A friend without a conversation opens nothing yet: the
  // action carries the user's id to open_direct.
  const std::vector<Case> cases{
      {"server", 3, "jogos", 0, {ActionTag::fetch_newest, id(50)}, id(40), id(50)},
      {"server without channels", 3, "vazio", 0, {ActionTag::load_server, id(42)}, id(42), std::nullopt},
      {"channel", 4, "clipes", 0, {ActionTag::fetch_newest, id(52)}, id(40), id(52)},
      {"conversation", 2, "caio", 0, {ActionTag::fetch_newest, id(12)}, std::nullopt, id(12)},
      {"friend", 1, "davi", 0, {ActionTag::open_direct, id(4)}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A pick changes the selection and the open conversation, so the state is saved here and
    // restored after the checks; each case then starts from the fixture's state.
    ChatState before = s;
    open(c.query, c.tab);
    ChatAction action;
    switcher_pick(action, s, c.row);
    EXPECT_EQ(action, c.action) << c.name;
    EXPECT_EQ(s.selected_server, c.server) << c.name;
    EXPECT_EQ(s.open_conversation, c.open) << c.name;
    EXPECT_FALSE(s.switcher) << c.name;
    // True for the conversation case alone: it belongs to no server, so the pick must also bring
    // the home view and its first sidebar tab forward.
    if (c.open && !c.server) {
      EXPECT_TRUE(s.home_selected) << c.name;
      EXPECT_EQ(s.sidebar_tab, 0) << c.name;
    }
    s = std::move(before);
  }
}

TEST_F(Switching, PickingTheSelectedServerOnlyClosesAndRowsPastTheEndDoNothing) {
  s.selected_server = id(40);
  s.open_conversation = id(52);
  open("jogos", 3);
  // The query leaves a single row, so 1 is the first index past the end. A pick outside the list
  // must keep the switcher open, unlike the valid pick below.
  for (std::int64_t row : {1, -1, 99}) {
    ChatAction action;
    switcher_pick(action, s, row);
    EXPECT_TRUE(action.is_nothing());
    EXPECT_TRUE(s.switcher) << "row " << row;
  }
  ChatAction action;
  switcher_pick(action, s, 0);
  EXPECT_TRUE(action.is_nothing());
  EXPECT_FALSE(s.switcher);
  // Channel 52 stays open; picking a server not yet selected would have gone to its first text
  // channel, 50.
  EXPECT_EQ(s.open_conversation, id(52));
}

TEST_F(Switching, PickingALoadedMessageOpensItsConversationAndScrollsToIt) {
  // The message is already in the state, so the pick only has to select server 41, open channel 53
  // and mark message 7 for scrolling and highlighting.
  said(53, 7, bruna, "um solo de guitarra", 5);
  open("solo", 5);
  ChatAction action;
  switcher_pick(action, s, 0);
  EXPECT_EQ(action.tag, ActionTag::reveal_message) << "no page load for a loaded message";
  EXPECT_EQ(s.selected_server, id(41));
  EXPECT_EQ(s.open_conversation, id(53));
  EXPECT_EQ(s.scroll_target, 7u);
  EXPECT_EQ(s.highlighted_message, 7u);
}

TEST_F(Switching, KeysOpenTypeStepAndPick) {
  EXPECT_EQ(chat_update(s, {MessageTag::open_switcher, {}}).tag, ActionTag::focus_switcher);
  EXPECT_TRUE(chat_update(s, {MessageTag::open_switcher, {}}).is_nothing()) << "already open";
  chat_update(s, {MessageTag::switcher_filter, std::uint8_t{4}});
  auto step = [&](std::int64_t delta) { return chat_update(s, {MessageTag::step, delta}); };
  // Each step brings the chosen row into the list's view.
  auto shows = [](std::uint8_t row) { return ChatAction{ActionTag::reveal_switcher_row, row}; };

  // A step against the edge still returns the reveal action, for the row that stays selected.
  EXPECT_EQ(step(-1), shows(0));
  EXPECT_EQ(s.switcher->selected, 0) << "the first row stays selected";
  EXPECT_EQ(step(+1), shows(1));
  step(+1);
  EXPECT_EQ(step(+1), shows(2));
  EXPECT_EQ(s.switcher->selected, 2) << "three channel rows: the last stays selected";

  // A new query moves the selection from row 2 back to 0, and the reveal is sent even though "zzz"
  // matches no row.
  EXPECT_EQ(chat_update(s, {MessageTag::switcher_query, std::string("zzz")}), shows(0)) << "the list back at its top";
  EXPECT_EQ(s.switcher->selected, 0);
  EXPECT_TRUE(step(+1).is_nothing());
  EXPECT_EQ(s.switcher->selected, 0) << "no rows: nothing moves";
  EXPECT_TRUE(chat_update(s, {MessageTag::switcher_pick_selected, {}}).is_nothing());
  EXPECT_TRUE(s.switcher) << "nothing to open";

  // All three channel titles contain an "s", two through "Jogos" and one through "Música", so one
  // step down lands on "clipes".
  chat_update(s, {MessageTag::switcher_query, std::string("s")});
  step(+1);
  EXPECT_EQ(s.switcher->selected, 1);
  ChatAction opened = chat_update(s, {MessageTag::switcher_pick_selected, {}});
  EXPECT_EQ(opened, (ChatAction{ActionTag::fetch_newest, id(52)})) << "Jogos › # clipes";
  EXPECT_FALSE(s.switcher);
  EXPECT_FALSE(layer_is_open(s, LayerKind::switcher));

  // Reopening starts with an empty query on tab 0, not on the channels tab used before; only there
  // is row 5 "@ Bruna".
  chat_update(s, {MessageTag::open_switcher, {}});
  EXPECT_EQ(chat_update(s, {MessageTag::switcher_pick_row, std::int64_t{5}}),
            (ChatAction{ActionTag::fetch_newest, id(10)}))
      << "@ Bruna";
  EXPECT_TRUE(s.home_selected);
}

}  // namespace
}  // namespace tegul::chat
