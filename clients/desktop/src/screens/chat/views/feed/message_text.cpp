/*
 * Turns message text into feed elements. message_text_view cuts out fenced code and hands the runs
 * around it to tokenize_message_text, which picks between two layouts: lines of items when the run
 * holds custom emoji, otherwise one text or rich text element. The emoji layout calls back into
 * tokenize_message_text for each word, so links, mentions and find matches get their styling from
 * the same code in both. One TextLook travels down the whole path, and its row supplies the
 * pictures already gathered for the message.
 */
#include "screens/chat/views/feed/message_text.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "models/art.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"
#include "themes/resources.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/rich_text.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text.hpp"
#include "ui/fonts.hpp"
#include "ui/card_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

// Art rows: the gap between items is this share of the font size.
constexpr float art_item_gap = 0.28f;
constexpr float art_line_gap = 2;
constexpr float art_emoji_size = 22;
// Multiplies the alpha of the text colour, so a name standing in for its picture stays fainter
// than the text around it even when that text is already translucent.
constexpr float missing_art_alpha = 0.7f;
constexpr float code_size = 13;
constexpr float code_line_height = 1.6f;
constexpr tk::Padding code_padding{14, 16};
constexpr float code_block_gap = 8;
constexpr float highlight_alpha = 0.28f;
constexpr float highlight_radius = 4;
constexpr float highlight_padding = 3;

// The reader's spacing setting as a relative line height.
float reading_line_height(std::uint8_t spacing) {
  // At the default size of 14.5 the steps give lines of about 22.6, 26.1 and 29.7. A value other
  // than 1 or 2 gets the tightest one.
  switch (spacing) {
    case 1: return 1.8f;
    case 2: return 2.05f;
    default: return 1.56f;
  }
}

bool has_art(std::string_view text) {
  // Cheap test first: without "<:" the text is not tokenized at all. Finding it proves nothing
  // yet, so only a token that parsed as art switches the layout.
  if (text.find("<:") == std::string_view::npos) return false;
  for (const auto& token : models::split_art_tokens(text)) {
    if (std::holds_alternative<models::ArtToken::Art>(token.span)) return true;
  }
  return false;
}

Element art_item(const models::ArtToken::Art& art, const TextLook& look) {
  // The picture comes from the row's model. Without a row, or while the picture has not loaded,
  // the emoji is written as :name: instead.
  const ArtShown* shown = look.row ? look.row->find_art(themes::ArtKind::emoji, art.id) : nullptr;
  if (shown && shown->small) {
    return tk::image(toolkit_image(shown->small))
        .width(Length::fixed(art_emoji_size))
        .height(Length::fixed(art_emoji_size))
        .content_fit(tk::ContentFit::Contain);
  }
  return tk::text(":" + std::string(art.name) + ":")
      .size(look.size)
      .line_height(1.3f)
      .color(look.text.with_alpha(look.text.a * missing_art_alpha));
}

// Words of a plain run, each tokenized alone so links and mentions work in
// them; the white space between them becomes the row's spacing.
std::size_t push_words(tk::Row<ChatMessage>& row, std::string_view run, const TextLook& look) {
  TextLook word_look = look;
  // A word takes only its own width; with the fill width of the message each one would claim the
  // whole row.
  word_look.width = Length::shrink();
  std::size_t start = 0, pushed = 0;
  for (std::size_t pos = 0; pos <= run.size();) {
    std::size_t next = pos;
    // The end of the run counts as a separator, which flushes the last word. For "oi  ana" the
    // words are pushed at positions 2 and 7, and the second space pushes nothing because pos
    // equals start there, so the result is 2.
    const bool end = pos == run.size();
    const bool space = !end && models::is_white_space(models::next_scalar(run, next));
    if (end || space) {
      if (pos > start) {
        row.push(tokenize_message_text(run.substr(start, pos - start), word_look));
        ++pushed;
      }
      if (end) break;
      start = next;
    }
    pos = next;
  }
  return pushed;
}

Element art_line(std::string_view line, const TextLook& look) {
  tk::Row<ChatMessage> row;
  row.spacing(art_item_gap * look.size).align_items(tk::Alignment::Center).wrap(art_line_gap);
  std::size_t items = 0;
  for (const auto& token : models::split_art_tokens(line)) {
    if (const auto* art = std::get_if<models::ArtToken::Art>(&token.span)) {
      row.push(art_item(*art, look));
      ++items;
    } else {
      items += push_words(row, std::get<models::ArtToken::Text>(token.span).run, look);
    }
  }
  // A line with nothing but white space still holds a space, so that an empty line in the message
  // keeps its height.
  if (items == 0) return tk::text(" ").size(look.size).line_height(1.3f);
  return row;
}

