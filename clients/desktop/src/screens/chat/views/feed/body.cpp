/*
 * Turns one FeedRowModel into the elements of a message body. message_body_view is the entry
 * point: it stops early for a blocked sender, then stacks the forwarded line, the quote, one main
 * content, the attachments, the reactions and the plug-in answer in that order. Pictures, GIFs,
 * previews and pop animations are looked up in the row, and nothing is fetched here, so a picture
 * the row lacks becomes a placeholder or a file card. Presses leave as ChatMessage values carrying
 * the ids the handler needs. The quote, the reaction emoji and the chip row can also be built on
 * their own.
 */
#include "screens/chat/views/feed/body.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/icons.hpp"
#include "i18n/server_text.hpp"
#include "media/intake.hpp"
#include "media/temp_store.hpp"
#include "models/art.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/entrance.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "screens/chat/views/feed/message_text.hpp"
#include "themes/resources.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/floating.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/palette.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Used twice: between the parts of a body and between the files in its attachment column, so both
// keep the same rhythm.
constexpr float body_spacing = 6;
constexpr float large_emoji_size = 44;
constexpr float large_emoji_gap = 12;
constexpr float large_emoji_line_gap = 8;
constexpr float sticker_side = 160;
constexpr float attachment_radius = 10;
constexpr float chip_emoji_size = 15;
constexpr float reply_bar_width = 3;
constexpr float media_card_width = 340;
// The most of a file name a card lays out; the card shows what fits of it.
constexpr std::size_t card_name_chars = 255;

// Text colour for use on the accent bubble. The alpha ranks the text there: 1 for a quoted
// author's name, 0.85 for the forwarded text, 0.75 for quoted text and 0.7 for the forward glyph.
tk::TextStyle on_accent_style(float alpha) {
  return {ui::on_accent_text.with_alpha(alpha)};
}

// The own bubble has an accent background, so glyph and text take the on-accent colour there. The
// other body styles use the theme's muted style.
Element forwarded_line(const UserProfile& from, BodyStyle style) {
  const bool own = style == BodyStyle::own_bubble;
  tk::Text glyph = icon(assets::icon_forward, 13);
  tk::Text text = plain(fill_placeholders(tr("Encaminhada de {display_name}"), {{"display_name", isolated_name(from.display_name)}}), 12);
  if (own) {
    glyph.style([](const tk::Theme&) { return on_accent_style(0.7f); });
    text.style([](const tk::Theme&) { return on_accent_style(0.85f); });
  } else {
    glyph.style(&ui::muted_text_style);
    text.style(&ui::muted_text_style);
  }
  return tk::row<ChatMessage>({glyph, text}).spacing(6).align_items(Alignment::Center);
}

// The name of a picture not fetched yet, in the picture's square: a name too
// long for it is cut to one line, so it never runs over what is around.
Element missing_art(std::string_view name, float side) {
  return tk::container(Element(plain(":" + std::string(name) + ":", 13).elide().style(&ui::muted_text_style)))
      .width(Length::fixed(side))
      .height(Length::fixed(side))
      .center();
}

// Draws a custom emoji or sticker in a fixed square. An id the row does not hold and an entry
// whose chosen picture is still empty both end in missing_art, which has the same square, so the
// layout does not shift when the picture arrives.
Element art_picture(const FeedRowModel& r, themes::ArtKind kind, const Id& id, std::string_view name, float side) {
  if (const ArtShown* pictures = r.find_art(kind, id)) {
    // The large picture is taken for sides above 64 when there is one. A sticker at 160 uses it,
    // or the small one scaled up if it is absent, while emoji at 44 or 15 use the small one.
    const themes::ImageHandle& picture = side > 64 && pictures->large ? pictures->large : pictures->small;
    if (picture) {
      return tk::image(toolkit_image(picture))
          .width(Length::fixed(side))
          .height(Length::fixed(side))
          .content_fit(tk::ContentFit::Contain);
    }
  }
  return missing_art(name, side);
}

Element sticker_view(const FeedRowModel& r, const Message& m) {
  // Reached also for a message with no sticker, no text and no attachments, which
  // message_body_view sends here.
  if (!m.sticker) return plain(tr("Figurinha removida"), 13).style(&ui::muted_text_style);
  return art_picture(r, themes::ArtKind::sticker, m.sticker->id, m.sticker->name, sticker_side);
}

