#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "screens/chat/views/composer/picker.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::loaded_conversation;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId last_message = 5039;

ChatMessage open_picker(std::uint8_t target, MessageId message = 0) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::open;
  p.value = target;
  p.message = message;
  return views::message(MessageTag::picker, p);
}

PickerMessage picker(PickerMessage::Kind kind) {
  PickerMessage p;
  p.kind = kind;
  return p;
}

TEST(Picker, GridHeightFollowsThePane) {
  const std::pair<float, int> cases[] = {{0, 2}, {150, 2}, {283, 2}, {284, 3}, {400, 5}, {600, 5}};
  for (const auto& [width, rows] : cases) EXPECT_EQ(picker_emoji_rows(width), rows) << width;
}

// The hover bar's picker reacts with the emoji clicked and closes.
TEST(Picker, ReactsToTheMessageItWasOpenedFor) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.hovered_message = last_message;
  screen.send(open_picker(1, last_message));
  ASSERT_TRUE(screen.h.find_id("picker"));
  EXPECT_TRUE(screen.h.find_text("Carinhas e emoções")) << "no history: the first group";
  screen.actions();
  const auto grid = screen.h.find_id("palette-grid");
  ASSERT_TRUE(grid);
  std::optional<tk::Point> first_cell;
  for (const tk::Rect& r : views::testing::drawn_texts(screen.h))
    if (!first_cell && grid->contains(r.center())) first_cell = r.center();
  ASSERT_TRUE(first_cell);
  screen.h.click(*first_cell);
  screen.h.frame();
  EXPECT_FALSE(s.picker_open);
  EXPECT_FALSE(screen.h.find_id("picker"));
  const auto actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].tag, ActionTag::react);
}

// Searching narrows the grid; only the rows in view are built however long
// the list; the skin tone shows in the lists; picking for the composer
// writes at the end of the draft and keeps the picker open.
TEST(Picker, SearchesBuildsOnlyVisibleRowsAndWrites) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  s.draft = "bom dia ";
  screen.send(open_picker(0));
  ASSERT_TRUE(screen.h.find_id("picker"));
  const auto grid = screen.h.find_id("palette-grid");
  ASSERT_TRUE(grid);
  std::size_t cells = 0;
  for (const tk::Rect& r : views::testing::drawn_texts(screen.h))
    if (grid->contains(r.center())) ++cells;
  EXPECT_GT(cells, 8u);
  EXPECT_LE(cells, 48u) << "six rows of eight at most";

  ASSERT_TRUE(screen.h.click_id("palette-search"));
  screen.h.type_text("gato");
  screen.h.frame();
  EXPECT_EQ(s.picker_search, "gato");
  EXPECT_TRUE(screen.h.find_text("Resultados"));
  const auto cat = screen.h.find_text("\xF0\x9F\x90\xB1");  // the cat's face
  ASSERT_TRUE(cat);
  screen.h.click(cat->center());
  screen.h.frame();
  EXPECT_EQ(s.draft, "bom dia \xF0\x9F\x90\xB1");
  EXPECT_TRUE(s.picker_open);

  PickerMessage search;
  search.kind = PickerMessage::Kind::search;
  search.text = "zzzzqqq";
  screen.send(views::message(MessageTag::picker, search));
  EXPECT_TRUE(screen.h.find_text("Nenhum emoji com esse nome."));

  ASSERT_TRUE(screen.h.click_text("\xE2\x9C\x8B\xF0\x9F\x8F\xBD"));
  screen.h.frame();
  EXPECT_EQ(s.prefs.palette.tone, 3);
  search.text = "polegar";
  screen.send(views::message(MessageTag::picker, search));
  EXPECT_TRUE(screen.h.find_text("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")) << "the thumb in the chosen tone";
}

// For people to look at: the emoji tab in both palettes.
TEST(Picker, Pictures) {
  for (std::uint8_t mode : {0, 1}) {
    views::testing::set_appearance(mode);
    Sample sm = loaded_conversation();
    Screen screen(sm.state, {1280, 860});
    screen.state().prefs.palette.emoji_used = {{"\xF0\x9F\x94\xA5", 3, 2}, {"\xF0\x9F\x91\x8D", 2, 1}};
    screen.send(open_picker(0));
    EXPECT_TRUE(views::testing::save_png(screen.h, mode ? "picker_emojis_light" : "picker_emojis_dark"));
  }
  views::testing::set_appearance(0);
}

// For people to look at: joined emoji (couple with heart, kiss, heart on
// fire, mending heart, family) and skin tones, each one picture in its cell.
TEST(Picker, JoinedEmojiPicture) {
  Sample sm = loaded_conversation();
  Screen screen(sm.state, {1280, 860});
  screen.state().prefs.palette.emoji_used = {
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x91\xA8", 9, 9},
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x92\x8B\xE2\x80\x8D"
       "\xF0\x9F\x91\xA8",
       8, 8},
      {"\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x94\xA5", 7, 7},
      {"\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\xA9\xB9", 6, 6},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 5, 5},
      {"\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x92\x8B"
       "\xE2\x80\x8D\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBF",
       4, 4},
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6",
       3, 3},
      {"\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88", 2, 2},
  };
  screen.send(open_picker(0));
  EXPECT_TRUE(views::testing::save_png(screen.h, "picker_joined_emoji"));
  // The people in the middle skin tone, the hands among them.
  PickerMessage tone = picker(PickerMessage::Kind::tone);
  tone.value = 3;
  screen.send(views::message(MessageTag::picker, tone));
  PickerMessage people = picker(PickerMessage::Kind::category);
  people.category = 1;
  screen.send(views::message(MessageTag::picker, people));
  EXPECT_TRUE(views::testing::save_png(screen.h, "picker_people_tone"));
}

}  // namespace
}  // namespace tegul::chat::views
