#pragma once
// The body of one ordinary message, below its author line: the forwarded
// line, the quoted reply, the sticker, the text or its large emoji, the
// attachments, the reactions and a plug-in's answer. A blocked sender's
// message shows one muted line instead.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screens/chat/views/common.hpp"
#include "screens/chat/views/feed/row_model.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

// Where a body is drawn: inside someone else's bubble, inside the own
// accent bubble, or on a plain row.
enum class BodyStyle : std::uint8_t { other_bubble = 0, own_bubble = 1, lines = 2 };

// The body of the row's message.
Element message_body_view(const FeedRowModel& row, float text_size, tk::Color text_colour, bool show_reactions,
                          BodyStyle style);

// A reaction's emoji: the quick keys ("like", "laugh", "check", "eyes",
// "heart", "fire") as their emoji, "c:" and an id as the custom emoji's
// picture the row holds, anything else as its own text.
Element reaction_emoji_view(const FeedRowModel& row, std::string_view key, float size);
// The message's reactions, each a chip that toggles the user's own; none
// for a message without reactions.
std::optional<Element> reaction_chips_row(const FeedRowModel& row);

// The quoted message above a reply: 0 a plain quote, 1 a quote on an accent
// bubble, 2 a compact line. Pressing it jumps to the quoted message when its
// text is known.
Element reply_preview_view(const records::ReplyPreview& reply, std::uint8_t style,
                           const std::optional<std::string>& author_name);

}  // namespace tegul::chat::views
