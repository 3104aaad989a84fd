// The picker's own messages: opening for a target, tabs that load the own
// art, search, the highlight and the visible row that the image fetches read.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/update.hpp"
#include "themes/resources.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using Kind = PickerMessage::Kind;

// Sets the kind alone; the helpers below each add the field that their kind reads.
PickerMessage picker(Kind kind) {
  PickerMessage m;
  m.kind = kind;
  return m;
}
// The value is the target: 0 writes into the composer and 1 reacts to the given message. The
// message number therefore matters only with target 1.
PickerMessage open_for(std::uint8_t target, MessageId message = 0, Kind kind = Kind::open) {
  PickerMessage m = picker(kind);
  m.value = target;
  m.message = message;
  return m;
}
// Here the same value field holds the tab instead of a target. Tab 0 has the built-in emojis, 1
// the custom ones and 3 the GIFs.
PickerMessage tab(std::uint8_t value) {
  PickerMessage m = picker(Kind::tab);
  m.value = value;
  return m;
}
PickerMessage search(std::string text) {
  PickerMessage m = picker(Kind::search);
  m.text = std::move(text);
  return m;
}
// A number picks a group of built-in emojis; no value picks the most used list.
PickerMessage category(std::optional<std::uint8_t> group) {
  PickerMessage m = picker(Kind::category);
  m.category = group;
  return m;
}
PickerMessage move(std::int32_t dx, std::int32_t dy) { return picker_move(dx, dy); }
PickerMessage scroll(float offset) {
  PickerMessage m = picker(Kind::scroll);
  m.offset = offset;
  return m;
}
// Passing no art stands for a load that failed.
ArtMessage own_art_loaded(std::optional<records::MyArt> art) {
  ArtMessage m;
  m.kind = ArtMessage::Kind::own_art_loaded;
  m.failed = !art;
  m.art = std::move(art);
  return m;
}

// Own custom emoji i of server 40, named so that they sort by number.
records::CustomEmoji custom_emoji(std::uint8_t i) {
  records::CustomEmoji e;
  e.id = id(i);
  e.guild_id = id(40);
  // Names are sorted as text, so without the zero "e10" would come before "e2". The padding also
  // gives the emojis 1 to 9 a common start, "e0", that a search can pick out.
  e.name = i < 10 ? "e0" : "e";
  e.name += std::to_string(i);
  e.url = "/e/" + std::to_string(i);
  return e;
}

struct PickerUpdate : ::testing::Test {
  ChatState s = testing::signed_in(1);
  void SetUp() override { themes::art_cache_clear(); }
  void TearDown() override { themes::art_cache_clear(); }
  // Marks the art as loaded as well; otherwise switching to an art tab would return a load
  // request.
  void own_emojis(std::uint8_t n) {
    for (std::uint8_t i = 1; i <= n; ++i) s.own_emojis.push_back(custom_emoji(i));
    s.own_art_loaded = true;
  }
};

TEST_F(PickerUpdate, OpeningTogglesPerTargetAndTheGifButtonSwitchesTabs) {
  // One message and what the state must look like after it. The steps share one picker, so each
  // row starts from where the row above left it and their order matters.
  struct Step {
    PickerMessage message;
    bool open;
    std::uint8_t tab;
    MessageId message_id;
  };
  const std::vector<Step> steps{
      {open_for(0), true, 0, 0},
      {open_for(0), false, 0, 0},                     // the same target closes it
      {open_for(1, 7), true, 0, 7},
      {open_for(1, 8), true, 0, 8},                   // another message moves it there
      {open_for(1, 8, Kind::open_gifs), true, 3, 8},  // the GIF button switches tabs
      {open_for(1, 8, Kind::open_gifs), false, 3, 8},
      {open_for(0, 0, Kind::open_gifs), true, 3, 0},
      {open_for(0), false, 3, 0},  // the emoji button closes whatever tab shows
  };
  int n = 0;
  for (const auto& step : steps) {
    // Opening hands the keyboard to the search; closing asks nothing.
    const ChatAction a = picker_update(s, step.message);
    // The focus request may come alone or as the first action of a batch, when opening also asks
    // for something else.
    const bool focuses = a.tag == ActionTag::focus_picker_search ||
                         (a.tag == ActionTag::batch && a.as<ActionList>().front().tag == ActionTag::focus_picker_search);
    EXPECT_EQ(focuses, step.open) << "step " << n;
    if (!step.open) EXPECT_TRUE(a.is_nothing()) << "step " << n;
    EXPECT_EQ(s.picker_open, step.open) << "step " << n;
    EXPECT_EQ(s.picker_tab, step.tab) << "step " << n;
    // A step that closes the picker does not check the message; the value in its row is not
    // compared.
    if (step.open) {
      EXPECT_EQ(s.picker_message, step.message_id) << "step " << n;
    }
    ++n;
  }
}

