#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "settings/display.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/root/keys.hpp"
#include "screens/chat/views/root/root.hpp"
#include "fixture.hpp"
#include "themes/avatar_cache.hpp"
#include "themes/pictures.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/fonts.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::add_conversation;
using views::testing::harness;
using views::testing::published;
using views::testing::sample;
using views::testing::Sample;

constexpr MessageId first_id = 5000;

// The sample's conversation cut down to the messages at these positions.
Sample conversation_of(std::initializer_list<std::size_t> keep) {
  Sample sm = sample();
  add_conversation(sm);
  MessageTree& tree = sm.state.messages[*sm.state.open_conversation];
  erase_if(tree, [&](const auto& entry) {
    return std::find(keep.begin(), keep.end(), entry.first - first_id) == keep.end();
  });
  sm.state.unread_divider.reset();
  return sm;
}

Message& message_at(Sample& sm, std::size_t i) { return sm.state.messages[*sm.state.open_conversation].at(first_id + i); }

std::vector<ChatMessage> of_tag(const std::vector<ChatMessage>& all, MessageTag tag) {
  std::vector<ChatMessage> out;
  for (const ChatMessage& m : all)
    if (m.tag == tag) out.push_back(m);
  return out;
}

tk::testing::Harness pane(Sample& sm, tk::Size size = {1000, 1400}) {
  return harness([&sm, size] { return conversation_view(sm.state, size.width, true); }, size);
}

// Days and groups: a day divider above each day's first message; a second
// message of the same author within five minutes shows no name again.
TEST(Feed, GroupsMessagesUnderDayLabels) {
  Sample sm = conversation_of({0, 1, 2, 18, 19});
  auto h = pane(sm);
  EXPECT_TRUE(h.find_text("ONTEM"));
  EXPECT_TRUE(h.find_text("HOJE"));
  EXPECT_TRUE(h.find_text(message_at(sm, 1).content));
  // Ana's two messages of yesterday are one group: her name shows once
  // there, then again today after the day divider.
  const auto first = h.find_text(message_at(sm, 0).content), second = h.find_text(message_at(sm, 1).content);
  ASSERT_TRUE(first && second);
  EXPECT_LT(second->y - first->y, 30) << "the continuation sits right under the first message";
  const auto today = h.find_text("HOJE");
  const auto lia_today = h.find_text(message_at(sm, 18).content);
  ASSERT_TRUE(today && lia_today);
  EXPECT_GT(lia_today->y, today->y);
}

json::Time wall_now;
json::Time wall_clock() { return wall_now; }

// A window left open across midnight: at the next tick, with nothing else
// happening, today's messages stand under "ONTEM", yesterday's under their
// date, and the conversation list's times of the day before read "ontem".
TEST(Feed, AWindowLeftOpenAcrossMidnightTurnsTodayIntoYesterday) {
  const views::testing::LocalZone zone("<-03>3");
  const json::Time before = *json::Time::parse("2025-03-15T02:59:30Z");  // 23:59:30 on the 14th
  const json::Time after = *json::Time::parse("2025-03-15T03:00:30Z");

  Sample feed = conversation_of({0, 1, 2, 18, 19});  // the 13th and the 14th
  wall_now = before;
  feed.state.utc_now = &wall_clock;
  views::testing::Screen on_feed(std::move(feed.state));
  EXPECT_TRUE(on_feed.h.find_text("ONTEM") && on_feed.h.find_text("HOJE"));
  wall_now = after;
  on_feed.send({MessageTag::second_tick, {}});
  EXPECT_TRUE(on_feed.h.find_text("13 MAR"));
  EXPECT_TRUE(on_feed.h.find_text("ONTEM"));
  EXPECT_FALSE(on_feed.h.find_text("HOJE"));

  Sample home = views::testing::home_on(sample().ana);
  wall_now = before;
  home.state.utc_now = &wall_clock;
  views::testing::Screen on_home(std::move(home.state));
  EXPECT_TRUE(on_home.h.find_text("12:17")) << "Ana wrote at 12:17 on the 14th";
  wall_now = after;
  on_home.send({MessageTag::second_tick, {}});
  EXPECT_FALSE(on_home.h.find_text("12:17"));
  EXPECT_TRUE(on_home.h.find_text("qui")) << "Carla wrote on Thursday the 13th";

}

// What the feed's virtual list asked for in its last layout.
// What the rows' last change cost the list with the id, over the layouts since.
tk::widget::VirtualList::State::Work list_work(tk::testing::Harness& h, const std::string& list) {
  struct Read final : tk::Operation {
    explicit Read(const std::string& l) : list(l) {}
    const std::string& list;
    tk::widget::VirtualList::State::Work work;
    void scrollable(tk::operation::Scrollable& state, const std::string* id, tk::Rect, tk::Rect, tk::Vector) override {
      if (auto* s = dynamic_cast<tk::widget::VirtualList::State*>(&state); s && id && *id == list) work = s->work;
    }
  } read(list);
  h.operate(read);
  return read.work;
}

tk::widget::VirtualList::State::Work feed_work(tk::testing::Harness& h) { return list_work(h, "feed"); }

// The open conversation holding `count` messages, the sample's repeated.
void fill_history(Sample& sm, std::size_t count) {
  ChatState& s = sm.state;
  s.unread_divider.reset();
  s.entrance_queue.enabled = false;
  MessageTree& tree = s.messages[*s.open_conversation];
  const MessageTree pattern = tree;
  tree.clear();
  for (MessageId id = 1; tree.size() < count;) {
    for (const auto& [_, m] : pattern) {
      Message copy = m;
      copy.id = id++;
      copy.reply_to.reset();
      copy.created_at.seconds = sm.now.seconds - 60 - std::int64_t(count - tree.size()) * 97;
      tree.emplace(copy.id, std::move(copy));
      if (tree.size() == count) break;
    }
  }
}

// Another person's message at the end, the oldest let go, as a full history
// keeps its length.
Message arrive(Sample& sm) {
  MessageTree& tree = sm.state.messages[*sm.state.open_conversation];
  Message m = tree.rbegin()->second;
  m.id = tree.rbegin()->first + 1;
  m.author = chat::testing::user(3, "Bruno Lima");
  m.content = "Chegou agora, no fim de cem mil";
  m.created_at.seconds += 30;
  m.reactions.clear();
  tree.emplace(m.id, m);
  tree.erase(tree.cbegin());
  return m;
}

