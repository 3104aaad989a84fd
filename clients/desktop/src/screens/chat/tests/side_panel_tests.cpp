// The side panel beside the conversation: one flag shows it, its tab is the
// details tab, and the pinned messages of a direct conversation go there
// only when the window leaves the panel room.
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/columns.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::run;
using testing::signed_in;

std::vector<ActionTag> tags_of(const ChatAction& a) {
  if (a.tag != ActionTag::batch) return a.is_nothing() ? std::vector<ActionTag>{} : std::vector<ActionTag>{a.tag};
  std::vector<ActionTag> out;
  for (const ChatAction& inner : a.as<ActionList>()) out.push_back(inner.tag);
  return out;
}

// A direct conversation open on the home view, the side panel hidden.
ChatState home_direct() {
  ChatState s = signed_in();
  s.home_selected = true;
  s.selected_server.reset();
  s.prefs.show_members = false;
  return s;
}

TEST(SidePanel, ChoosingATabShowsThePanelAndThePinnedTabFetchesAfresh) {
  ChatState s = home_direct();
  s.pins[id(10)] = {testing::message(id(10), 1, s.own_user)};
  EXPECT_EQ(tags_of(run(s, MessageTag::set_side_panel, std::uint8_t{1})), std::vector<ActionTag>{ActionTag::save_settings});
  EXPECT_TRUE(s.prefs.show_members);
  EXPECT_EQ(s.details_tab, 1);
  EXPECT_EQ(tags_of(run(s, MessageTag::set_side_panel, std::uint8_t{2})), std::vector<ActionTag>{ActionTag::fetch_pins})
      << "already shown: nothing to save";
  EXPECT_FALSE(s.pins.contains(id(10))) << "the tab shows the loaded pins until the fetch answers";
  EXPECT_TRUE(run(s, MessageTag::set_side_panel, std::uint8_t{7}).is_nothing());
  EXPECT_EQ(s.details_tab, 2);
}

TEST(SidePanel, PinnedMessagesOfADirectConversationGoToThePanelOnlyWhereItFits) {
  ChatState s = home_direct();
  EXPECT_EQ(tags_of(run(s, MessageTag::toggle_pins)), (std::vector<ActionTag>{ActionTag::save_settings, ActionTag::fetch_pins}));
  EXPECT_TRUE(s.prefs.show_members);
  EXPECT_EQ(s.details_tab, 2);
  EXPECT_FALSE(s.pins_open);
  run(s, MessageTag::toggle_pins);
  EXPECT_EQ(s.details_tab, 0) << "pressed again, the panel goes back to its details";
  EXPECT_TRUE(s.prefs.show_members);

  // A window too narrow for the panel shows the pinned messages as the popup.
  ChatState narrow = home_direct();
  narrow.side_panel_fits = false;
  EXPECT_EQ(tags_of(run(narrow, MessageTag::toggle_pins)), std::vector<ActionTag>{ActionTag::fetch_pins});
  EXPECT_TRUE(narrow.pins_open);
  EXPECT_FALSE(narrow.prefs.show_members);

  ChatState nothing_open = home_direct();
  nothing_open.pins_open = true;
  nothing_open.open_conversation.reset();
  run(nothing_open, MessageTag::toggle_pins);
  EXPECT_FALSE(nothing_open.pins_open);
}

TEST(SidePanel, TheWindowLeavesRoomWhenTheConversationKeeps540Pixels) {
  struct Case {
    float width;
    float left, panel;
    bool room;
  };
  for (const Case& c : {Case{800, 224, 200, false}, Case{900, 225, 200, false}, Case{1028, 257, 215.88f, false},
                        Case{1280, 300, 268.8f, true}, Case{1920, 300, 300, true}}) {
    EXPECT_FLOAT_EQ(left_column_width(c.width), c.left) << c.width;
    EXPECT_FLOAT_EQ(side_panel_width(c.width), c.panel) << c.width;
    EXPECT_EQ(side_panel_room(c.width), c.room) << c.width;
  }
  EXPECT_FALSE(side_panel_room(1118)) << "1118 - 279.5 - 234.78 - 64 leaves 539.72";
  EXPECT_TRUE(side_panel_room(1119));
}

}  // namespace
}  // namespace tegul::chat
