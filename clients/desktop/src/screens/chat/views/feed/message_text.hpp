#pragma once
// Message text as the feed draws it: fenced code in a box, and around it
// rich text in which links and mentions take the link colour, the matches
// of the find query are marked, and custom emoji show as their pictures.
// A click on a link publishes it to be opened; nothing else is pressable.

#include <optional>
#include <string_view>
#include <vector>

#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "tk/color.hpp"
#include "tk/geometry.hpp"

namespace tegul::chat::views {

// What a run of message text is drawn with.
struct TextLook {
  float size = 14.5f;
  tk::Color text;
  tk::Color accent;  // links and mentions
  tk::Color marked;  // the text of find matches
  tk::Length width = tk::Length::fill();
  std::optional<std::string_view> find;  // marks its matches when present
  std::uint8_t spacing = 0;              // the reader's line spacing setting
  bool underline_links = true;
  const FeedRowModel* row = nullptr;     // the pictures of its custom emoji
};

// One run of text without code fences.
Element tokenize_message_text(std::string_view text, const TextLook& look);
// A message's whole text: code blocks stacked between the runs around them.
Element message_text_view(std::string_view text, const TextLook& look);

}  // namespace tegul::chat::views
