#pragma once
// The chat screen's keys: which key presses are shortcuts, which other
// presses become chat messages, and which are plain typing for the composer.
// The application's keyboard listener asks these for every press.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screens/chat/message.hpp"
#include "tk/event.hpp"

namespace tegul::chat::views {

// The shortcut of a key held with these modifiers, if it is one.
std::optional<ChatShortcut> chat_shortcut_for_key(const tk::Key& key, const tk::Modifiers& modifiers);
// The message of a key press: a shortcut, Escape, an arrow, or one of the
// Ctrl letters (switcher, find, server search, settings, paste a picture).
std::optional<ChatMessage> chat_key_message(const tk::KeyPressed& press);
// The message menu's action for a key no widget took: 0 reply (r), 1 edit
// (e), 2 copy the text (Ctrl C), 3 delete after asking (Delete), 4 delete
// at once (Shift Delete).
std::optional<std::uint8_t> message_menu_shortcut(const tk::Key& key, const tk::Modifiers& modifiers);
// The text a press types into the composer: never with the Windows key held,
// with Ctrl only together with Alt (AltGr), and nothing holding a control character.
std::optional<std::string> typed_text_for_composer(std::string_view text, const tk::Modifiers& modifiers);

}  // namespace tegul::chat::views