// A message arriving in a conversation of 100,000 messages costs its own
// row: one row built and laid out, and the list asks for no other row
// than those that came or went.
TEST(Feed, AnArrivalAmongAHundredThousandMessagesCostsItsOwnRow) {
  Sample sm = sample();
  add_conversation(sm);
  fill_history(sm, 100'000);
  auto h = pane(sm);
  h.check_memoised(false);  // counts builds
  const Message m = arrive(sm);
  tk::lazy_work() = {};
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_TRUE(h.find_text(m.content));
  EXPECT_EQ(tk::lazy_work().built, 2u) << "the new row and its body";
  EXPECT_EQ(tk::lazy_work().laid_out, 2u);
  EXPECT_LE(feed_work(h).keys, 4u) << "the new row's and those of the feed's new start";
  EXPECT_EQ(feed_work(h).made, 1u) << "the other rows in view keep their elements";
}

// On the whole screen, the sidebar and the rail under it read nothing an
// arrival changes: they are kept whole, not built, diffed or laid out again.
TEST(Feed, AnArrivalLeavesTheSidebarAndRailAsTheyWere) {
  Sample sm = sample();
  add_conversation(sm);
  fill_history(sm, 100'000);
  const tk::Size size{1920, 1080};
  auto h = harness([&sm, size] { return chat_view(sm.state, size.width, size.height); }, size);
  h.check_memoised(false);  // counts builds
  const Message m = arrive(sm);
  ++sm.state.screen_revision;  // as the gateway's message does
  tk::lazy_work() = {};
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_TRUE(h.find_text(m.content));
  // Those of the feed, the pane and the screen; were the sidebar and the
  // rail walked, their header, channel list and tiles would count as well.
  EXPECT_LE(tk::lazy_work().diffed, 16u);
  EXPECT_EQ(tk::lazy_work().built, 4u) << "the new row and its body, and what the screen builds afresh at each revision";

  // What the sidebar reads still shows at once, the kept column and a fresh
  // build drawing the same.
  h.check_memoised(true);
  std::vector<Channel>& channels = sm.state.server_channels.edit()[sm.club];
  channels.at(3).name = "spoilers-do-mes";
  ++sm.state.screen_revision;
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_TRUE(h.find_text("spoilers-do-mes"));
  EXPECT_TRUE(h.memo_differences().empty());
}

// The member list beside the feed shows nothing an arrival changes: the
// screen built again makes none of its rows again.
TEST(Feed, AnArrivalLeavesTheMemberListsRowsAsTheyWere) {
  Sample sm = sample();
  add_conversation(sm);
  fill_history(sm, 1000);
  const tk::Size size{1920, 1080};
  auto h = harness([&sm, size] { return chat_view(sm.state, size.width, size.height); }, size);
  h.check_memoised(false);  // counts builds
  h.frame();
  ASSERT_TRUE(h.find_id("members-list"));
  const std::size_t made = list_work(h, "members-list").made;
  ASSERT_GT(made, 3u) << "the rows in view were made once";
  for (int i = 0; i < 3; ++i) {
    const Message m = arrive(sm);
    ++sm.state.screen_revision;  // as the gateway's message does
    h.deliver(message(MessageTag::idle_12));
    h.frame();
    EXPECT_TRUE(h.find_text(m.content));
  }
  EXPECT_EQ(list_work(h, "members-list").made, made);

  // A change the rows show still reaches them.
  Member& first = sm.state.server_members.edit()[sm.club].front();
  first.nickname = "Apelido Novo";
  ++sm.state.screen_revision;
  h.deliver(message(MessageTag::idle_12));
  h.frame();
  EXPECT_TRUE(h.find_text("Apelido Novo"));
}

// The picker opening from the composer, a search in it and its closing
// change the popup and the composer's buttons alone: the screen around them
// is kept, so only the popup's place (and the composer, whose emoji button
// lights) is built again, no feed row is, and the rest is not laid out
// again; what shows is what a fresh build of the screen draws.
TEST(Composer, ThePickerOpensAndClosesOverTheScreenAsItWas) {
  Sample sm = sample();
  add_conversation(sm);
  fill_history(sm, 1000);
  views::testing::Screen screen(sm.state, {1920, 1080});
  tk::testing::Harness& h = screen.h;
  h.check_memoised(false);  // counts builds
  h.frame();
  h.move_to({1100, 500});  // over a message, its hover bar shown
  h.frame();
  const auto picker = [](PickerMessage::Kind kind, std::string text = {}) {
    PickerMessage p;
    p.kind = kind;
    p.text = std::move(text);
    return message(MessageTag::picker, p);
  };
  struct Step {
    const char* what;
    ChatMessage message;
    bool shown;
    std::size_t built;
  };
  const Step steps[] = {
      {"opening", picker(PickerMessage::Kind::open), true, 2},
      {"a search", picker(PickerMessage::Kind::search, "cora"), true, 1},
      {"closing", picker(PickerMessage::Kind::close), false, 2},
  };
  for (const Step& step : steps) {
    const auto feed = feed_work(h);
    tk::lazy_work() = {};
    screen.send(step.message);
    EXPECT_EQ(h.find_id("picker").has_value(), step.shown) << step.what;
    EXPECT_EQ(tk::lazy_work().built, step.built) << step.what;
    EXPECT_LE(tk::lazy_work().laid_out, 3u) << step.what << ": the screen's place, the popup's and the composer";
    EXPECT_EQ(feed_work(h).made, feed.made) << step.what;
    // Drawn as a fresh build of the whole screen draws it.
    const std::uint64_t shown = h.display_list(h.main()).fingerprint();
    screen.send(message(MessageTag::idle_12));
    EXPECT_EQ(h.display_list(h.main()).fingerprint(), shown) << step.what;
  }
}

// A bar appearing above the feed (the find bar, a message pinned) leaves
// the feed where it was scrolled: the rows keep their place on screen.
TEST(Feed, KeepsItsPlaceWhenABarAppearsAboveIt) {
  struct Case {
    const char* bar;
    std::function<void(Sample&)> show;
  };
  const Case cases[] = {
      {"find", [](Sample& sm) { sm.state.find_bar = FindBar{}; }},
      {"pinned", [](Sample& sm) { message_at(sm, 3).pinned = true; }},
  };
  for (const Case& c : cases) {
    Sample sm = sample();
    add_conversation(sm);
    sm.state.unread_divider.reset();
    auto h = pane(sm);
    h.scroll({500, 900}, {tk::ScrollDelta::Unit::Pixels, 0, 500});  // towards older messages
    // A message the view shows now, away from the newest end.
    std::optional<tk::Rect> before;
    std::string shown;
    for (std::size_t i = 0; i < 30 && !before; ++i) {
      const std::string& text = message_at(sm, i).content;
      if (text.empty() || text.size() > 40) continue;
      if (auto r = h.find_text(text); r && r->y > 300 && r->y < 1100) before = r, shown = text;
    }
    ASSERT_TRUE(before) << c.bar;
    c.show(sm);
    h.deliver(message(MessageTag::idle_12));
    const auto after = h.find_text(shown);
    ASSERT_TRUE(after) << c.bar;
    EXPECT_FLOAT_EQ(after->y, before->y) << c.bar;
  }
}

// The new-messages divider stands above the first unread message of others.
TEST(Feed, MarksWhereTheUnreadMessagesBegin) {
  Sample sm = sample();
  add_conversation(sm);
  auto h = pane(sm);
  const auto divider = h.find_text("5 mensagens novas");
  ASSERT_TRUE(divider);
  const auto first_unread = h.find_text(message_at(sm, 35).content);
  const auto last_read = h.find_text(message_at(sm, 34).content);
  ASSERT_TRUE(first_unread && last_read);
  EXPECT_GT(first_unread->y, divider->y);
  EXPECT_LT(last_read->y, divider->y);
}

// Code blocks, custom emoji without their picture, large emoji, reactions,
// replies and edits in one place; a reaction chip toggles the reaction.
// A notice (the plug-in catalogue's, at every start on a server without
// one) floats above the composer: the feed leaves it room, so the last
// message stays in sight whatever the window's size.
TEST(Feed, LeavesRoomForTheNoticeOverItsEnd) {
  Sample sm = sample();
  add_conversation(sm);
  sm.state.notice = "O catálogo de plugins não está disponível no servidor.";
  for (const tk::Size size : {tk::Size{1280, 800}, tk::Size{1000, 620}, tk::Size{800, 480}}) {
    auto h = harness([&] { return chat_view(sm.state, size.width, size.height); }, size);
    const auto notice = h.find_id("information-notice");
    const auto last = h.find_text("Até sábado! \xF0\x9F\x91\x8B");
    ASSERT_TRUE(notice && last) << size.width;
    EXPECT_LE(last->bottom(), notice->y) << size.width << ": the last message ends at " << last->bottom()
                                         << ", the notice begins at " << notice->y;
    if (size.width == 1000) EXPECT_TRUE(views::testing::save_png(h, "feed_under_notice"));
  }
  sm.state.notice.reset();
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  const auto last = h.find_text("Até sábado! \xF0\x9F\x91\x8B");
  const auto input = h.find_id("composer-input");
  ASSERT_TRUE(last && input);
  EXPECT_GT(last->bottom(), input->y - 60) << "without a notice the feed runs down to the composer";
}

TEST(Feed, DrawsTheBodiesOfMessages) {
  Sample sm = conversation_of({9, 10, 12, 14, 15, 19});
  auto h = pane(sm);
  EXPECT_TRUE(h.find_text("import random\nnomes = [\"Ana\", \"Bruno\", \"Carla\", \"Lia\"]\nprint(random.choice(nomes))"));
  EXPECT_TRUE(h.find_text(":livro:"));
  EXPECT_TRUE(h.find_text("\xF0\x9F\x8E\x89"));  // each large emoji on its own
  EXPECT_TRUE(h.find_text("editada"));
  EXPECT_TRUE(h.find_text("4"));  // the count of the laughing reaction
  // The reply quotes the message it answers.
  const std::string quoted = message_at(sm, 14).content;
  EXPECT_TRUE(h.find_text(quoted));
  published(h);
  ASSERT_TRUE(h.click_text("4"));
  const auto reacts = of_tag(published(h), MessageTag::react);
  ASSERT_EQ(reacts.size(), 1u);
  EXPECT_EQ(reacts[0].arg<MessageText>().message, first_id + 12);
  EXPECT_EQ(reacts[0].arg<MessageText>().text, "\xF0\x9F\x98\x82");
}

// In the bubbles density the user's messages stand at the right and the
// others' at the left, reactions under the bubble, and a waiting message at
// the end in its own bubble.
TEST(Feed, DrawsBubbles) {
  Sample sm = conversation_of({30, 31, 32, 33});
  sm.state.prefs.density = settings::Density::bubbles;
  send_queue_push(sm.state.outbox, *sm.state.open_conversation, "Levo a lista de presença", std::nullopt);
  auto h = pane(sm, {1000, 800});
  const auto own = h.find_text(message_at(sm, 31).content), other = h.find_text(message_at(sm, 32).content);
  ASSERT_TRUE(own && other);
  EXPECT_GT(own->x, 500) << "the user's own message on the right";
  EXPECT_LT(other->x, 200) << "another's on the left";
  const auto chip = h.find_text("3"), bubble = h.find_text(message_at(sm, 33).content);
  ASSERT_TRUE(chip && bubble);
  EXPECT_GT(chip->y, bubble->y) << "the reactions under the bubble";
  EXPECT_TRUE(h.find_text("Levo a lista de presença"));
  EXPECT_TRUE(h.find_text("enviando…"));
  EXPECT_TRUE(views::testing::save_png(h, "feed_bubbles"));
}

// For people to look at: joined emoji and skin tones in a message's text, as
// a large emoji line and in reaction chips, each one picture.
TEST(Feed, JoinedEmojiPicture) {
  Sample sm = conversation_of({9, 10});
  const std::string couple = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x91\xA8";
  const std::string fire = "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5";
  const std::string mending = "\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\xA9\xB9";
  const std::string kiss = "\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
                           "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBF";
  const std::string victory = "\xE2\x9C\x8C\xF0\x9F\x8F\xBD";
  Message& text = message_at(sm, 9);
  text.content = "Casal " + couple + ", cora\xC3\xA7\xC3\xA3o " + fire + " e " + mending + ", beijo " + kiss + " e paz " + victory;
  text.reactions = {{couple, 2, true}, {fire, 3, false}, {kiss, 1, false}, {victory, 4, false}};
  message_at(sm, 10).content = couple + fire + kiss + victory;
  message_at(sm, 10).reactions.clear();
  auto h = pane(sm, {1000, 700});
  EXPECT_TRUE(views::testing::save_png(h, "feed_joined_emoji"));
}

// A message of 1 MiB without a single break, and a reply quoting it, cost
// what the feed shows of them, not what they hold: laid out up to the shown
// length at each width they take, and nothing more when the pointer moves
// over them, the feed scrolls or a chip is pressed. The message keeps its
// whole text.
TEST(Feed, AMessageOfAnyLengthCostsWhatItShows) {
  const auto with_text = [](const std::string& content) {
    Sample sm = conversation_of({14, 15});
    message_at(sm, 14).content = content;
    message_at(sm, 15).reply_to->content = content;
    return sm;
  };
  const auto shaped_by = [](Sample& sm) {
    const std::uint64_t before = tk::text_work().units;
    auto h = pane(sm, {1000, 1400});
    h.frame();
    return tk::text_work().units - before;
  };
  Sample small = with_text("aaaa");
  const std::uint64_t small_units = shaped_by(small);
  Sample sm = with_text(std::string(1 << 20, 'a'));
  const std::uint64_t before = tk::text_work().units;
  auto h = pane(sm, {1000, 1400});
  h.frame();
  const std::uint64_t huge_units = tk::text_work().units - before;
  // The text and the quote, each at no more than three widths.
  EXPECT_LE(huge_units - small_units, 2 * 3 * (shown_text_chars + 1)) << "shaped " << huge_units;
  EXPECT_GE(huge_units - small_units, shown_text_chars) << "the start of it is shown";
  EXPECT_EQ(message_at(sm, 14).content.size(), 1u << 20) << "the message keeps its whole text";

  const auto row = h.find_text(std::string(shown_text_chars, 'a') + "\xE2\x80\xA6");
  ASSERT_TRUE(row) << "the text's start is drawn, cut with an ellipsis";
  const auto event_costs = [&](const char* what, const std::function<void()>& act) {
    const std::uint64_t before = tk::text_work().units;
    act();
    h.frame();
    EXPECT_LT(tk::text_work().units - before, shown_text_chars / 4) << what;
  };
  event_costs("a hover", [&] { h.move_to({row->x + 40, row->y + 10}); });
  event_costs("a hover elsewhere", [&] { h.move_to({row->x + 40, row->y - 60}); });
  event_costs("a scroll", [&] { h.scroll({500, 700}, {tk::ScrollDelta::Unit::Pixels, 0, 120}); });
  event_costs("a scroll back", [&] { h.scroll({500, 700}, {tk::ScrollDelta::Unit::Pixels, 0, -120}); });
}

// The drawn paragraph whose text holds `needle`, and where the caret stands
// before a byte of it.
struct Drawn {
  tk::Paragraph paragraph;
  std::string text;
  tk::Point at;
  float x(std::size_t byte) const { return paragraph.caret(byte).x; }
  tk::Rect bounds() const { return {at.x, at.y, paragraph.size().width, paragraph.size().height}; }
};
std::optional<Drawn> drawn_with(tk::testing::Harness& h, std::string_view needle) {
  h.frame();
  for (const auto& command : h.display_list(h.main()).commands()) {
    const auto* t = std::get_if<tk::draw::Text>(&command);
    if (t && t->paragraph.shaped()->text().find(needle) != std::string::npos)
      return Drawn{t->paragraph, t->paragraph.shaped()->text(), t->at};
  }
  return std::nullopt;
}
// Where the caret stands inside a piece of a drawn text: after its first and
// before its last character (its ends touch the runs around it).
std::pair<float, float> inner_ends(const Drawn& d, std::string_view piece) {
  const std::size_t at = d.text.find(piece);
  std::size_t second = at + 1, last = at + piece.size() - 1;
  while ((d.text[second] & 0xC0) == 0x80) ++second;
  while ((d.text[last] & 0xC0) == 0x80) --last;
  return {d.x(second), d.x(last)};
}

// A server name of any direction, or one with a right-to-left override,
// stays apart from the channel's topic after it: the topic reads left to
// right after the name, and a right-to-left name still reads right to left.
TEST(Feed, NamesStandApartFromTheTextAroundThem) {
  struct Case {
    const char* name;
    const char* shown;  // the name's letters as drawn
    const char* topic;
    bool right_to_left;
  };
  const Case cases[] = {
      {"Clube do Livro", "Clube do Livro", "agenda de s\xC3\xA1" "bado", false},
      {"Clube\xE2\x80\xAE" "abc", "Clube\xEF\xBF\xBD" "abc", "agenda de s\xC3\xA1" "bado", false},
      {"\xD9\x86\xD8\xA7\xD8\xAF\xD9\x8A \xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8",
       "\xD9\x86\xD8\xA7\xD8\xAF\xD9\x8A \xD8\xA7\xD9\x84\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8", "agenda 2024", true},
      {"\xD7\x9E\xD7\x95\xD7\xA2\xD7\x93\xD7\x95\xD7\x9F \xD7\xA7\xD7\xA8\xD7\x99\xD7\x90\xD7\x94",
       "\xD7\x9E\xD7\x95\xD7\xA2\xD7\x93\xD7\x95\xD7\x9F \xD7\xA7\xD7\xA8\xD7\x99\xD7\x90\xD7\x94", "leitura 12", true},
  };
  int picture = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sm = conversation_of({0});
    for (records::Guild& g : sm.state.servers)
      if (g.id == *sm.state.selected_server) g.name = c.name;
    for (Channel& ch : sm.state.server_channels[*sm.state.selected_server])
      if (ch.id == *sm.state.open_conversation) ch.topic = c.topic;
    auto h = pane(sm, {1000, 600});
    EXPECT_TRUE(views::testing::save_png(h, "feed_name_apart_" + std::to_string(picture++)));
    const auto subtitle = drawn_with(h, c.topic);
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->text.find("\xE2\x80\xAE"), std::string::npos) << "no override left to act";
    const auto [topic_start, topic_end] = inner_ends(*subtitle, c.topic);
    EXPECT_LT(topic_start, topic_end) << "the topic reads left to right";
    const auto [name_start, name_end] = inner_ends(*subtitle, c.shown);
    EXPECT_GT(topic_start, std::max(name_start, name_end)) << "the topic stands after the name";
    if (c.right_to_left) EXPECT_GT(name_start, name_end) << "the name reads right to left";
    else EXPECT_LT(name_start, name_end);
  }
}