TEST_F(PickerUpdate, OpeningStartsAFreshListAndClosesTheMenus) {
  // Leftovers of an earlier use, plus two menus that must not stay open along with the picker.
  s.picker_search = "velho";
  s.picker_selected = 9;
  s.picker_first_row = 2;
  s.message_menu = 3;
  s.attach_menu_open = true;
  EXPECT_EQ(picker_update(s, open_for(0)).tag, ActionTag::focus_picker_search) << "typing goes to its search";
  EXPECT_EQ(s.picker_search, "");
  EXPECT_EQ(s.picker_selected, 0u);
  EXPECT_EQ(s.picker_first_row, 0u);
  EXPECT_EQ(s.picker_category, 0) << "nothing used yet: the first group";
  EXPECT_FALSE(s.message_menu);
  EXPECT_FALSE(s.attach_menu_open);

  // An explicit close gives the keyboard back to the composer, unlike closing by the same button
  // again, which asks for nothing.
  EXPECT_EQ(picker_update(s, picker(Kind::close)).tag, ActionTag::focus_composer);
  EXPECT_FALSE(s.picker_open);
  // A single recorded use is enough for the picker to open on the most used list instead of the
  // first group.
  s.prefs.palette.emoji_used.push_back({"😀", 1, 1});
  picker_update(s, open_for(0));
  EXPECT_FALSE(s.picker_category) << "the most used list";
}

TEST_F(PickerUpdate, TheArtTabsLoadTheOwnArtUnlessLoadedOrLoading) {
  picker_update(s, open_for(0));
  // The built-in emojis need nothing from the server.
  EXPECT_TRUE(picker_update(s, tab(0)).is_nothing());
  // Both art tabs share one load. Asking for it sets own_art_loading, so the next tab neither asks
  // again nor queues a reload for later.
  EXPECT_EQ(picker_update(s, tab(1)), (ChatAction{ActionTag::art_request, ArtRequest{}}));
  EXPECT_TRUE(s.own_art_loading);
  EXPECT_TRUE(picker_update(s, tab(2)).is_nothing()) << "already loading";
  EXPECT_FALSE(s.own_art_reload_pending);

  // The failure ends the loading state without marking the art as loaded, so the next visit to an
  // art tab asks again.
  art_update(s, own_art_loaded(std::nullopt), Instant{});
  EXPECT_EQ(picker_update(s, tab(2)).tag, ActionTag::art_request) << "a failed load is tried again";
  // Art with nothing in it still counts as loaded, so a user without any custom art does not cause
  // a request at every visit.
  art_update(s, own_art_loaded(records::MyArt{}), Instant{});
  EXPECT_FALSE(s.own_art_failed);
  EXPECT_TRUE(picker_update(s, tab(1)).is_nothing()) << "loaded";
}