Element art_mode(std::string_view text, const TextLook& look) {
  tk::Column<ChatMessage> lines;
  lines.spacing(art_line_gap).width(look.width);
  // The loop ends after the piece that has no line break behind it, so "a\n" gives two lines, the
  // second empty. start is at most the text's size, which keeps substr in range.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push(art_line(text.substr(start, end == std::string_view::npos ? end : end - start), look));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

tk::RichSpan<ChatMessage> styled_span(std::string_view text, const MessageSegment& segment, bool matched,
                                      const TextLook& look) {
  // A link reads as written whatever its characters ask of the text order.
  const bool link = segment.kind == MessageSegment::Kind::link;
  auto span = tk::span<ChatMessage>(link ? isolated_name(text) : std::string(text));
  if (segment.kind == MessageSegment::Kind::mention) span.font(ui::label_font()).color(look.accent);
  if (segment.kind == MessageSegment::Kind::link) {
    // The link carries the segment's whole address, so every piece of a link cut up by find
    // matches still opens all of it.
    span.color(look.accent).link(message(MessageTag::open_link, segment.url));
    if (look.underline_links) span.underline();
  }
  // Applied after the link and mention colours, so that a match inside one of them takes the
  // marked colour.
  if (matched) {
    span.color(look.marked)
        .highlight({look.accent.with_alpha(highlight_alpha), tk::Radius(highlight_radius), highlight_padding});
  }
  return span;
}

Element text_mode(std::string_view text, const TextLook& look) {
  const std::vector<MessageSegment> segments = message_segments(text);
  bool highlight = false;
  if (look.find) {
    for (const FindSegment& f : split_find_matches(text, *look.find)) highlight = highlight || f.matched;
  }
  // Text with no link, mention or match needs no spans and becomes one plain text element. An
  // empty segment list counts as plain too.
  const bool plain = std::all_of(segments.begin(), segments.end(),
                                 [](const MessageSegment& s) { return s.kind == MessageSegment::Kind::plain; });
  const float line_height = reading_line_height(look.spacing);
  if (!highlight && plain) {
    return tk::text(std::string(text)).size(look.size).line_height(line_height).color(look.text).width(look.width);
  }
  std::vector<tk::RichSpan<ChatMessage>> spans;
  for (const MessageSegment& segment : segments) {
    if (!highlight) {
      spans.push_back(styled_span(segment.text, segment, false, look));
      continue;
    }
    // look.find can be read here because highlight only becomes true when it is present. Cutting
    // each segment on its own lets a piece keep its segment's link or mention styling.
    for (const FindSegment& piece : split_find_matches(segment.text, *look.find)) {
      spans.push_back(styled_span(piece.text, segment, piece.matched, look));
    }
  }
  return tk::rich_text(std::move(spans)).size(look.size).line_height(line_height).color(look.text).width(look.width);
}

// Drops the line breaks next to a code fence, which would otherwise add blank lines to the
// column's own gap: "\n\noi\n" becomes "oi". Breaks inside the run stay.
std::string_view trim_line_breaks(std::string_view text) {
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The code is drawn exactly as written: it skips the tokenizer, so links, mentions, emoji and find
// matches get no styling in it.
Element code_box(std::string_view code, const TextLook& look) {
  return tk::container(Element(tk::text(std::string(code))
                                   .font(tk::Font::mono())
                                   .size(code_size)
                                   .line_height(code_line_height)
                                   .style(&ui::code_text_style)))
      .width(look.width)
      .padding(code_padding)
      .style(&ui::code_block_style);
}

}  // namespace

Element tokenize_message_text(std::string_view text, const TextLook& look) {
  return has_art(text) ? art_mode(text, look) : text_mode(text, look);
}

Element message_text_view(std::string_view text, const TextLook& look) {
  const std::vector<TextBlock> blocks = split_code_blocks(text);
  // A message without code keeps its text untrimmed and needs no column around it.
  if (blocks.empty() || (blocks.size() == 1 && blocks[0].kind == TextBlock::Kind::text)) {
    return tokenize_message_text(text, look);
  }
  tk::Column<ChatMessage> column;
  column.spacing(code_block_gap).width(look.width);
  for (const TextBlock& block : blocks) {
    column.push(block.kind == TextBlock::Kind::code ? code_box(block.text, look)
                                                    : tokenize_message_text(trim_line_breaks(block.text), look));
  }
  return column;
}

}  // namespace tegul::chat::views