// Lays out a message of emoji alone as big items that wrap onto further lines. Custom emoji become
// pictures, and plain text runs are split by grapheme cluster, so an emoji made of several code
// points stays one item.
Element large_emoji_row_view(const FeedRowModel& r, std::string_view content) {
  tk::Row<ChatMessage> row;
  row.spacing(large_emoji_gap).align_items(Alignment::Center).wrap(large_emoji_line_gap);
  std::size_t items = 0;
  for (const models::ArtToken& token : models::split_art_tokens(content)) {
    if (const auto* art = std::get_if<models::ArtToken::Art>(&token.span)) {
      row.push(art_picture(r, themes::ArtKind::emoji, Id{art->id}, art->name, large_emoji_size));
      ++items;
      continue;
    }
    for (std::string_view cluster : models::grapheme_clusters(std::get<models::ArtToken::Text>(token.span).run)) {
      // Blanks between emoji trim to nothing and are skipped. The row's own spacing separates the
      // items, so typed spaces add no extra gap.
      cluster = models::trim_white_space(cluster);
      if (cluster.empty()) continue;
      row.push(plain(std::string(cluster), large_emoji_size));
      ++items;
    }
  }
  // Content that yields no item at all becomes a single space, so the body still has a text line
  // in it.
  if (items == 0) return plain(" ", 14);
  return row;
}

// The card of a file shown without its picture: its name on one line, cut
// where the card has no more room for it; its kind by its type ("Imagem",
// "Vídeo" or "Arquivo") and its size when the message tells it; and "Abrir",
// or "Assistir" for a video.
Element media_attachment_card(const records::Attachment& a) {
  const media::MediaKind kind = media::content_type_kind(a.content_type);
  const bool video = kind == media::MediaKind::video;
  std::string detail = video ? tr("Vídeo") : kind == media::MediaKind::image ? tr("Imagem") : tr("Arquivo");
  // A size of zero counts as unknown and is left out. The escaped bytes are a middle dot in UTF-8,
  // so a video with a size reads "Vídeo · " and then the size label.
  if (a.size_bytes > 0) detail += " \xC2\xB7 " + media::file_size_label(a.size_bytes);
  std::string cut;
  // The name is limited to card_name_chars before layout and then elided to the card's width. The
  // first limit spares the layout a very long name, the second makes it fit.
  const std::string name = isolated_name(shown_text(a.filename, cut, card_name_chars));
  Element texts = tk::column<ChatMessage>({plain(name, 14).elide(),
                                           plain(std::move(detail), 12).elide().style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  Element open = tk::button(Element(plain(video ? tr("Assistir") : tr("Abrir"), 13)))
                     .padding({5, 12})
                     .style(&ui::outline_button_style)
                     .on_press(message(MessageTag::open_viewer, a.id));
  // The width is fixed and the text column fills what the icon and the button leave, so a long
  // name is cut and the button keeps its place.
  return tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_file, 20).style(&ui::muted_text_style).center(),
                                                     std::move(texts), std::move(open)})
                                   .spacing(12)
                                   .align_items(Alignment::Center)))
      .width(Length::fixed(media_card_width))
      .padding({10, 14})
      .style(&ui::surface_frame_style);
}

// An empty preview handle selects the file card. Both forms send open_viewer with the attachment's
// id, so the viewer opens the same way from either.
Element attachment_view(const records::Attachment& a, const themes::ImageHandle& preview) {
  if (preview) {
    Element picture = tk::image(toolkit_image(preview))
                          .content_fit(tk::ContentFit::Contain)
                          .border_radius(tk::Radius(attachment_radius));
    return tk::button(std::move(picture)).padding(0).style(&tk::style::text_button).on_press(message(MessageTag::open_viewer, a.id));
  }
  return media_attachment_card(a);
}


// Shows a plug-in's answer under the message it belongs to. The close button sends the message's
// id, which is how the answer to dismiss is found.
Element plugin_card(const PluginAnswer& answer, MessageId id) {
  std::string head = i18n::translate_server_text(answer.plugin_name);
  if (!answer.label.empty()) head += " · " + answer.label;
  Element texts = tk::column<ChatMessage>({tk::text(std::move(head)).font(tk::Font::mono()).size(11).line_height(1.3f).style(&ui::muted_text_style),
                                           plain(answer.text, 14).width(Length::fill())})
                      .spacing(3)
                      .width(Length::fill());
  Element close = tk::button(Element(icon(assets::icon_x, 13)))
                      .padding(4)
                      .style(ui::quiet_button_style(6))
                      .on_press(message(MessageTag::dismiss_plugin_answer, id));
  return tk::container(Element(tk::row<ChatMessage>({std::move(texts), std::move(close)}).spacing(8)))
      .width(Length::fill())
      .padding({8, 12, 8, 12})
      .style(&ui::surface_frame_style);
}

}  // namespace