// A link whose address holds a right-to-left override reads as written, and
// the words after it stay in their order.
TEST(Feed, LinksReadAsWritten) {
  Sample sm = conversation_of({0});
  message_at(sm, 0).content = "veja https://exemplo.com/\xE2\x80\xAEgnp.exe agora mesmo";
  auto h = pane(sm, {1000, 600});
  const auto text = drawn_with(h, "gnp.exe");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text.find("\xE2\x80\xAE"), std::string::npos);
  const auto [g, e] = inner_ends(*text, "gnp.exe");
  EXPECT_LT(g, e) << "the address ends in \"gnp.exe\" as sent";
  const auto [a, m] = inner_ends(*text, "agora mesmo");
  EXPECT_GT(a, std::max(g, e));
  EXPECT_LT(a, m);
}

// File names show what would act unseen, on one line, cut to the card;
// the kind follows the file's type and an unknown size is not shown.
TEST(Feed, AttachmentCardsKeepTheirNamesInside) {
  Sample sm = conversation_of({0});
  Message& m = message_at(sm, 0);
  const auto attachment = [](std::uint8_t n, std::string name, std::string type, std::uint64_t size) {
    records::Attachment a;
    a.id = chat::testing::id(n);
    a.filename = std::move(name);
    a.content_type = std::move(type);
    a.size_bytes = size;
    a.url = "/api/attachments/" + a.id.to_string();
    return a;
  };
  const std::string long_name = std::string(5000, 'n') + ".png";
  m.attachments = {attachment(70, "fatura\xE2\x80\xAE" "fdp.exe", "application/octet-stream", 0),
                   attachment(71, "nota\r\nfiscal.png", "image/png", 2048),
                   attachment(72, long_name, "video/mp4", 5 * 1048576),
                   attachment(73, "ata.pdf", "application/pdf", 1048576)};
  auto h = pane(sm, {1000, 900});
  EXPECT_TRUE(views::testing::save_png(h, "feed_attachment_cards"));
  EXPECT_TRUE(h.find_text("Arquivo")) << "a file of no known size: its kind alone";
  EXPECT_TRUE(h.find_text("Imagem \xC2\xB7 2 KB"));
  EXPECT_TRUE(h.find_text("V\xC3\xAD" "deo \xC2\xB7 5,0 MB"));
  EXPECT_TRUE(h.find_text("Arquivo \xC2\xB7 1,0 MB"));

  const auto spoof = drawn_with(h, "fdp.exe");
  ASSERT_TRUE(spoof);
  EXPECT_EQ(spoof->text.find("\xE2\x80\xAE"), std::string::npos);
  const auto [f, e] = inner_ends(*spoof, "fdp.exe");
  EXPECT_LT(f, e) << "\".exe\" is where it is: at the end";
  const auto broken = drawn_with(h, "fiscal.png");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->paragraph.line_count(), 1u);
  EXPECT_NE(broken->text.find("nota\xEF\xBF\xBD\xEF\xBF\xBD" "fiscal"), std::string::npos) << "the line break shows";

  // Each card's name ends before its button, and the button inside the card.
  for (const char* name : {"fdp.exe", "fiscal.png", "nnnnnnnnnn", "ata.pdf"}) {
    SCOPED_TRACE(name);
    const auto shown = drawn_with(h, name);
    ASSERT_TRUE(shown);
    const tk::Rect drawn = shown->bounds();
    // The button's label: the text right of the name, level with the card's middle.
    std::optional<tk::Rect> button;
    for (const char* label : {"Abrir", "Assistir"}) {
      for (const auto& command : h.display_list(h.main()).commands()) {
        const auto* t = std::get_if<tk::draw::Text>(&command);
        if (!t || t->paragraph.shaped()->text() != label || t->at.x <= drawn.x) continue;
        const tk::Rect r{t->at.x, t->at.y, t->paragraph.size().width, t->paragraph.size().height};
        if (std::abs(r.center().y - drawn.bottom()) < 14) button = r;
      }
    }
    ASSERT_TRUE(button);
    EXPECT_LE(drawn.right(), button->x) << "the name stops before the button";
    EXPECT_LE(button->right(), drawn.x - 46 + 340) << "the button inside its 340 px card";
  }
  const auto cut = drawn_with(h, "nnnnnnnnnn");
  EXPECT_TRUE(cut->text.ends_with("\xE2\x80\xA6")) << "the long name cut with an ellipsis";
  EXPECT_LT(cut->text.size(), 300u);
}

