/*
 * Translates key presses into chat messages, menu entry numbers and composer text, keeping no
 * state between presses. chat_key_message() is the general path: it asks chat_shortcut_for_key()
 * first and handles Escape, plain arrows and the remaining Ctrl letters only when that finds
 * nothing. The message menu and the composer have functions of their own, which do not go through
 * that path.
 */
#include "screens/chat/views/root/keys.hpp"

#include "models/unicode.hpp"

namespace tegul::chat::views {
namespace {

using Kind = ChatShortcut::Kind;

ChatShortcut plain_shortcut(Kind kind) {
  ChatShortcut s;
  s.kind = kind;
  return s;
}

ChatShortcut call_shortcut(std::uint8_t command) {
  ChatShortcut s;
  s.kind = Kind::call;
  s.command.command = command;
  return s;
}

ChatShortcut stepping(Kind kind, std::int32_t step) {
  ChatShortcut s;
  s.kind = kind;
  s.step = step;
  return s;
}

// A decimal number of ASCII digits after an optional "+", when it fits.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests before multiplying, so the value never wraps: after 1844674407370955161 a final 5
    // still fits and gives the largest 64-bit number, while a 6 is refused.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool has_control(std::string_view text) {
  // The loop has no increment because next_scalar() moves i past the character it reads.
  for (std::size_t i = 0; i < text.size();)
    if (models::is_control(models::next_scalar(text, i))) return true;
  return false;
}

// Ctrl held for a shortcut: AltGr reports Ctrl and Alt too, but a character
// typed with it ("/" is AltGr Q on the Brazilian layout) is typing.
bool ctrl_for_shortcut(const tk::Modifiers& m) { return m.ctrl && !m.altgr; }

}  // namespace

std::optional<ChatShortcut> chat_shortcut_for_key(const tk::Key& key, const tk::Modifiers& m) {
  // Arrows are settled before the Ctrl test, since Alt alone is enough for them. Alt wins when
  // Ctrl and Shift are held too; an arrow with neither combination is left to chat_key_message(),
  // which makes it a plain step.
  if (key.is(tk::Named::ArrowUp) || key.is(tk::Named::ArrowDown)) {
    const std::int32_t step = key.is(tk::Named::ArrowUp) ? -1 : 1;
    if (m.alt) return stepping(Kind::step_conversation, step);
    if (m.ctrl && m.shift) return stepping(Kind::step_unread, step);
    return std::nullopt;
  }
  const std::string* character = key.as_character();
  if (!character || !ctrl_for_shortcut(m)) return std::nullopt;
  // Shift or Caps Lock can deliver a capital, so the letters are compared in lower case.
  const std::string text = models::to_lower(*character);
  // Tested ahead of the Shift branch, so a layout that needs Shift to type either character still
  // reaches the list.
  if (text == ";" || text == "/") return plain_shortcut(Kind::shortcut_list);
  if (m.shift) {
    // Also guards the text[0] below against an empty string.
    if (text.size() != 1) return std::nullopt;
    switch (text[0]) {
      case 'e': return call_shortcut(1);
      case 'm': return call_shortcut(2);
      case 'd': return call_shortcut(4);
      case 's': return call_shortcut(6);
      case 'l': return plain_shortcut(Kind::call_layout);
      case 'n': return plain_shortcut(Kind::new_group);
      case 'o': return plain_shortcut(Kind::overlay);
      default: return std::nullopt;
    }
  }
  if (text == "n") return plain_shortcut(Kind::quick_switcher);
  if (text == "u") return plain_shortcut(Kind::attach);
  if (text == "+" || text == "-") return std::nullopt;
  // The digits 1 to 9 become positions 0 to 8, so Ctrl 3 asks for the server at index 2; 0 falls
  // through to no shortcut.
  if (auto value = decimal(text); value && *value >= 1 && *value <= 9) {
    ChatShortcut s = plain_shortcut(Kind::server_at);
    s.index = static_cast<std::uint8_t>(*value - 1);
    return s;
  }
  return std::nullopt;
}

std::optional<ChatMessage> chat_key_message(const tk::KeyPressed& press) {
  if (auto shortcut = chat_shortcut_for_key(press.key, press.modifiers))
    return ChatMessage{MessageTag::shortcut, *shortcut};
  if (press.key.as_named()) {
    // No modifier is looked at here, so Shift with Down, for example, steps just as Down alone
    // does.
    if (press.key.is(tk::Named::Escape)) return ChatMessage{MessageTag::escape, {}};
    if (press.key.is(tk::Named::ArrowDown)) return ChatMessage{MessageTag::step, std::int64_t{1}};
    if (press.key.is(tk::Named::ArrowUp)) return ChatMessage{MessageTag::step, std::int64_t{-1}};
    return std::nullopt;
  }
  const std::string* character = press.key.as_character();
  // One byte means one ASCII character; an accented letter takes two or more in UTF-8 and stops
  // here.
  if (!character || !ctrl_for_shortcut(press.modifiers) || character->size() != 1) return std::nullopt;
  const std::string letter = models::ascii_lower(*character);
  if (letter == "k") return ChatMessage{MessageTag::open_switcher, {}};
  // Has to come before the plain "f" below, which does not look at Shift and would take this press
  // as well.
  if (letter == "f" && press.modifiers.shift) return ChatMessage{MessageTag::server_menu_action, ByteId{3, Id{}}};
  if (letter == "f") return ChatMessage{MessageTag::find_bar, FindBarMessage{}};
  if (letter == ",") return ChatMessage{MessageTag::open_settings, {}};
  if (letter == "v") return ChatMessage{MessageTag::paste_attachment, {}};
  return std::nullopt;
}

// The numbers are those of the key hints that message_menu_item() shows: 0 for R, 1 for E, 2 for
// Ctrl C, 3 for Delete and 4 for Shift Delete.
std::optional<std::uint8_t> message_menu_shortcut(const tk::Key& key, const tk::Modifiers& m) {
  if (key.as_named()) {
    if (!key.is(tk::Named::Delete)) return std::nullopt;
    return m.shift ? 4 : 3;
  }
  const std::string* character = key.as_character();
  if (!character || character->size() != 1) return std::nullopt;
  const char letter = models::ascii_lower(*character)[0];
  if (m.ctrl) return letter == 'c' ? std::optional<std::uint8_t>(2) : std::nullopt;
  if (m.alt) return std::nullopt;
  if (letter == 'r') return 0;
  if (letter == 'e') return 1;
  return std::nullopt;
}

std::optional<std::string> typed_text_for_composer(std::string_view text, const tk::Modifiers& m) {
  if (m.logo) return std::nullopt;
  // Ctrl without Alt, or Alt without Ctrl, marks a command and not typing. Both together are let
  // through, because that is how AltGr is reported, and so is neither.
  if (m.ctrl ? !m.alt : m.alt) return std::nullopt;
  // One control character, such as the one a Backspace or Enter press may carry, rejects the whole
  // text.
  if (text.empty() || has_control(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace tegul::chat::views