Element reply_preview_view(const records::ReplyPreview& reply, std::uint8_t style,
                           const std::optional<std::string>& author_name) {
  // A missing author and missing content both count as gone. The name and the content are
  // dereferenced below only when this is false, so keep those checks together if the condition
  // changes.
  const bool gone = !author_name || !reply.content;
  std::string cut;
  // The quote is laid out as plain text without pictures, so the art tokens in the content are
  // flattened to text first.
  const std::string text =
      gone ? tr("Mensagem original apagada") : models::flatten_art_tokens(shown_text(*reply.content, cut));
  Element preview;
  // The compact form keeps name and text on one line without wrapping. A style other than 1 or 2
  // falls into the branch below as a plain quote.
  if (style == 2) {
    tk::Row<ChatMessage> body;
    body.spacing(8);
    if (!gone) body.push(label(isolated_name(*author_name), 13, true).wrapping(tk::Wrapping::None));
    body.push(plain(text, 13).wrapping(tk::Wrapping::None).style(&ui::muted_text_style));
    preview = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_corner_up_left, 14).style(&ui::muted_text_style), Element(body)})
                                        .spacing(8)
                                        .align_items(Alignment::Center)))
                  .padding({6, 10})
                  .style(&ui::surface_frame_style);
  } else {
    const bool on_accent = style == 1;
    tk::Column<ChatMessage> column;
    column.spacing(1);
    if (!gone) {
      tk::Text name = label(isolated_name(*author_name), 12.5f, true);
      if (on_accent) name.style([](const tk::Theme&) { return on_accent_style(1); });
      else name.style(&ui::accent_text_style);
      column.push(name);
    }
    tk::Text quoted = plain(text, 13);
    if (on_accent) quoted.style([](const tk::Theme&) { return on_accent_style(0.75f); });
    else quoted.style(&ui::muted_text_style);
    column.push(quoted);
    // The 13 of padding on the bar's side leaves 10 between the text and the bar, which is 3 wide
    // and lies over the box.
    Element box = tk::container(Element(column)).padding({5, 5, 5, 13}).style(ui::reply_tint_style(on_accent));
    Element bar = tk::container(Element(tk::space()))
                      .width(Length::fixed(reply_bar_width))
                      .height(Length::fill())
                      .style(ui::reply_bar_style(on_accent));
    // The order matters: the bar comes after the box in the stack, so it is drawn on top of the
    // box's tint.
    preview = tk::stack<ChatMessage>({std::move(box), std::move(bar)});
  }
  // A quote without content is returned bare, with no pointer cursor and no press to jump with.
  if (!reply.content) return preview;
  return tk::mouse_area(std::move(preview))
      .interaction(tk::Interaction::Pointer)
      .on_press(message(MessageTag::locate_message, MessageId{reply.message_id}));
}

// Tries the quick names first, then a custom emoji id, then the key itself. A key such as "c:"
// followed by something that does not parse as an id falls through and is shown as written.
Element reaction_emoji_view(const FeedRowModel& r, std::string_view key, float size) {
  static constexpr std::pair<std::string_view, std::string_view> quick[] = {
      {"like", "\xF0\x9F\x91\x8D"}, {"laugh", "\xF0\x9F\x98\x82"}, {"check", "\xE2\x9C\x85"},
      {"eyes", "\xF0\x9F\x91\x80"}, {"heart", "\xE2\x9D\xA4\xEF\xB8\x8F"}, {"fire", "\xF0\x9F\x94\xA5"}};
  for (const auto& [name, emoji] : quick)
    if (key == name) return plain(std::string(emoji), size);
  if (key.starts_with("c:")) {
    // The key carries an id but no name, so "?" stands in for it and a picture the row lacks shows
    // as ":?:".
    if (auto id = Id::parse(key.substr(2))) return art_picture(r, themes::ArtKind::emoji, *id, "?", size);
  }
  return plain(std::string(key), size);
}

std::optional<Element> reaction_chips_row(const FeedRowModel& r) {
  const Message& m = *r.message;
  if (m.reactions.empty()) return std::nullopt;
  tk::Row<ChatMessage> row;
  row.spacing(6).wrap(6);
  for (const records::Reaction& reaction : m.reactions) {
    Element content = tk::row<ChatMessage>({reaction_emoji_view(r, reaction.emoji, chip_emoji_size),
                                            plain(std::to_string(reaction.count), 13)})
                          .spacing(6)
                          .align_items(Alignment::Center);
    // The press sends the reaction's stored key, such as "like", not the emoji drawn for it, so
    // the key must stay unchanged on its way through here.
    Element chip = tk::button(std::move(content))
                       .padding({3, 10})
                       .style(ui::reaction_chip_button_style(reaction.me))
                       .on_press(message(MessageTag::react, MessageText{m.id, reaction.emoji}));
    // Pops are matched by the same stored key. The chip is wrapped for scaling only while its
    // scale is above 1, so a finished pop leaves an ordinary chip.
    auto pop = std::find_if(r.pops.begin(), r.pops.end(), [&](const auto& p) { return p.first == reaction.emoji; });
    if (pop != r.pops.end()) {
      if (const float scale = reaction_pop_scale(pop->second); scale > 1) chip = tk::floating(std::move(chip)).scale(scale);
    }
    row.push(std::move(chip));
  }
  return Element(row);
}

