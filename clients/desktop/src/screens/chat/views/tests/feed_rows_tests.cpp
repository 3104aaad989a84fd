/*
 * Checks the feed's rows at two levels: the list of items that messages and queued sends turn
 * into, and the rows as they are laid out and drawn. Tests of the first kind change a sample state
 * and compare item lists, or diff a single row's element tree and count what was built. Tests of
 * the second kind finish the state, move it into a Screen and measure the text runs it drew
 * against the feed's rectangle. Because of that move, every edit to the state has to come before
 * the Screen is made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "net/api/service_error.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "tk/widget/lazy.hpp"
#include "ui/colors.hpp"
#include "ui/fonts.hpp"
#include "ui/toolkit_theme.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::add_conversation;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;
using Kind = FeedItem::Kind;

// Flattens items to a string so that two lists compare in one assertion and a mismatch prints
// readably. The kind's number indexes the five letters, so a kind numbered 5 or more would have
// none. A kind numbered 1 that opens a group with id 7 becomes "D+7 ". Day items print their day
// instead of an id, and fields other than these are not compared.
std::string describe(const std::vector<FeedItem>& items) {
  std::string out;
  for (const FeedItem& i : items) {
    out += "nDEMP"[static_cast<int>(i.kind)];
    out += i.opens_group ? "+" : "";
    out += std::to_string(i.kind == Kind::day ? i.day : static_cast<std::int64_t>(i.id)) + " ";
  }
  return out;
}

// Copies the newest message and moves it on by one id, so the tree must not be empty. The id
// equals the key the callers insert under, last key plus one, and both are worked out before the
// insertion happens. Dropping the reply keeps the copy from being a reply just because its source
// was one.
Message next_message(const MessageTree& tree, const UserProfile& author, std::int64_t seconds_later) {
  Message m = std::prev(tree.end())->second;
  m.id = std::prev(tree.end())->first + 1;
  m.author = author;
  m.created_at.seconds += seconds_later;
  m.reply_to.reset();
  return m;
}

// The elements of the memoised parts inside a row's own memoised element.
void inner_parts(const tk::Tree& tree, bool inside, std::vector<const tk::Widget*>& out) {
  using State = tk::widget::Lazy<FeedRowModel>::State;
  // The tag is compared first because the typed state may only be read from a node that holds that
  // type.
  const bool memoised = tree.tag() == tk::Tag::of<State>();
  // Addresses are collected, not contents: a part that was rebuilt to look the same still shows up
  // as a different pointer. The outermost memoised node is left out, since it is the row itself.
  if (memoised && inside) out.push_back(&tree.state<State>().element.widget());
  for (const tk::Tree& child : tree.children()) inner_parts(child, inside || memoised, out);
}

// The pointer coming onto a message row and leaving it builds the row's
// frame and hover bar again; its body (text, pictures, reactions) is the
// element it was, in every density that draws rows as lines.
TEST(FeedRows, AHoverBuildsTheRowAgainButNotItsBody) {
  views::testing::prepare_text();
  const tk::Theme theme = ui::product_toolkit_theme(ui::default_accent);
  for (const auto density : {settings::Density::comfortable, settings::Density::compact}) {
    Sample sm = views::testing::loaded_conversation();
    ChatState& s = sm.state;
    s.prefs.density = density;
    const MessageTree& messages = s.messages.at(*s.open_conversation);
    const std::vector<const OutboxEntry*> pending;
    const std::shared_ptr<const FeedRows> rows = feed_rows_of(s, *s.open_conversation, pending);
    const RowLook look = row_look(s);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const FeedItem& item = (*rows)[i];
      if (item.kind != Kind::message) continue;
      SCOPED_TRACE(std::to_string(item.id) + (density == settings::Density::compact ? " compact" : ""));
      // Reads the state anew at each call, so setting the hovered message before calling is what
      // makes the row lit or plain.
      const auto row_of = [&] { return feed_row_element(feed_row_view(s, look, messages, pending, item, 0)); };
      const tk::Limits limits{{0, 0}, {900, tk::infinite}};
      s.hovered_message.reset();
      const tk::ElementBase left = row_of();
      tk::Tree tree = tk::Tree::make(left);
      tk::layout_child(left, tree, limits, {theme});
      std::vector<const tk::Widget*> before;
      inner_parts(tree, false, before);
      // Goes from plain to lit and back on the same tree, so the body has to survive two diffs in
      // a row, each compared with the parts gathered before the first.
      for (const bool lit : {true, false}) {
        s.hovered_message = lit ? std::optional(item.id) : std::nullopt;
        const tk::ElementBase now = row_of();
        // The counter is shared, so it is cleared right before the diff; what is counted is the
        // work of this diff and layout alone.
        tk::lazy_work() = {};
        tree.diff(now);
        tk::layout_child(now, tree, limits, {theme});
        EXPECT_EQ(tk::lazy_work().built, 1u) << "the row itself is built again";
        std::vector<const tk::Widget*> after;
        inner_parts(tree, false, after);
        // Without this, a row with no memoised parts would pass the next check by comparing two
        // empty lists.
        EXPECT_FALSE(before.empty()) << "the body is memoised apart from the row";
        EXPECT_EQ(after, before) << (lit ? "lit" : "left");
      }
      ++checked;
    }
    // Keeps the test from passing on a sample where the loop skipped nearly everything.
    EXPECT_GT(checked, 10u);
  }
}

// The rows reused from one view to the next come out exactly as a fresh
// walk would make them, whatever changed in between.
TEST(FeedRows, ReusedRowsMatchAFreshWalk) {
  const UserProfile bruno = chat::testing::user(3, "Bruno Lima");
  // One edit made between two views. It gets the whole state as well as the open conversation's
  // messages, because the outbox and the density live outside the tree.
  struct Change {
    const char* what;
    std::function<void(ChatState&, MessageTree&)> apply;
  };
  const Change changes[] = {
      {"nothing", [](ChatState&, MessageTree&) {}},
      {"a message continuing the last group",
       [&](ChatState&, MessageTree& t) { t.emplace(t.rbegin()->first + 1, next_message(t, t.rbegin()->second.author, 20)); }},
      {"another author", [&](ChatState&, MessageTree& t) { t.emplace(t.rbegin()->first + 1, next_message(t, bruno, 20)); }},
      {"the next day", [&](ChatState&, MessageTree& t) { t.emplace(t.rbegin()->first + 1, next_message(t, bruno, 86'400)); }},
      {"the oldest dropped", [](ChatState&, MessageTree& t) { t.erase(t.begin()); }},
      {"oldest dropped and one arrived",
       [&](ChatState&, MessageTree& t) {
         // One out and one in leaves the count as it was, so reuse decided by the number of
         // messages alone would keep stale rows and fail here.
         t.erase(t.begin());
         t.emplace(t.rbegin()->first + 1, next_message(t, bruno, 30));
       }},
      {"the first of a day dropped", [](ChatState&, MessageTree& t) { t.erase(t.begin(), std::next(t.begin(), 18)); }},
      {"one in the middle deleted", [](ChatState&, MessageTree& t) { t.erase(std::next(t.begin(), 20)); }},
      {"a deletion and an arrival",
       [&](ChatState&, MessageTree& t) {
         // Again the count is unchanged, but here the gap is in the middle and the oldest message
         // stays the same.
         t.erase(std::next(t.begin(), 20));
         t.emplace(t.rbegin()->first + 1, next_message(t, bruno, 30));
       }},
      {"a message queued",
       [](ChatState& s, MessageTree&) { send_queue_push(s.outbox, *s.open_conversation, "já vou", std::nullopt); }},
      {"the density", [](ChatState& s, MessageTree&) { s.prefs.density = settings::Density::compact; }},
      {"older messages loaded",
       [](ChatState&, MessageTree& t) {
         // The other arrivals go to the end of the tree; this one gets an id below the first and a
         // time a minute earlier, so it lands at the front.
         Message m = t.begin()->second;
         m.id -= 1;
         m.created_at.seconds -= 60;
         t.emplace(m.id, m);
       }},
  };
  for (const Change& change : changes) {
    // A new sample for each change, so that edits do not pile up from case to case.
    Sample sm = sample();
    add_conversation(sm);
    ChatState& s = sm.state;
    const Id conversation = *s.open_conversation;
    // Asked again for every walk, since one of the changes adds to the outbox and a list taken
    // earlier would lack that entry.
    auto pending = [&] { return outbox_entries_of(s.outbox, conversation); };
    const auto before = feed_rows_of(s, conversation, pending());  // the last view's rows
    // Both ways must agree before the change; a difference found afterwards then comes from the
    // change.
    ASSERT_EQ(describe(before->all()), describe(feed_rows(s, s.messages[conversation], pending()).all()));
    change.apply(s, s.messages[conversation]);
    const auto reused = feed_rows_of(s, conversation, pending());
    const FeedRows fresh = feed_rows(s, s.messages[conversation], pending());
    EXPECT_EQ(describe(reused->all()), describe(fresh.all())) << change.what;
  }
}

// A message more than 300 whole seconds after the last one of its author
// opens a new group, the fraction of a second cut off; the first message of
// a day always does.
TEST(FeedRows, GroupsByAuthorDayAndTime) {
  Sample sm = sample();
  add_conversation(sm);
  ChatState& s = sm.state;
  MessageTree& tree = s.messages[*s.open_conversation];
  const UserProfile ana = tree.begin()->second.author;
  struct Case {
    std::uint32_t first_nanos;
    std::int64_t seconds;  // from the first message's whole second to the second's
    std::uint32_t second_nanos;
    bool opens;
  };
  // Subtracting the whole-second fields alone would fail the third case: they differ by 301, but
  // 301 - 0.9 is 300.1, cut to 300, which is not more than 300. Dropping the sign would fail the
  // last one, where the gap is -301.9 s.
  const Case cases[] = {
      {0, 300, 0, false},
      {0, 300, 900'000'000, false},            // 300.9 s
      {900'000'000, 301, 0, false},            // 300.1 s across a second boundary
      {0, 301, 0, true},
      {500'000'000, 301, 500'000'000, true},   // 301 s
      {100'000'000, 301, 200'000'000, true},   // 301.1 s
      {0, -40, 0, false},                      // an earlier time continues
      {900'000'000, -301, 0, false},
  };
  for (const Case& c : cases) {
    MessageTree t;
    t.emplace(1, tree.begin()->second);
    t.at(1).id = 1;
    t.at(1).created_at.nanos = c.first_nanos;
    // Copied after the first message's nanoseconds are set, so both start from the same whole
    // second and the case's offset is the entire difference between them.
    Message second = t.at(1);
    second.id = 2;
    second.author = ana;
    second.created_at.seconds += c.seconds;
    second.created_at.nanos = c.second_nanos;
    t.emplace(2, second);
    s.unread_divider.reset();
    const FeedRows rows = feed_rows(s, t, {});
    // Index 2 is the second message only while a single item stands before the two messages. The
    // divider is cleared above for this reason, and an extra row would stop the test here instead
    // of checking the wrong item.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].opens_group, c.opens) << c.first_nanos << " then " << c.seconds << " s and " << c.second_nanos;
  }
}

// In compact rows the times keep one line in their column at every text
// size, the largest too.
TEST(FeedRows, CompactTimesKeepOneLineAtEveryTextSize) {
  for (const std::uint16_t text_scale : {std::uint16_t{85}, std::uint16_t{100}, std::uint16_t{130}}) {
    Sample sm = sample();
    add_conversation(sm);
    sm.state.prefs.density = settings::Density::compact;
    sm.state.prefs.text_scale = text_scale;
    Screen screen(std::move(sm.state));
    const auto runs = views::testing::drawn_text_runs(screen.h);
    int times = 0;
    for (const auto& r : runs) {
      // Picks out times by shape, five bytes with a colon in the middle, such as "09:41".
      if (r.text.size() != 5 || r.text[2] != ':') continue;
      ++times;
      // The limit grows with the text: 19.89 at 85, 23.4 at 100 and 30.42 at 130.
      EXPECT_LT(r.box.height, 12 * 1.3f * text_scale / 100.f * 1.5f) << r.text << " on one line at " << text_scale;
    }
    EXPECT_GT(times, 3) << text_scale;
  }
}

// The read mark after the user's own last message in a group stays whole
// inside the feed, clear of its scrollbar, however long the message and
// whatever the row density, in the smallest window and a wide one.
TEST(FeedRows, TheOwnMessagesReadMarkStaysInsideTheFeed) {
  const std::string mark = ui::icon_text(assets::icon_check);
  for (tk::Size size : {tk::Size{800, 480}, tk::Size{1920, 1080}}) {
    for (auto density : {settings::Density::comfortable, settings::Density::compact, settings::Density::bubbles}) {
      for (const char* text : {"Combinado.", "Combinado, levo o livro, as perguntas e o café para todo mundo no sábado à tarde."}) {
        Sample sm = sample();
        add_conversation(sm);
        const Id group = chat::testing::id(15);
        MessageTree& tree = sm.state.messages[group] = sm.state.messages[*sm.state.open_conversation];
        // The messages were copied from another conversation, so their channel is rewritten to
        // match the key they are now stored under.
        tree.edit_all([&](Message& m) { m.channel_id = group; });
        // The newest message is made the user's own, so nothing follows it in its group and the
        // mark belongs to it.
        Message& newest = *tree.edit(tree.rbegin()->first);
        newest.author = sm.state.own_user;
        newest.content = text;
        sm.state.open_conversation = group;
        sm.state.home_selected = true;
        sm.state.selected_server.reset();
        sm.state.prefs.density = density;
        Screen screen(std::move(sm.state), size);
        const tk::Rect feed = *screen.h.find_id("feed");
        const auto runs = views::testing::drawn_text_runs(screen.h);
        const auto drawn = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.text == mark; });
        ASSERT_NE(drawn, runs.end()) << size.width << " " << text;
        const tk::Rect& at = drawn->box;
        EXPECT_GT(at.width, 8) << "whole, not cut";
        EXPECT_LE(at.right(), feed.right() - 10) << size.width << ": clear of the scrollbar";
        EXPECT_GE(at.x, feed.x);
      }
    }
  }
}

// A message that could not be sent keeps its reason and both of its buttons
// whole inside the feed, the longest reason (no connection) in long
// languages included, in the smallest window and a wide one.
TEST(FeedRows, AFailedMessageKeepsItsReasonAndButtonsWholeInsideTheFeed) {
  for (auto language : {settings::Language::pt_br, settings::Language::de, settings::Language::ru}) {
    // Set before the error text is made, because that text is stored in the entry as a finished
    // string.
    i18n::set_current_language(language);
    for (tk::Size size : {tk::Size{800, 480}, tk::Size{1920, 1080}}) {
      for (auto density : {settings::Density::comfortable, settings::Density::compact, settings::Density::bubbles}) {
        Sample sm = sample();
        add_conversation(sm);
        sm.state.prefs.density = density;
        ASSERT_TRUE(send_queue_push(sm.state.outbox, *sm.state.open_conversation, "Chego às oito.", std::nullopt));
        // The push just above put its entry last, so this is the one to mark as failed; no sending
        // takes place.
        OutboxEntry& entry = sm.state.outbox.entries.back();
        entry.state = OutboxState::Failed;
        entry.error_text = net::api_error_text(net::ServiceError::network("refused"));
        Screen screen(std::move(sm.state), size);
        const tk::Rect feed = *screen.h.find_id("feed");
        const auto runs = views::testing::drawn_text_runs(screen.h);
        const std::string where = std::to_string(static_cast<int>(language)) + " " + std::to_string(size.width) + " " +
                                  std::to_string(static_cast<int>(density));
        for (const char* button : {"Tentar de novo", "Descartar"}) {
          // The Portuguese label is the key for the translation, so the run searched for is the
          // label in the language of this round.
          const auto drawn = std::find_if(runs.begin(), runs.end(), [&](const auto& r) { return r.text == i18n::tr(button); });
          ASSERT_NE(drawn, runs.end()) << button << ", " << where;
          EXPECT_LT(drawn->box.height, 12 * 1.3f * 1.5f) << button << " on one line, " << where;
          EXPECT_LE(drawn->box.right(), feed.right()) << button << ", " << where;
        }
        if (size.width == 800 && language != settings::Language::de) {
          // The density's number picks the name, so this list has to keep the order of the enum.
          // Number 2 in Russian is saved as "feed_failed_message_smallest_compact_ru".
          const char* name[] = {"feed_failed_message_smallest_bubbles", "feed_failed_message_smallest",
                                "feed_failed_message_smallest_compact"};
          const std::string suffix = language == settings::Language::ru ? "_ru" : "";
          EXPECT_TRUE(views::testing::save_png(screen.h, std::string(name[static_cast<int>(density)]) + suffix));
        }
        for (const auto& r : runs) {
          // The right edge is left out of this test on purpose of the check below: a run that
          // starts inside and sticks out to the right must still be caught. Runs partly above or
          // below the feed are skipped.
          const bool in_feed = r.box.x >= feed.x && r.box.x < feed.right() && r.box.y >= feed.y && r.box.bottom() <= feed.bottom();
          if (!in_feed) continue;
          EXPECT_LE(r.box.right(), feed.right()) << r.text << ", " << where;
        }
      }
    }
  }
  // The language outlives the test, and other tests look for Portuguese words on the screen.
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