// A custom emoji whose picture has not come yet holds its square in a large
// emoji line: a long name is cut to one line inside it, and the message
// below stays clear of it.
TEST(Feed, ALargeEmojiWaitingForItsPictureKeepsToItsSquare) {
  Sample sm = conversation_of({19, 20});
  message_at(sm, 19).content = "<:um_nome_de_emoji_bem_comprido:0f0e0d0c-0b0a-4908-8706-050403020100> \xF0\x9F\x8E\x89";
  auto h = pane(sm, {1000, 600});
  const auto name = drawn_with(h, ":u");
  const auto party = drawn_with(h, "\xF0\x9F\x8E\x89");
  const auto below = drawn_with(h, message_at(sm, 20).content);
  ASSERT_TRUE(name && party && below);
  EXPECT_EQ(name->paragraph.line_count(), 1u);
  EXPECT_TRUE(name->text.ends_with("\xE2\x80\xA6")) << "cut with an ellipsis";
  EXPECT_LE(name->bounds().width, 44);
  EXPECT_LE(name->bounds().right(), party->at.x) << "clear of the emoji after it";
  EXPECT_LE(name->bounds().bottom(), below->at.y) << "clear of the message below";
  EXPECT_TRUE(views::testing::save_png(h, "feed_emoji_waiting"));
}

// Pressing the quote jumps to the quoted message.
TEST(Feed, AReplyJumpsToWhatItQuotes) {
  Sample sm = conversation_of({15});
  auto h = pane(sm);
  published(h);
  ASSERT_TRUE(h.click_text(*message_at(sm, 15).reply_to->content));
  const auto jumps = of_tag(published(h), MessageTag::locate_message);
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[0].arg<MessageId>(), first_id + 14);
}

// Only web links the address check accepts are pressable.
TEST(Feed, OpensOnlyWebLinks) {
  struct Case {
    std::string text;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"https://clubedolivro.example.com/resumos", "https://clubedolivro.example.com/resumos"},
      {"javascript:alert(1)", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
  };
  for (const Case& c : cases) {
    Sample sm = conversation_of({8});
    message_at(sm, 8).content = c.text;
    auto h = pane(sm);
    published(h);
    // The text fills the row: press its first letters.
    const auto text = h.find_text(c.text);
    ASSERT_TRUE(text) << c.text;
    h.click({text->x + 8, text->y + text->height / 2});
    const auto opened = of_tag(published(h), MessageTag::open_link);
    if (c.opened) {
      ASSERT_EQ(opened.size(), 1u) << c.text;
      EXPECT_EQ(opened[0].arg<std::string>(), *c.opened);
    } else {
      EXPECT_TRUE(opened.empty()) << c.text;
    }
  }
}