Element message_body_view(const FeedRowModel& r, float text_size, tk::Color text_colour, bool show_reactions,
                          BodyStyle style) {
  const Message& m = *r.message;
  // Returns before anything else is built, so the quote, attachments, reactions and plug-in answer
  // of a blocked sender stay hidden too. The notice is one step smaller than the message text: 13
  // for a text size of 14.
  if (r.blocked) {
    return tk::column<ChatMessage>({plain(tr("Mensagem de alguém que você bloqueou"), text_size - 1).style(&ui::muted_text_style)});
  }
  // Plain rows take the full width, while a bubble's body shrinks to its content so that the
  // bubble can fit closely around it.
  const Length width = style == BodyStyle::lines ? Length::fill() : Length::shrink();
  tk::Column<ChatMessage> body;
  body.spacing(body_spacing).width(width);
  if (m.forwarded_from) body.push(forwarded_line(*m.forwarded_from, style));
  if (m.reply_to) {
    const std::uint8_t quote = style == BodyStyle::own_bubble ? 1 : 0;
    body.push(reply_preview_view(*m.reply_to, quote, r.reply_author));
  }
  // A text that is one GIF link shows the GIF in its place.
  const GifShown* inline_gif = !r.gifs.empty() && !r.gifs.front().key.starts_with("anexo:") ? &r.gifs.front() : nullptr;
  // Also true for a message with nothing in it, which then reads as a removed sticker. The
  // attachment check keeps a message made of files alone out of this case.
  const bool sticker = m.sticker || (m.content.empty() && m.attachments.empty());
  // The first match wins: a GIF link, then a sticker, then large emoji, then text. A GIF whose key
  // starts with "anexo:" belongs to an attachment, so it does not count here and is drawn in the
  // attachment loop.
  if (inline_gif) {
    body.push(gif_view(*inline_gif));
  } else if (sticker) {
    body.push(sticker_view(r, m));
  } else if (is_emoji_only(m)) {
    body.push(large_emoji_row_view(r, m.content));
  } else if (!m.content.empty()) {
    TextLook look;
    look.size = text_size;
    look.text = text_colour;
    // Accent-coloured details would vanish against the accent background of the own bubble, so
    // they take the on-accent colour there.
    look.accent = style == BodyStyle::own_bubble ? ui::on_accent_text : ui::accent_color(r.look.accent);
    look.marked = ui::PaletteColors(*r.look.palette).accent_soft();
    look.width = width;
    // Set only while there is something to find, so an empty search leaves the look's default in
    // place.
    if (!r.look.find.empty()) look.find = r.look.find;
    look.spacing = r.look.spacing;
    look.underline_links = r.look.underline_links;
    look.row = &r;
    std::string cut;
    body.push(message_text_view(shown_text(m.content, cut), look));
  }
  if (!m.attachments.empty()) {
    tk::Column<ChatMessage> files;
    files.spacing(body_spacing);
    for (std::size_t i = 0; i < m.attachments.size(); ++i) {
      // A GIF is looked up by "anexo:" and the attachment's id, and takes precedence over a still
      // preview.
      if (const GifShown* gif = r.find_gif("anexo:" + m.attachments[i].id.to_string())) {
        files.push(gif_view(*gif));
        continue;
      }
      // Previews are matched to attachments by position, so both lists must keep the same order.
      // With three attachments and one preview, the second and third get an empty handle and show
      // as file cards.
      files.push(attachment_view(m.attachments[i], i < r.previews.size() ? r.previews[i] : themes::ImageHandle()));
    }
    body.push(files);
  }
  // A caller that passes false can still place the chips elsewhere through reaction_chips_row.
  if (show_reactions) {
    if (auto chips = reaction_chips_row(r)) body.push(std::move(*chips));
  }
  if (r.plugin_answer) body.push(plugin_card(*r.plugin_answer, m.id));
  return body;
}

}  // namespace tegul::chat::views
