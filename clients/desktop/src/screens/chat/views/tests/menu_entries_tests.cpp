#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using views::testing::add_conversation;
using views::testing::sample;
using views::testing::Sample;
using views::testing::Screen;

constexpr MessageId first_id = 5000;
constexpr MessageId bruno_message = first_id + 20;  // "Vou levar café."
constexpr MessageId own_message = first_id + 22;

Sample loaded() {
  Sample sm = sample();
  add_conversation(sm);
  MessageTree& tree = sm.state.messages[*sm.state.open_conversation];
  std::erase_if(tree, [](const auto& entry) { return entry.first < first_id + 18 || entry.first > first_id + 23; });
  sm.state.unread_divider.reset();
  sm.state.layer_animations.motion_allowed = false;
  return sm;
}

// Opens the menu of a message and clicks one of its entries; the actions
// the chat update returned.
std::vector<ChatAction> choose(Screen& screen, MessageId id, const std::string& entry) {
  screen.actions();
  screen.send(message(MessageTag::toggle_message_menu, id));
  EXPECT_TRUE(screen.h.find_id("message-menu")) << entry;
  EXPECT_TRUE(screen.h.click_text(entry)) << entry;
  screen.h.frame();
  EXPECT_FALSE(screen.state().message_menu) << entry << " closes the menu";
  return screen.actions();
}

// Edit, copy and pin from the message menu reach what they ask for: the
// edit bar whose Enter saves the new text, the text on the clipboard, and
// the pin and unpin of the message.
TEST(MessageMenu, EditCopyAndPinReachTheirActions) {
  Sample sm = loaded();
  Screen screen(sm.state);
  ChatState& s = screen.state();
  const Id conversation = *s.open_conversation;

  choose(screen, own_message, "Editar");
  ASSERT_TRUE(s.editing);
  EXPECT_EQ(s.editing->message, own_message);
  ASSERT_TRUE(screen.h.find_id("edit-input"));
  EXPECT_TRUE(screen.h.find_text("Editando"));
  ASSERT_TRUE(screen.h.click_id("edit-input"));
  screen.h.press_key(tk::Key::named(tk::Named::End));
  screen.h.type_text("!");
  screen.h.press_key(tk::Key::named(tk::Named::Enter));
  screen.h.frame();
  std::vector<ChatAction> actions = screen.actions();
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::edit_message);
  const std::string before = s.messages[conversation].at(own_message).content;
  EXPECT_EQ(actions[0].as<EditPayload>(), (EditPayload{conversation, own_message, before + "!"}));
  EXPECT_FALSE(s.editing);

  actions = choose(screen, bruno_message, "Copiar texto");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::copy_text);
  EXPECT_EQ(actions[0].as<std::string>(), "Vou levar café.");

  actions = choose(screen, bruno_message, "Fixar");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::pin);
  EXPECT_EQ(actions[0].as<PinPayload>(), (PinPayload{conversation, bruno_message, true}));
  s.messages[conversation].at(bruno_message).pinned = true;  // as the service's event tells
  actions = choose(screen, bruno_message, "Desafixar");
  ASSERT_EQ(actions.size(), 1u);
  ASSERT_EQ(actions[0].tag, ActionTag::pin);
  EXPECT_EQ(actions[0].as<PinPayload>(), (PinPayload{conversation, bruno_message, false}));
}

}  // namespace
}  // namespace tegul::chat::views
