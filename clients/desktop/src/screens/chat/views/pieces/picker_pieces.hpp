#pragma once
// Small pieces of the picker: a GIF list's chip, an entry of a picked item's
// menu and the line that stands in for an empty or loading list.

#include <cstdint>
#include <optional>
#include <string>

#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// A chip of the GIF tab choosing a list: emits the GIF tab's choice (kind 1)
// with the category.
Element gif_category_chip(std::string label, bool selected, std::uint8_t category);
// An entry of a picked item's menu; disabled without a message.
Element picker_menu_item(char32_t glyph, std::string label, std::optional<ChatMessage> message);
// A centred muted line filling the width, 20 px around it.
Element picker_status_text(std::string text);

}  // namespace tegul::chat::views