// A drawn row is built again whenever anything it shows changes, so the
// feed never keeps a stale row; the harness also checks every memoised row
// against a fresh build while it draws.
TEST(Feed, RowsFollowEverythingTheyShow) {
  const std::string first_text = "Bom dia, gente! Alguém já terminou o capítulo 12?";
  const Id cover = chat::testing::id(90);
  struct Change {
    const char* what;
    std::function<void(Sample&)> apply;
    std::vector<std::string> shown, gone;
  };
  const Change changes[] = {
      {"the message edited",
       [](Sample& sm) {
         Message edited = message_at(sm, 0);
         edited.content = "Terminei o capítulo 12";
         insert_message_capped(sm.state.messages[*sm.state.open_conversation], std::move(edited), TrimEnd::oldest);
       },
       {"Terminei o capítulo 12"}, {first_text}},
      {"its picture loaded",
       [&](Sample& sm) {
         std::vector<std::uint8_t> teal;
         for (int i = 0; i < 160 * 90; ++i) teal.insert(teal.end(), {40, 150, 140, 255});
         sm.state.attachment_media.images[cover] = themes::make_image_handle(160, 90, std::move(teal));
       },
       {}, {"Abrir", "capa.png"}},
      {"the language", [](Sample&) { i18n::set_current_language(settings::Language::en); }, {"Open", "TODAY"},
       {"Abrir", "HOJE"}},
      {"the author blocked",
       [](Sample& sm) { sm.state.blocked_users.push_back(message_at(sm, 0).author); },
       {"Mensagem de alguém que você bloqueou"}, {first_text}},
      {"a nickname on the server",
       [](Sample& sm) {
         records::ServerProfile nickname;
         nickname.user_id = message_at(sm, 0).author.id;
         nickname.display_name = "Aninha";
         sm.state.server_profiles[sm.club].by_user[nickname.user_id] = nickname;
       },
       {"Aninha"}, {"Ana Souza"}},
      {"the author renamed", [](Sample& sm) { message_at(sm, 0).author.display_name = "Ana Prado"; }, {"Ana Prado"},
       {"Ana Souza"}},
      {"the author's picture", [](Sample& sm) { views::testing::fetched_avatar(message_at(sm, 0).author); }, {}, {}},
      {"the palette", [](Sample&) { views::testing::set_appearance(1); }, {}, {}},
      {"the accent", [](Sample& sm) { sm.state.prefs.accent = settings::Accent::manga; }, {}, {}},
  };
  for (const Change& change : changes) {
    Sample sm = conversation_of({0});
    message_at(sm, 0).created_at = sm.now;  // today
    message_at(sm, 0).attachments = {{cover, "capa.png", "image/png", 12'000, "https://cdn.example.com/capa.png"}};
    auto h = pane(sm);
    h.frame();
    ASSERT_TRUE(h.find_text("Abrir")) << change.what;
    change.apply(sm);
    h.deliver(ChatMessage{MessageTag::idle_12, {}});  // views again
    h.frame();
    for (const std::string& text : change.shown) EXPECT_TRUE(h.find_text(text)) << change.what << ": " << text;
    for (const std::string& text : change.gone) EXPECT_FALSE(h.find_text(text)) << change.what << ": " << text;
    EXPECT_TRUE(h.memo_differences().empty()) << change.what;
    if (change.what == std::string("its picture loaded")) views::testing::save_png(h, "feed_row_picture_loaded");
    i18n::set_current_language(settings::Language::pt_br);
    views::testing::set_appearance(0);
    themes::avatar_cache_clear();
  }
}

// The pointer over a row asks to mark it hovered; a right press asks for its menu.
TEST(Feed, RowsReportThePointerAndOpenTheirMenu) {
  Sample sm = conversation_of({4});
  auto h = pane(sm);
  published(h);
  const auto row = h.find_text(message_at(sm, 4).content);
  ASSERT_TRUE(row);
  h.move_to({row->x + 5, row->y + 5});
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
  const auto all = published(h);
  const auto hovers = of_tag(all, MessageTag::hover_message);
  ASSERT_FALSE(hovers.empty());
  EXPECT_EQ(hovers.front().arg<std::optional<MessageId>>(), first_id + 4);
  const auto menus = of_tag(all, MessageTag::toggle_message_menu);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].arg<MessageId>(), first_id + 4);
}

// What stands in place of the feed before a conversation is loaded or when it is empty.
TEST(Feed, ShowsWhatStandsInPlaceOfAnEmptyFeed) {
  Sample sm = sample();
  auto loading = pane(sm);
  EXPECT_TRUE(loading.find_text("Carregando mensagens…"));
  sm.state.messages[*sm.state.open_conversation];
  auto empty = pane(sm);
  EXPECT_TRUE(empty.find_text("Boas-vindas ao #boas-vindas"));
  published(empty);
  ASSERT_TRUE(empty.click_text("Oi, pessoal!"));
  const auto fills = of_tag(published(empty), MessageTag::set_draft);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].arg<std::string>(), "Oi, pessoal!");
}

