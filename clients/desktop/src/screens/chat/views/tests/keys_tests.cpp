/*
 * Checks how key presses are sorted on the chat screen: a press can name a shortcut, become a
 * message for the screen, count as text for the composer or pick an entry of the message menu. The
 * functions under test get only a key or text and the modifiers, with no window and no chat state,
 * so the cases don't depend on their order. Most tests walk a table whose first column is printed
 * when a case fails, and an empty optional there means the press must give nothing. Several rows
 * hold AltGr apart from Ctrl with Alt, since on some layouts AltGr is needed to type ordinary
 * characters.
 */
#include <gtest/gtest.h>

#include "screens/chat/views/root/keys.hpp"

namespace tegul::chat::views {
namespace {

using Kind = ChatShortcut::Kind;

// The flags are positional: Shift, Ctrl, Alt, logo, and last the mark of a real AltGr. altgr also
// sets Ctrl and Alt, so only the fifth flag tells it from ctrl_alt.
const tk::Modifiers none{};
const tk::Modifiers ctrl{false, true, false, false, false};
const tk::Modifiers ctrl_shift{true, true, false, false, false};
const tk::Modifiers shift{true, false, false, false, false};
const tk::Modifiers alt{false, false, true, false, false};
const tk::Modifiers ctrl_alt{false, true, true, false, false};
const tk::Modifiers logo{false, false, false, true, false};
const tk::Modifiers altgr{false, true, true, false, true};

// Takes a whole string, not one char, so a case can pass a character of two bytes such as "é" or a
// sequence such as "re".
tk::Key ch(const char* c) { return tk::Key::character(c); }
tk::Key named(tk::Named n) { return tk::Key::named(n); }

// Alt is weighed before Ctrl for the arrows: Ctrl Alt Up steps through conversations, while Ctrl
// Shift Down goes to the unread ones. With "/" the AltGr flag decides: Ctrl and Alt held by hand
// open the shortcut list, AltGr gives no shortcut. Letters match in either case, as "M" and "e"
// show.
TEST(Keys, ShortcutsOfTheChatScreen) {
  const struct {
    const char* what;
    tk::Key key;
    tk::Modifiers mods;
    std::optional<Kind> kind;
    // Rows that leave these out expect zero. The step is -1 for up and 1 for down, and the index
    // counts from zero, so Ctrl 1 gives 0 and Ctrl 9 gives 8.
    std::int32_t step = 0;
    std::uint8_t index = 0;
    std::uint8_t command = 0;
  } cases[] = {
      {"Alt Up", named(tk::Named::ArrowUp), alt, Kind::step_conversation, -1},
      {"Ctrl Alt Up: Alt wins", named(tk::Named::ArrowUp), ctrl_alt, Kind::step_conversation, -1},
      {"Ctrl Shift Down", named(tk::Named::ArrowDown), ctrl_shift, Kind::step_unread, 1},
      {"Shift Up is no shortcut", named(tk::Named::ArrowUp), shift, std::nullopt},
      {"Ctrl /", ch("/"), ctrl, Kind::shortcut_list},
      {"Ctrl Shift ;", ch(";"), ctrl_shift, Kind::shortcut_list},
      {"Ctrl Shift M", ch("M"), ctrl_shift, Kind::call, 0, 0, 2},
      {"Ctrl Shift E", ch("e"), ctrl_shift, Kind::call, 0, 0, 1},
      {"Ctrl Shift D", ch("d"), ctrl_shift, Kind::call, 0, 0, 4},
      {"Ctrl Shift S", ch("s"), ctrl_shift, Kind::call, 0, 0, 6},
      {"Ctrl Shift L", ch("l"), ctrl_shift, Kind::call_layout},
      {"Ctrl Shift N", ch("n"), ctrl_shift, Kind::new_group},
      {"Ctrl Shift O", ch("o"), ctrl_shift, Kind::overlay},
      {"Ctrl Shift X", ch("x"), ctrl_shift, std::nullopt},
      {"Ctrl N", ch("n"), ctrl, Kind::quick_switcher},
      {"Ctrl U", ch("U"), ctrl, Kind::attach},
      {"Ctrl 1", ch("1"), ctrl, Kind::server_at, 0, 0},
      {"Ctrl 9", ch("9"), ctrl, Kind::server_at, 0, 8},
      {"Ctrl 0", ch("0"), ctrl, std::nullopt},
      {"Ctrl +", ch("+"), ctrl, std::nullopt},
      {"Ctrl -", ch("-"), ctrl, std::nullopt},
      {"N without Ctrl", ch("n"), none, std::nullopt},
      {"Ctrl é (two bytes)", ch("é"), ctrl, std::nullopt},
      {"Ctrl Alt / held by hand", ch("/"), ctrl_alt, Kind::shortcut_list},
      {"AltGr Q types / on the Brazilian layout", ch("/"), altgr, std::nullopt},
      {"AltGr 2 types ²", ch("2"), altgr, std::nullopt},
      {"AltGr Up still steps", named(tk::Named::ArrowUp), altgr, Kind::step_conversation, -1},
  };
  for (const auto& c : cases) {
    const auto got = chat_shortcut_for_key(c.key, c.mods);
    // Presence is compared first and ends the test on a mismatch, so the lines below never read an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.kind.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->kind, *c.kind) << c.what;
    // The numbers are checked for every kind, also where the row leaves them out, so a shortcut
    // that has no use for a number must leave it at zero.
    EXPECT_EQ(got->step, c.step) << c.what;
    EXPECT_EQ(got->index, c.index) << c.what;
    EXPECT_EQ(got->command.command, c.command) << c.what;
  }
}

// The table compares tags alone; what a message carries is checked after the loop. Ctrl N shows
// the link to the shortcuts: it arrives wrapped under the shortcut tag, while Ctrl K and Ctrl F
// have tags of their own.
TEST(Keys, PressesBecomeChatMessages) {
  const struct {
    const char* what;
    tk::Key key;
    tk::Modifiers mods;
    std::optional<MessageTag> tag;
  } cases[] = {
      {"Ctrl K", ch("k"), ctrl, MessageTag::open_switcher},
      {"Ctrl Shift K", ch("K"), ctrl_shift, MessageTag::open_switcher},
      {"Ctrl K with Caps Lock", ch("K"), ctrl, MessageTag::open_switcher},
      {"Ctrl F", ch("f"), ctrl, MessageTag::find_bar},
      {"Ctrl Shift F", ch("F"), ctrl_shift, MessageTag::server_menu_action},
      {"Ctrl ,", ch(","), ctrl, MessageTag::open_settings},
      {"Ctrl Shift ,", ch(","), ctrl_shift, MessageTag::open_settings},
      {"Ctrl V", ch("v"), ctrl, MessageTag::paste_attachment},
      {"Ctrl Shift V", ch("V"), ctrl_shift, MessageTag::paste_attachment},
      {"Ctrl N goes through the shortcut", ch("n"), ctrl, MessageTag::shortcut},
      {"Escape", named(tk::Named::Escape), shift, MessageTag::escape},
      {"Shift Up steps", named(tk::Named::ArrowUp), shift, MessageTag::step},
      {"Enter is nothing", named(tk::Named::Enter), none, std::nullopt},
      {"K alone is nothing", ch("k"), none, std::nullopt},
      {"Ctrl Q is nothing", ch("q"), ctrl, std::nullopt},
      {"AltGr V is typing, not a paste", ch("v"), altgr, std::nullopt},
      {"unidentified", tk::Key{}, ctrl, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = chat_key_message(tk::KeyPressed{c.key, c.mods});
    ASSERT_EQ(got.has_value(), c.tag.has_value()) << c.what;
    if (got) EXPECT_EQ(got->tag, *c.tag) << c.what;
  }
  // The step's sign follows the list: up is -1, down is 1, in a 64-bit argument. Reading it with
  // another type than the message was made with would not match.
  EXPECT_EQ(chat_key_message({named(tk::Named::ArrowUp), none})->arg<std::int64_t>(), -1);
  EXPECT_EQ(chat_key_message({named(tk::Named::ArrowDown), none})->arg<std::int64_t>(), 1);
  EXPECT_EQ(chat_key_message({ch("F"), ctrl_shift})->arg<ByteId>().byte, 3) << "search in the shown server";
  EXPECT_EQ(chat_key_message({ch("f"), ctrl})->arg<FindBarMessage>().kind, FindBarMessage::Kind::open);
  EXPECT_TRUE(chat_key_message({ch("f"), ctrl})->arg<FindBarMessage>().text.empty());
}

// Ctrl with Alt counts as typing here even without the AltGr flag, whereas chat_shortcut_for_key
// takes the same pair with "/" as a shortcut. Ctrl, Alt or logo alone never type.
TEST(Keys, OnlyPlainAndAltGrPressesType) {
  EXPECT_EQ(typed_text_for_composer("a", none), "a");
  EXPECT_EQ(typed_text_for_composer("A", shift), "A");
  EXPECT_EQ(typed_text_for_composer("€", ctrl_alt), "€") << "AltGr";
  EXPECT_EQ(typed_text_for_composer("/", altgr), "/");
  EXPECT_FALSE(typed_text_for_composer("a", ctrl));
  EXPECT_FALSE(typed_text_for_composer("a", alt));
  EXPECT_FALSE(typed_text_for_composer("a", logo));
  EXPECT_FALSE(typed_text_for_composer("", none));
  EXPECT_FALSE(typed_text_for_composer("\t", none));
  // One control character refuses the whole text, even after a printable "a".
  EXPECT_FALSE(typed_text_for_composer("a\u0085", none)) << "C1 controls too";
  EXPECT_FALSE(typed_text_for_composer("\x7f", none));
}

// The message menu's keys act only as single characters or Delete; Ctrl
// turns r and e into nothing and c into copying.
TEST(Keys, MessageMenuShortcuts) {
  // The expected codes are 0 for r, 1 for e, 2 for Ctrl C, 3 for Delete and 4 for Shift Delete.
  // Alt silences r, yet the logo key does not silence e.
  const struct {
    const char* what;
    tk::Key key;
    tk::Modifiers mods;
    std::optional<std::uint8_t> code;
  } cases[] = {
      {"r", ch("r"), none, 0},
      {"R", ch("R"), none, 0},
      {"Shift R", ch("R"), shift, 0},
      {"Alt R", ch("r"), alt, std::nullopt},
      {"Ctrl R", ch("r"), ctrl, std::nullopt},
      {"e", ch("e"), none, 1},
      {"logo E", ch("E"), logo, 1},
      {"Ctrl C", ch("c"), ctrl, 2},
      {"Ctrl Shift C", ch("C"), ctrl_shift, 2},
      {"c", ch("c"), none, std::nullopt},
      {"Delete", named(tk::Named::Delete), none, 3},
      {"Ctrl Delete", named(tk::Named::Delete), ctrl, 3},
      {"Shift Delete", named(tk::Named::Delete), shift, 4},
      {"Backspace", named(tk::Named::Backspace), none, std::nullopt},
      {"a composed sequence", ch("re"), none, std::nullopt},
      {"x", ch("x"), none, std::nullopt},
  };
  // The optionals are compared whole, so code 0 for r stays distinct from no code at all.
  for (const auto& c : cases) EXPECT_EQ(message_menu_shortcut(c.key, c.mods), c.code) << c.what;
}

}  // namespace
}  // namespace tegul::chat::views