TEST_F(PickerUpdate, SearchIsCutToSixtyCharactersAndRestartsTheList) {
  picker_update(s, open_for(0));
  s.picker_selected = 5;
  s.picker_first_row = 1;
  // The text has 100 characters, the first of them four bytes long. The limit counts characters,
  // so 59 letters stay after the emoji; counting bytes would leave 56.
  std::string text = "😀" + std::string(99, 'a');
  picker_update(s, search(text));
  EXPECT_EQ(s.picker_search, "😀" + std::string(59, 'a'));
  EXPECT_EQ(s.picker_selected, 0u);
  EXPECT_EQ(s.picker_first_row, 0u);

  // Choosing a group drops the search text and goes back to the top, since the old row belonged to
  // another list.
  s.picker_first_row = 4;
  picker_update(s, category(2));
  EXPECT_EQ(s.picker_category, 2);
  EXPECT_EQ(s.picker_search, "");
  EXPECT_EQ(s.picker_first_row, 0u);
}

TEST_F(PickerUpdate, TheHighlightStaysInTheListAndTheGridFollowsIt) {
  // Sixty items in rows of eight fill rows 0 to 6 and put four in row 7.
  own_emojis(60);
  picker_update(s, open_for(0));
  picker_update(s, tab(1));
  struct Case {
    std::int32_t dx, dy;
    std::uint32_t selected, first_row;
  };
  // The new index is the old one plus dx plus eight times dy, held between 0 and 59: 43 + 80 gives
  // 123 and so 59. The window has five rows and moves only when the highlight would leave it, so
  // row 7 makes row 3 the first.
  const std::vector<Case> cases{
      {-1, 0, 0, 0},   // already at the start
      {0, -1, 0, 0},
      {3, 4, 35, 0},   // row 4: still in the five visible rows
      {0, 1, 43, 1},   // row 5: the window moves down by one
      {0, 10, 59, 3},  // clamped to the last item, row 7
      {1, 0, 59, 3},
      {-1, -3, 34, 3},
      {0, -1, 26, 3},
      {0, -1, 18, 2},  // above the window: it starts at that row
  };
  // The moves add up on the same picker, so a case cannot be moved or removed on its own.
  for (const auto& c : cases) {
    picker_update(s, move(c.dx, c.dy));
    EXPECT_EQ(s.picker_selected, c.selected) << c.dx << "," << c.dy;
    EXPECT_EQ(s.picker_first_row, c.first_row) << c.dx << "," << c.dy;
  }

  // Written straight into the state because a search message would reset the highlight. Index 8 is
  // the last of the nine, and a further row down stays there.
  s.picker_search = "e0";  // nine matches
  s.picker_selected = 8;
  picker_update(s, move(0, 1));
  EXPECT_EQ(s.picker_selected, 8u);
  s.picker_search = "nada";
  picker_update(s, move(-1, 0));
  EXPECT_EQ(s.picker_selected, 8u) << "an empty list moves nothing";
}

TEST_F(PickerUpdate, TheBuiltInTabCountsTheGroupOrTheMostUsed) {
  picker_update(s, open_for(0));  // group 0: nothing used yet
  // More than eight items are needed for the next move, one right and one down, to reach index 9
  // without being held back.
  EXPECT_GT(picker_item_count(s), 8u);
  picker_update(s, move(1, 1));
  EXPECT_EQ(s.picker_selected, 9u);
  picker_update(s, category(std::nullopt));  // the most used list, still empty
  EXPECT_EQ(picker_item_count(s), 0u);
  // Thirty emojis have been used but the list shows no more than 24.
  for (int i = 0; i < 30; ++i) s.prefs.palette.emoji_used.push_back({std::to_string(i), 1, 1});
  EXPECT_EQ(picker_item_count(s), 24u);
  picker_update(s, category(250));
  EXPECT_EQ(picker_item_count(s), 0u) << "no such group";
}