// Beside a call the pane is narrow: the suggestions of an empty direct
// conversation go onto further lines, each whole and on one line.
TEST(Feed, TheSuggestionsOfAnEmptyConversationStayWholeInANarrowPane) {
  constexpr float narrow = 280;
  for (settings::Language language : {settings::Language::pt_br, settings::Language::en, settings::Language::es, settings::Language::ja,
                                       settings::Language::ru, settings::Language::de, settings::Language::fr}) {
    i18n::set_current_language(language);
    Sample sm = sample();
    sm.state.home_selected = true;
    sm.state.open_conversation = sm.ana;
    sm.state.messages[sm.ana].clear();
    auto h = pane(sm, {narrow, 700});
    for (const char* text : {"Oi!", "E aí, tudo bem?", "Bora marcar alguma coisa?"}) {
      const auto at = h.find_text(i18n::tr(text));
      ASSERT_TRUE(at) << int(language) << " " << text;
      EXPECT_LT(at->height, 13 * 1.3f * 1.5f) << i18n::tr(text) << ": one line";
      EXPECT_GE(at->x, 0) << i18n::tr(text);
      EXPECT_LE(at->right(), narrow) << i18n::tr(text);
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The edit bar's title is one line in every language, at 130 % in the pane
// a 800 px window leaves: a hint that does not fit ends in an ellipsis,
// "Editando" stays whole.
TEST(Composer, TheEditBarsTitleStaysOnOneLine) {
  Sample sm = conversation_of({4});
  sm.state.editing = EditingMessage{"Eu também terminei!", first_id + 4};
  for (settings::Language language : {settings::Language::pt_br, settings::Language::ru, settings::Language::de, settings::Language::fr}) {
    i18n::set_current_language(language);
    auto h = harness([&] { return conversation_view(sm.state, 520, true); }, {520, 480}, 130);
    const std::string hints = " · " + i18n::tr("Esc cancela") + " · " + i18n::tr("Enter salva");
    const auto word = h.find_text(i18n::tr("Editando"));
    const auto rest = h.find_text(hints);
    ASSERT_TRUE(word && rest) << int(language);
    EXPECT_LT(rest->height, 13 * 1.3f * 1.3f * 1.5f) << hints << ": one line";
    EXPECT_FLOAT_EQ(rest->y, word->y) << hints;
    EXPECT_LE(rest->right(), 520 - 16 - 12 - 26) << hints << ": before the close button";
    if (language == settings::Language::ru) views::testing::save_png(h, "composer_edit_bar_ru_130");
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// Typing sends the whole text; Enter sends and no key makes a new line.
TEST(Composer, EmitsTheDraftAndSendsOnEnter) {
  Sample sm = conversation_of({0});
  auto h = pane(sm);
  EXPECT_TRUE(h.find_text("Escrever em #boas-vindas"));
  ASSERT_TRUE(h.click_id("composer-input"));
  published(h);
  h.type_text("o");
  auto drafts = of_tag(published(h), MessageTag::draft_changed);
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].arg<std::string>(), "o");
  for (const tk::Modifiers mods : {tk::Modifiers{}, tk::Modifiers{.shift = true}, tk::Modifiers{.ctrl = true}}) {
    h.press_key(tk::Key::named(tk::Named::Enter), mods);
    const auto all = published(h);
    EXPECT_EQ(of_tag(all, MessageTag::send).size(), 1u);
    for (const ChatMessage& m : of_tag(all, MessageTag::draft_changed))
      EXPECT_EQ(m.arg<std::string>().find('\n'), std::string::npos);
  }
}

// The conversation's header is kept from frame to frame while a message
// arrives: in a server channel, a direct conversation and a group, it
// follows a change of anything it shows.
TEST(ConversationHeader, FollowsEverythingItShows) {
  using views::testing::ShownChange;
  const auto header = [](const ChatState& s) { return conversation_view(s, 1000, true); };
  Sample channel = conversation_of({0});
  const Id open = *channel.state.open_conversation, club = channel.club;
  const auto open_channel = [open, club](ChatState& s) -> Channel& {
    for (Channel& c : s.server_channels[club])
      if (c.id == open) return c;
    throw std::logic_error("the open channel");
  };
  views::testing::expect_rows_follow(
      channel.state, header, {1000, 900},
      {
          {"the topic", [&](ChatState& s) { open_channel(s).topic = "Livros do mês"; }, {"Clube do Livro · Livros do mês"},
           {"Clube do Livro"}},
          {"the server's name", [](ChatState& s) { s.servers[0].name = "Clube"; }, {"Clube"}, {"Clube do Livro"}},
          {"muted", [&](ChatState& s) { s.mutes[open] = std::nullopt; }},
          {"the pins open", [](ChatState& s) { s.pins_open = true; }},
          {"the find bar open", [](ChatState& s) { s.find_bar = FindBar{}; }},
          {"the members shown", [](ChatState& s) { s.prefs.show_members = !s.prefs.show_members; }},
          {"no room for the side panel", [](ChatState& s) { s.side_panel_fits = false; }},
          {"reconnecting", [](ChatState& s) { s.reconnect = Reconnect{}; }, {"Reconectando…"}},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }},
      });
  Sample home = sample();
  add_conversation(home);
  home.state.home_selected = true;
  home.state.selected_server.reset();
  using chat::testing::id;
  const Id ana = id(10), bruno = id(11), trail = home.group;
  const auto opened = [](Id conversation, std::function<void(ChatState&)> change) {
    return [conversation, change](ChatState& s) {
      s.open_conversation = conversation;
      change(s);
    };
  };
  ChatState direct = home.state;
  direct.open_conversation = ana;
  views::testing::expect_rows_follow(
      direct, header, {1000, 900},
      {
          {"the person's presence",
           [](ChatState& s) {
             s.online_users.insert(chat::testing::id(2));
             s.user_statuses[chat::testing::id(2)] = UserStatus::idle;
           },
           {"Ausente"}},
          {"the person's picture", [](ChatState& s) { views::testing::fetched_avatar(chat::testing::user(2, "Ana Souza")); }},
          {"typing", [&](ChatState& s) { s.typing[ana] = {TypingEntry{chat::testing::id(2), Instant::max()}}; }, {"digitando…"}},
          {"another conversation", opened(bruno, [](ChatState&) {}), {"Bruno Lima"}},
          {"the group's icon", opened(trail, [&](ChatState& s) {
             s.group_icon_images[trail] = LoadedIcon{"g.png", views::testing::solid_picture(20, 90, 40)};
           })},
          {"the group's menu", opened(trail, [](ChatState& s) { s.group_menu_open = true; }), {"Informações do grupo"}},
          {"a call ringing there", opened(trail, [&](ChatState& s) {
             s.ringing_call = RingingCall{};
             s.ringing_call->invite.channel_id = trail;
           })},
      });
}

// A button's tooltip shows while the pointer rests on it, and not while the
// menu it opened is open, over the button or back on it from the menu.
TEST(ConversationHeader, TheMenuButtonsTooltipStaysAwayWhileItsMenuIsOpen) {
  Sample sm = views::testing::home_on(views::testing::sample().group);
  views::testing::Screen screen(sm.state, {800, 480});
  const auto more = screen.h.find_id("group-more");
  ASSERT_TRUE(more);
  const tk::Point on{more->x + more->width / 2, more->y + more->height / 2};
  screen.h.move_to(on);
  const std::string tip = tr("Mais opções do grupo");
  EXPECT_TRUE(screen.h.find_text(tip)) << "shown under the pointer";
  screen.h.click(on);
  ASSERT_TRUE(screen.state().group_menu_open);
  const auto entry = screen.h.find_text(tr("Informações do grupo"));
  ASSERT_TRUE(entry);
  for (const tk::Point at : {tk::Point{on.x + 1, on.y}, tk::Point{entry->x + 4, entry->y + 4}, on}) {
    screen.h.move_to(at);
    EXPECT_FALSE(screen.h.find_text(tip)) << at.x << "," << at.y;
  }
}

// The composer is kept from frame to frame while a message arrives: it
// follows a change of anything it shows.
TEST(Composer, FollowsEverythingItShows) {
  Sample sm = conversation_of({0});
  const Id open = *sm.state.open_conversation;
  InstalledPlugin plugin;
  plugin.id = "resumo";
  plugin.name = "Resumo";
  plugin.enabled = true;
  plugin.compose_actions = {{"curto", "Encurtar"}};
  const auto staged = [](ChatState& s) {
    s.staged_files.push_back(StagedFile{std::nullopt, "capa.png", std::make_shared<const std::vector<std::uint8_t>>(8, 0)});
  };
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return conversation_view(s, 1000, true); }, {1000, 900},
      {
          {"the draft", [](ChatState& s) { s.draft = "Oi, pessoal"; }},
          {"the channel renamed",
           [&](ChatState& s) {
             for (Channel& c : s.server_channels[sm.club])
               if (c.id == open) c.name = "recados";
           },
           {"Escrever em #recados"}, {"Escrever em #boas-vindas"}},
          {"a reply", [](ChatState& s) { s.reply_to = ReplyTarget{"Ana Souza", "Até amanhã", first_id}; },
           {"Respondendo a", "Até amanhã"}},
          {"an edit", [](ChatState& s) { s.editing = EditingMessage{"Texto novo", first_id}; }, {"Editando"}},
          {"a file staged", staged},
          {"the files being sent", [&](ChatState& s) { staged(s), s.uploading = true; }},
          {"the attach menu open", [](ChatState& s) { s.attach_menu_open = true; }},
          {"the picker open on its GIFs", [](ChatState& s) { s.picker_open = true, s.picker_tab = 3; }},
          {"a plug-in's action", [&](ChatState& s) { s.installed_plugins = {plugin}; }, {"Encurtar"}},
          {"a plug-in running", [&](ChatState& s) { s.installed_plugins = {plugin}, s.plugin_busy = true; }, {"Aguarde…"}},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); },
           {"Message #boas-vindas"}, {"Escrever em #boas-vindas"}},
      });
}

// However many plug-in actions are on, the input keeps room to type in and
// the buttons stay whole inside the composer; those that do not fit scroll
// sideways into view.
TEST(Composer, PluginActionsLeaveTheInputRoomToType) {
  for (const float width : {520.f, 1000.f}) {
    Sample sm = conversation_of({0});
    sm.state.draft = "Oi";
    for (int i = 0; i < 8; ++i) {
      InstalledPlugin plugin;
      plugin.id = "p" + std::to_string(i);
      plugin.name = "Plugin " + std::to_string(i);
      plugin.enabled = true;
      plugin.compose_actions = {{"a", "Revisar ortografia e gramática " + std::to_string(i)}};
      sm.state.installed_plugins.push_back(plugin);
    }
    auto h = pane(sm, {width, 700});
    const auto field = h.find_id("composer-input");
    ASSERT_TRUE(field) << width;
    EXPECT_GE(field->width, width * 0.2f) << width;
    const auto first = h.find_id("plugin-p0-a");
    ASSERT_TRUE(first) << width;
    EXPECT_GT(first->x, field->right()) << width;
    const auto first_label = h.find_text("Revisar ortografia e gramática 0");
    ASSERT_TRUE(first_label) << width;
    EXPECT_LE(first_label->height, 11.5f * 1.3f * 1.5f) << width << ": one line";
    const auto last_label = "Revisar ortografia e gramática 7";
    EXPECT_FALSE(h.find_text(last_label) && h.find_text(last_label)->right() <= width - 16) << width;
    for (int i = 0; i < 40; ++i) h.scroll(first->center(), tk::ScrollDelta{tk::ScrollDelta::Unit::Lines, 0, -3});
    const auto last = h.find_text(last_label);
    ASSERT_TRUE(last) << width;
    EXPECT_LE(last->right(), width - 16) << width << ": scrolled into the composer";
    if (width == 520.f) views::testing::save_png(h, "composer_many_plugin_actions");
    published(h);
    ASSERT_TRUE(h.click_id("composer-input"));
    h.type_text("!");
    EXPECT_EQ(of_tag(published(h), MessageTag::draft_changed).size(), 1u) << width;
  }
}

// The send button shows only for something to send; the edit bar replaces
// it with the save button.
TEST(Composer, ShowsSendOrSaveAsTheStateAsks) {
  Sample sm = conversation_of({4});
  sm.state.draft = "   ";
  auto blank = pane(sm);
  published(blank);
  blank.click_id("composer-input");
  blank.press_key(tk::Key::named(tk::Named::Enter));
  EXPECT_EQ(of_tag(published(blank), MessageTag::send).size(), 1u) << "Enter always asks; the update drops blank drafts";

  sm.state.editing = EditingMessage{"Eu também terminei!", first_id + 4};
  sm.state.reply_to = ReplyTarget{"Ana Souza", "Sábado às 16h pode ser?", first_id + 5};
  auto editing = pane(sm);
  EXPECT_TRUE(editing.find_text("Editando"));
  EXPECT_FALSE(editing.find_text("Respondendo a"));
  EXPECT_TRUE(editing.find_id("edit-input"));
  EXPECT_FALSE(editing.find_id("composer-input"));
  published(editing);
  editing.click_id("edit-input");
  editing.press_key(tk::Key::named(tk::Named::Enter));
  EXPECT_EQ(of_tag(published(editing), MessageTag::submit_edit).size(), 1u);

  sm.state.editing.reset();
  auto replying = pane(sm);
  EXPECT_TRUE(replying.find_text("Respondendo a"));
  EXPECT_TRUE(replying.find_text(" Ana"));
}

// The edit and reply bars keep their preview on one line before the close
// button: a long one ends in an ellipsis, a long word included; a short one
// shows whole.
TEST(Composer, TheBarPreviewEndsBeforeTheCloseButton) {
  const std::string word(120, 'x');
  const std::string words = "Quem puder, traga o livro com as marcações e as perguntas para o encontro de sábado";
  const std::string close = ui::icon_text(assets::icon_x);
  for (const bool editing : {true, false}) {
    for (const std::string& text : {word, words, std::string("Até amanhã")}) {
      Sample sm = conversation_of({4});
      const std::string what = (editing ? "editing " : "replying ") + text;
      if (editing) {
        message_at(sm, 4).content = text;
        sm.state.editing = EditingMessage{text, first_id + 4};
      } else {
        sm.state.reply_to = ReplyTarget{"Ana Souza", text, first_id + 4};
      }
      auto h = pane(sm, {560, 700});
      const auto runs = views::testing::drawn_text_runs(h);
      const auto button = std::ranges::find(runs, close, &tk::testing::DrawnText::text);
      ASSERT_NE(button, runs.end()) << what;
      // The preview beside the close button, not the message in the feed
      // above nor the edit field below, which hold the same text.
      const auto shown = std::ranges::find_if(runs, [&](const auto& r) {
        return r.text.starts_with(text.substr(0, 4)) && r.box.bottom() > button->box.y && r.box.y < button->box.bottom();
      });
      ASSERT_NE(shown, runs.end()) << what;
      EXPECT_LT(shown->box.right(), button->box.x) << what;
      if (text.size() < 20) {
        EXPECT_EQ(shown->text, text) << what;
      } else {
        EXPECT_TRUE(shown->text.ends_with("…")) << what << ": " << shown->text;
      }
    }
  }
}

// Replying to a message of many lines (a code block, a list) keeps the reply
// bar one line high: its lines read on one line, whatever ends them, and the
// composer keeps its height.
TEST(Composer, TheReplyBarShowsAManyLineMessageOnOneLine) {
  Sample sm = conversation_of({4});
  sm.state.reply_to = ReplyTarget{"Ana Souza", "Até amanhã", first_id + 4};
  const float one_line = pane(sm, {800, 480}).find_text("Respondendo a")->y;
  const struct {
    const char* excerpt;
    const char* shown;
  } cases[] = {
      {"```js\nlinha 1\nlinha 2\nlinha 3\nlinha 4\nlinha 5", "```js linha 1 linha 2"},
      {"um\r\ndois\r\ntrês", "um dois três"},
      {"um\xE2\x80\xA8" "dois", "um dois"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.excerpt);
    sm.state.reply_to = ReplyTarget{"Ana Souza", c.excerpt, first_id + 4};
    auto replying = pane(sm, {800, 480});
    const auto runs = views::testing::drawn_text_runs(replying);
    const auto shown = std::ranges::find_if(runs, [&](const auto& r) { return r.text.starts_with(c.shown); });
    ASSERT_NE(shown, runs.end());
    EXPECT_LT(shown->box.height, 13 * 1.3f * 1.5f) << shown->text;
    EXPECT_NEAR(replying.find_text("Respondendo a")->y, one_line, 0.5f) << "the bar as high as for one line";
    if (c.excerpt == cases[0].excerpt) views::testing::save_png(replying, "composer_reply_many_lines");
  }
}

// The send button shows for a draft with text or for staged files, whatever
// their caption, and sends when pressed; a blank draft alone has none.
TEST(Composer, TheSendButtonShowsForTextOrStagedFiles) {
  const std::string send = ui::icon_text(assets::icon_send);
  const struct {
    const char* draft;
    bool files;
    bool shown;
  } cases[] = {
      {"", false, false}, {"  \t", false, false}, {"oi", false, true}, {"", true, true}, {"   ", true, true}, {"veja", true, true},
  };
  for (const auto& c : cases) {
    Sample sm = conversation_of({0});
    sm.state.draft = c.draft;
    if (c.files)
      sm.state.staged_files.push_back(StagedFile{std::nullopt, "capa.png", std::make_shared<const std::vector<std::uint8_t>>(8, 0)});
    auto h = pane(sm);
    const std::string what = std::string("\"") + c.draft + "\"" + (c.files ? " with a file" : "");
    EXPECT_EQ(h.find_text(send).has_value(), c.shown) << what;
    if (!c.shown) continue;
    published(h);
    ASSERT_TRUE(h.click_text(send)) << what;
    EXPECT_EQ(of_tag(published(h), MessageTag::send).size(), 1u) << what;
  }
}

// While the staged files are being sent, the send and attach buttons are
// drawn but do nothing; once the upload ends they send again.
TEST(Composer, TheSendButtonWaitsForTheUpload) {
  Sample sm = conversation_of({0});
  sm.state.draft = "A capa nova";
  sm.state.staged_files.push_back(StagedFile{std::nullopt, "capa.png", std::make_shared<const std::vector<std::uint8_t>>(8, 0)});
  const std::string send = ui::icon_text(assets::icon_send);
  for (const bool uploading : {true, false}) {
    sm.state.uploading = uploading;
    auto h = pane(sm);
    published(h);
    ASSERT_TRUE(h.click_text(send)) << uploading;
    EXPECT_EQ(of_tag(published(h), MessageTag::send).size(), uploading ? 0u : 1u) << uploading;
  }
}

// With the composer focused, the screen's shortcuts type nothing into it
// and still reach the screen's key listener; plain keys type.
TEST(Composer, TypesNothingForTheScreensShortcuts) {
  Sample sm = conversation_of({0});
  auto h = pane(sm);
  ASSERT_TRUE(h.click_id("composer-input"));
  const tk::Modifiers ctrl{.ctrl = true}, ctrl_shift{.shift = true, .ctrl = true}, alt{.alt = true};
  struct Case {
    tk::Key key;
    tk::Modifiers mods;
    MessageTag tag;
  };
  const Case shortcuts[] = {
      {tk::Key::character("k"), ctrl, MessageTag::open_switcher},
      {tk::Key::character("f"), ctrl, MessageTag::find_bar},
      {tk::Key::character(","), ctrl, MessageTag::open_settings},
      {tk::Key::character("n"), ctrl_shift, MessageTag::shortcut},
      {tk::Key::named(tk::Named::ArrowUp), alt, MessageTag::shortcut},
      {tk::Key::character("1"), ctrl, MessageTag::shortcut},
  };
  published(h);
  for (std::size_t i = 0; i < std::size(shortcuts); ++i) {
    const Case& c = shortcuts[i];
    const std::optional<std::string> text =
        c.key.as_character() ? std::optional<std::string>(*c.key.as_character()) : std::nullopt;
    h.press_key(c.key, c.mods, text);
    EXPECT_TRUE(of_tag(published(h), MessageTag::draft_changed).empty()) << "shortcut " << i;
    const auto sent = chat_key_message(tk::KeyPressed{c.key, c.mods, text});
    ASSERT_TRUE(sent) << "shortcut " << i;
    EXPECT_EQ(sent->tag, c.tag) << "shortcut " << i;
  }
  h.type_text("a");
  EXPECT_EQ(of_tag(published(h), MessageTag::draft_changed).size(), 1u);
}