// The most used come first by count, then by the latest use; past 48 the
// least used and longest unused makes room.
TEST_F(PickerUpdate, UsesAreCountedAndTheMostUsedComeFirst) {
  settings::PalettePrefs prefs;
  // "c" is used three times, "a" and "b" twice each. The last use of "a" is later, which puts it
  // before "b".
  for (const char* e : {"a", "b", "c", "b", "c", "c", "a"}) record_emoji_use(prefs, e);
  EXPECT_EQ(frequent_emojis(prefs, 24), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(frequent_emojis(prefs, 2).size(), 2u);
  settings::PalettePrefs full;
  for (int i = 0; i < 48; ++i) record_emoji_use(full, std::to_string(i));
  // The second use gives "0" a count of two. When "novo" needs a place, only those used once
  // compete, and "1" is the oldest of them.
  record_emoji_use(full, "0");  // used twice: stays
  record_emoji_use(full, "novo");
  ASSERT_EQ(full.emoji_used.size(), 48u);
  const auto has = [&](const std::string& t) {
    return std::any_of(full.emoji_used.begin(), full.emoji_used.end(), [&](const settings::Used& u) { return u.text == t; });
  };
  EXPECT_TRUE(has("0"));
  EXPECT_FALSE(has("1")) << "the oldest of those used once";
  EXPECT_TRUE(has("novo"));
}

// Picking for a reaction reacts and closes the picker; for the composer the
// emoji goes to the end of the draft and the picker stays; the tone is kept
// within 0 to 5 and shows in the group lists.
TEST_F(PickerUpdate, PickingReactsOrWritesAndTheToneShows) {
  ChatState t = testing::signed_in(1);
  const MessageId target = 77;
  t.messages[*t.open_conversation].emplace(target, testing::message(*t.open_conversation, target, testing::user(2)));
  picker_update(t, open_for(1, target));
  PickerMessage pick = picker(Kind::pick_emoji);
  pick.text = "\xF0\x9F\x98\x80";
  const ChatAction react = picker_update(t, pick);
  EXPECT_EQ(react.tag, ActionTag::react);
  EXPECT_FALSE(t.picker_open);
  // A reaction counts as a use just as a pick for the draft does, and it feeds the most used list
  // checked further down.
  ASSERT_EQ(t.prefs.palette.emoji_used.size(), 1u);

  t.draft = "oi ";
  picker_update(t, open_for(0));
  picker_update(t, pick);
  EXPECT_EQ(t.draft, "oi \xF0\x9F\x98\x80");
  EXPECT_TRUE(t.picker_open);

  PickerMessage tone = picker(Kind::tone);
  // A tone out of range is not refused: 9 is stored as 5 and the settings are still saved.
  tone.value = 9;
  EXPECT_EQ(picker_update(t, tone).tag, ActionTag::save_settings);
  EXPECT_EQ(t.prefs.palette.tone, 5);
  tone.value = 3;
  picker_update(t, tone);
  picker_update(t, search("polegar"));
  const auto results = picker_emoji_results(t);
  // The first four bytes are the thumb and the last four the tone added to it, so the list holds
  // the finished emoji and not the plain one.
  EXPECT_NE(std::find(results.begin(), results.end(), "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), results.end())
      << "the thumb in the medium tone";
  // Tone 3 is still set, yet the most used list gives back the emoji exactly as it was recorded.
  picker_update(t, category(std::nullopt));
  EXPECT_EQ(picker_emoji_results(t).front(), "\xF0\x9F\x98\x80") << "the most used as used";

  picker_update(t, search("zzzzqqq"));
  EXPECT_TRUE(picker_update(t, picker(Kind::pick_selected)).is_nothing()) << "nothing to pick";
}

TEST_F(PickerUpdate, ScrollingSetsTheFirstRowAndAClosedPickerIgnoresEverything) {
  picker_update(s, open_for(0));
  // A row is 38 units high and the offset is rounded down, so 114.5 gives row 3. Converting NaN,
  // infinity or a negative value straight to an unsigned integer is undefined in C++, so these
  // need fixed results: 0 for NaN and below zero, the largest 32-bit value for infinity.
  const std::vector<std::pair<float, std::uint32_t>> offsets{
      {0.0f, 0}, {37.9f, 0}, {38.0f, 1}, {114.5f, 3}, {-50.0f, 0}, {NAN, 0}, {INFINITY, 4294967295u}};
  for (auto [offset, row] : offsets) {
    picker_update(s, scroll(offset));
    EXPECT_EQ(s.picker_first_row, row) << offset;
  }

  picker_update(s, picker(Kind::close));
  // A row the messages below would change: an offset of 400 would give row 10, and a search would
  // go back to 0.
  s.picker_first_row = 2;
  for (const PickerMessage& m : {tab(2), scroll(400.0f), move(0, 1), search("x")}) {
    EXPECT_TRUE(picker_update(s, m).is_nothing());
  }
  EXPECT_EQ(s.picker_tab, 0);
  EXPECT_EQ(s.picker_first_row, 2u);
  EXPECT_EQ(s.picker_search, "");
  EXPECT_FALSE(s.own_art_loading);
}

TEST_F(PickerUpdate, ArrowKeysMoveTheHighlightWhileThePickerIsOpen) {
  own_emojis(20);
  chat_update(s, {MessageTag::picker, open_for(0)});
  chat_update(s, {MessageTag::picker, tab(1)});
  // Goes through chat_update, so the test covers who gets the key as well as the movement itself.
  auto key = [&](std::uint8_t direction) {
    KeyPress press;
    press.named = KeyPress::Named::picker_step;
    press.direction = direction;
    return chat_update(s, {MessageTag::key, press});
  };
  key(1);
  key(1);
  key(0);
  key(2);
  EXPECT_EQ(s.picker_selected, 1u);
  // This is the message that otherwise starts editing the newest own message. While the picker is
  // open it moves by a row of eight instead, from 1 to 9 and back.
  chat_update(s, {MessageTag::step, std::int64_t{1}});
  EXPECT_EQ(s.picker_selected, 9u) << "down goes one row";
  EXPECT_TRUE(chat_update(s, {MessageTag::step, std::int64_t{-1}}).is_nothing());
  EXPECT_EQ(s.picker_selected, 1u);
  EXPECT_FALSE(s.editing) << "up in the picker edits no message";

  s.media_viewer.emplace();
  key(1);
  EXPECT_EQ(s.picker_selected, 1u) << "the viewer takes the key";
  // The viewer is removed so that the picker is what the escape below closes.
  s.media_viewer.reset();

  chat_update(s, {MessageTag::escape, {}});
  EXPECT_FALSE(s.picker_open);
  key(1);
  EXPECT_EQ(s.picker_selected, 1u);
}

TEST_F(PickerUpdate, ThePickedTabAndRowDecideWhichImagesAreFetched) {
  // Without an open conversation no message asks for images, so all jobs come from the picker.
  s.open_conversation.reset();
  chat_update(s, {MessageTag::picker, open_for(0)});
  ChatAction load = chat_update(s, {MessageTag::picker, tab(1)});
  ASSERT_EQ(load.tag, ActionTag::art_request);
  records::MyArt art;
  for (std::uint8_t i = 1; i <= 70; ++i) art.emojis.push_back(custom_emoji(i));
  chat_update(s, {MessageTag::art_fetched, own_art_loaded(art)});

  // Two rows of eight are skipped, so the page starts at index 16, which is emoji 17 because the
  // numbers start at 1. Six jobs are the most that may run at once.
  chat_update(s, {MessageTag::picker, scroll(2 * 38.0f)});
  auto jobs = art_images_to_fetch(s, Instant{});
  ASSERT_EQ(jobs.size(), 6u);
  EXPECT_EQ(jobs.front().id, id(17)) << "the page starts at the third row";

  // The six jobs are still in flight and would leave no place for the search result.
  s.art_in_flight.clear();
  // Trimmed and lower-cased, the text matches only "e07". The search also goes back to the first
  // row; from the third, a single match would be out of view.
  chat_update(s, {MessageTag::picker, search(" E07 ")});
  jobs = art_images_to_fetch(s, Instant{});
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().id, id(7));

  // Cleared so that an empty plan can only come from the closed picker, not from places still
  // taken.
  s.art_in_flight.clear();
  chat_update(s, {MessageTag::picker, picker(Kind::close)});
  EXPECT_TRUE(art_images_to_fetch(s, Instant{}).empty()) << "nothing once the picker closed";
}

}  // namespace
}  // namespace tegul::chat