// The composer's buttons: the attach, GIF and emoji buttons ask for their
// popups only while a conversation is open.
TEST(Composer, ButtonsNeedAnOpenConversation) {
  Sample sm = conversation_of({0});
  auto open = pane(sm);
  published(open);
  ASSERT_TRUE(open.click_text("GIF"));
  const auto pickers = of_tag(published(open), MessageTag::picker);
  ASSERT_EQ(pickers.size(), 1u);
  EXPECT_EQ(pickers[0].arg<PickerMessage>().kind, PickerMessage::Kind::open_gifs);

  sm.state.open_conversation.reset();
  auto closed = pane(sm);
  EXPECT_TRUE(closed.find_text("Selecione um canal"));
  published(closed);
  closed.click_text("GIF");
  EXPECT_TRUE(of_tag(published(closed), MessageTag::picker).empty());
}

// The people matching the "@" word at the end of the draft are offered
// above the composer; a click completes the mention.
TEST(Composer, OffersThePeopleAMentionMayName) {
  Sample sm = conversation_of({4});
  for (records::Member& m : sm.state.server_members[sm.club]) {
    if (m.user.display_name == "Ana Souza") m.user.username = "ana";
  }
  sm.state.draft = "oi @an";
  auto h = pane(sm);
  published(h);
  ASSERT_TRUE(h.click_text("Ana Souza (@ana)"));
  const auto picks = of_tag(published(h), MessageTag::insert_mention);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].arg<Id>(), chat::testing::id(2));
  sm.state.picker_open = true;
  auto picker = pane(sm);
  EXPECT_FALSE(picker.find_text("Ana Souza (@ana)")) << "the picker takes the place of the suggestions";
  sm.state.picker_open = false;
  sm.state.draft = "oi ana";
  auto plain_text = pane(sm);
  EXPECT_FALSE(plain_text.find_text("Ana Souza (@ana)"));
}

// The banner stands above the feed exactly while the connection is retried.
TEST(ConnectionBanner, ShowsWhileTheGatewayIsDown) {
  Sample sm = conversation_of({0});
  auto up = pane(sm);
  EXPECT_FALSE(up.find_id("connection-banner"));
  sm.state.connection_state = 2;
  sm.state.reconnect = Reconnect{3, 12};
  auto down = pane(sm);
  EXPECT_TRUE(down.find_id("connection-banner"));
  EXPECT_TRUE(down.find_text("Tentando reconectar em 12 s (tentativa 3). O que você mandar fica na fila."));
  published(down);
  ASSERT_TRUE(down.click_text("Tentar agora"));
  EXPECT_EQ(of_tag(published(down), MessageTag::reconnect_now).size(), 1u);

  // Stopped over a message too large: what happened, and no countdown.
  sm.state.reconnect = Reconnect{3, 0, true};
  auto stopped = pane(sm);
  EXPECT_TRUE(stopped.find_text(
      "O servidor mandou mais dados de uma vez do que o Tegul aceita, e a conexão parou. Tente de novo mais tarde."));
  EXPECT_FALSE(stopped.find_text("Tentando reconectar agora (tentativa 3). O que você mandar fica na fila."));
  EXPECT_TRUE(views::testing::save_png(stopped, "chat_connection_banner_stopped"));
  published(stopped);
  ASSERT_TRUE(stopped.click_text("Tentar agora"));
  EXPECT_EQ(of_tag(published(stopped), MessageTag::reconnect_now).size(), 1u);
}

// Who is typing, in the order they started, without the closing ellipsis.
TEST(TypingLine, NamesThoseTyping) {
  Sample sm = conversation_of({0});
  const Id conversation = *sm.state.open_conversation;
  const Instant later = Instant::clock::now() + std::chrono::hours(1);
  sm.state.typing[conversation] = {{chat::testing::id(3), later}, {chat::testing::id(2), later}};
  auto two = pane(sm);
  EXPECT_TRUE(two.find_text("Bruno Lima e Ana Souza estão digitando"));
  sm.state.typing[conversation].push_back({chat::testing::id(99), later});  // nobody knows them
  auto unknown = pane(sm);
  EXPECT_TRUE(unknown.find_text("Bruno Lima e Ana Souza estão digitando"));
  sm.state.typing[conversation].push_back({chat::testing::id(4), later});
  auto three = pane(sm);
  EXPECT_TRUE(three.find_text("Bruno Lima, Ana Souza e Carla Dias estão digitando"));
  sm.state.typing[conversation].push_back({chat::testing::id(1), later});  // the user, as a member
  auto many = pane(sm);
  EXPECT_TRUE(many.find_text("Várias pessoas estão digitando"));
}

// In the smallest window at the largest text size the search box's words end
// in an ellipsis before its keycap, never cut under it.
TEST(TopBar, TheSearchWordsEndBeforeTheKeycapAtTheLargestTextSize) {
  ChatState state = sample().state;
  state.prefs.text_scale = 130;
  views::testing::Screen screen(std::move(state), {800, 480});
  const auto runs = views::testing::drawn_text_runs(screen.h);
  const auto words = std::ranges::find_if(runs, [](const auto& r) { return r.text.starts_with("Buscar ou"); });
  const auto keycap = std::ranges::find(runs, std::string("Ctrl K"), &tk::testing::DrawnText::text);
  ASSERT_NE(words, runs.end());
  ASSERT_NE(keycap, runs.end());
  EXPECT_TRUE(words->text.ends_with("…")) << words->text;
  EXPECT_FALSE(words->cut) << words->text;
  EXPECT_LT(words->box.right(), keycap->box.x) << words->text;
}

// The top bar: its empty parts move and maximise the window, its controls
// take their own presses, and the bell counts what waits for the user.
TEST(TopBar, MovesTheWindowFromItsEmptyPartsAndCountsWhatWaits) {
  Sample sm = sample();
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  published(h);
  h.click({300, 20});
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::window_drag);
  ASSERT_TRUE(h.click_text("Buscar ou ir para uma conversa"));
  sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::open_switcher);
  EXPECT_FALSE(h.find_text("9+"));

  records::Relationship asked{chat::testing::user(20, "Gil"), records::RelationshipKind::incoming};
  records::Relationship blocked{chat::testing::user(21, "Ivo"), records::RelationshipKind::incoming};
  records::Relationship outgoing{chat::testing::user(22, "Jó"), records::RelationshipKind::outgoing};
  sm.state.relationships = {asked, blocked, outgoing};
  sm.state.blocked_users = {blocked.user};
  for (int i = 0; i < 8; ++i) sm.state.activity_entries.push_back(ActivityEntry{asked.user, {}, {}, i == 0});
  auto counted = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(counted.find_text("8")) << "one request and seven unread entries";
  sm.state.activity_entries.push_back(ActivityEntry{asked.user, {}, {}, false});
  sm.state.activity_entries.push_back(ActivityEntry{asked.user, {}, {}, false});
  auto capped = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(capped.find_text("9+"));
}

// The bar is kept from frame to frame while a message arrives: it follows a
// change of anything it shows.
TEST(TopBar, FollowsEverythingItShows) {
  Sample sm = sample();
  const records::Relationship asked{chat::testing::user(20, "Gil"), records::RelationshipKind::incoming};
  settings::DisplaySettings& display = settings::display_settings();
  const std::uint8_t collection = display.icon_collection.load();
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return chat_view(s, 1280, 800); }, {1280, 800},
      {
          {"a friend request", [&](ChatState& s) { s.relationships.push_back(asked); }, {"1"}},
          {"an unread entry in the inbox",
           [&](ChatState& s) { s.activity_entries.push_back(ActivityEntry{asked.user, {}, {}, false}); }, {"1"}},
          {"the inbox opened", [](ChatState& s) { s.inbox_open = true; }},
          {"the user's name", [](ChatState& s) { s.own_user.display_name = "Bia Rocha"; }, {"BR"}, {"LM"}},
          {"the user's picture", [](ChatState& s) { views::testing::fetched_avatar(s.own_user); }, {}, {"LM"}},
          {"the user's status", [](ChatState& s) { s.own_status = OwnStatus::do_not_disturb; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); },
           {"Search or go to a conversation"}, {"Buscar ou ir para uma conversa"}},
          {"the icon collection", [&](ChatState&) { display.icon_collection.store(collection == 0 ? 1 : 0); }},
      });
  display.icon_collection.store(collection);
}

}  // namespace
}  // namespace tegul::chat::views
