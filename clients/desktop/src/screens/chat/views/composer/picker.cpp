/*
 * Turns the chat state into the floating picker's element tree, keeping nothing of its own between
 * calls. picker_view starts it: header builds the tab bar, tab_body chooses the body, and
 * body_height fixes how tall that body stands. One size hint, the width, runs through all of them
 * and settles how many rows each grid has. Input goes back as PickerMessage values wrapped by
 * to_picker, except the retry of a failed load, and the effect shows when the view is next built
 * from the changed state. The functions after the unnamed namespace are the shared pieces the
 * other tabs build on.
 */
#include "screens/chat/views/composer/picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "emoji/emoji.hpp"
#include "i18n/server_text.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/composer/gif_tab.hpp"
#include "screens/chat/views/composer/picker_parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/admin_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float picker_width = 372;
constexpr float card_padding = 8;
// The card stands this far from the pane's sides.
constexpr float card_inset = 24;
// The conversation pane passes its width less this as the size hint.
constexpr float hint_below_pane = 200;
// Eight cells of 40 take 320 of the 372 px column, which leaves 52 for the scrollbar and slack.
// The column may widen with larger text, but the count of cells in a row stays eight.
constexpr float cell_width = 40;
constexpr std::size_t columns = 8;
// picker_emoji_rows gives at most 5 rows, 190 px. Scrolled by half a row, that height touches six
// rows, so with five built a gap would show at the bottom edge.
constexpr std::size_t built_rows = 6;  // one more than can show
constexpr float tab_height = 28;
constexpr float four_tab_label = 12;
constexpr float two_tab_label = 13;
// A category button is 26 + 2 × 2 = 30 px high; emoji_tab_height counts on the same two numbers.
constexpr float category_side = 26;
constexpr float category_padding = 2;
constexpr float heading_size = 12;

// The tab's number travels in the message's value, and the caller decides whether the tab is
// selected, so the button holds no state.
Element tab_button(std::string text, std::uint8_t tab, bool selected, float size) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::tab;
  p.value = tab;
  // One line whatever the room: beside the GIF service's credit a tab is
  // narrower than some labels, which then end in an ellipsis.
  Element content = label(std::move(text), size, true).elide().width(Length::fill()).height(Length::fill()).center();
  return tk::button(std::move(content))
      .width(Length::fill())
      .height(Length::fixed(tab_height))
      .padding({0, 6})
      .style(ui::picker_tab_button_style(selected))
      .on_press(to_picker(std::move(p)));
}

// The tab pill (the server emoji and sticker tabs only for the composer),
// the GIF service's credit on the GIF tab, and the close button.
Element header(const ChatState& s) {
  const bool composer = s.picker_target == 0;
  // Four labels have to share the width that two have otherwise, hence the smaller text for the
  // composer.
  const float size = composer ? four_tab_label : two_tab_label;
  tk::Row<ChatMessage> tabs;
  tabs.spacing(2).width(Length::fill());
  tabs.push(tab_button(tr("Emojis"), picker_tab_emojis, s.picker_tab == picker_tab_emojis, size));
  if (composer) {
    tabs.push(tab_button(tr("Servidor"), picker_tab_server, s.picker_tab == picker_tab_server, size));
    tabs.push(tab_button(tr("Figurinhas"), picker_tab_stickers, s.picker_tab == picker_tab_stickers, size));
  }
  tabs.push(tab_button("GIFs", picker_tab_gifs, s.picker_tab == picker_tab_gifs, size));
  tk::Row<ChatMessage> row;
  row.spacing(4).align_items(Alignment::Center);
  // The GIF service's credit stands in its tab's body, so every tab keeps
  // the room its label needs and the tabs stay where they are.
  row.push(tk::container(Element(tabs)).width(Length::fill()).padding(3).style(&ui::plain_card_style));
  row.push(tk::button(Element(icon(assets::icon_x, 14).center()))
               .padding(6)
               .style(ui::active_icon_button_style(false))
               .on_press(to_picker(PickerMessage::Kind::close)));
  return row;
}

Element search_row(const ChatState& s) {
  // The position in this array is the tone number: it is sent in the message and compared with the
  // saved palette tone. Reordering the entries would change what an already saved tone means.
  static constexpr std::array<const char*, 6> hands = {
      "\xE2\x9C\x8B",
      "\xE2\x9C\x8B\xF0\x9F\x8F\xBB",
      "\xE2\x9C\x8B\xF0\x9F\x8F\xBC",
      "\xE2\x9C\x8B\xF0\x9F\x8F\xBD",
      "\xE2\x9C\x8B\xF0\x9F\x8F\xBE",
      "\xE2\x9C\x8B\xF0\x9F\x8F\xBF",
  };
  tk::Row<ChatMessage> tones;
  tones.align_items(Alignment::Center);
  for (std::uint8_t tone = 0; tone < hands.size(); ++tone) {
    PickerMessage p;
    p.kind = PickerMessage::Kind::tone;
    p.value = tone;
    tones.push(tk::button(Element(plain(hands[tone], 15)))
                   .padding({2, 3})
                   .style(ui::active_icon_button_style(s.prefs.palette.tone == tone))
                   .on_press(to_picker(std::move(p))));
  }
  return tk::row<ChatMessage>({picker_search_box(s, tr("Buscar emoji")), Element(tones)}).spacing(6).align_items(Alignment::Center);
}

// An empty category stands for the most used emojis, not for a missing value; the groups of the
// catalogue are sent by index.
Element category_button(tk::Text content, std::optional<std::uint8_t> category, bool selected) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::category;
  p.category = category;
  Element box = content.width(Length::fixed(category_side)).height(Length::fixed(category_side)).center();
  return tk::button(std::move(box)).padding(category_padding).style(ui::active_icon_button_style(selected)).on_press(to_picker(std::move(p)));
}

Element category_bar(const ChatState& s, bool searching) {
  const auto& catalogue = emoji::emoji_catalogue();
  tk::Row<ChatMessage> bar;
  bar.spacing(2).align_items(Alignment::Center);
  // The clock button appears once some emoji has been used. During a search no button in the bar
  // is selected, because the heading then speaks of results and not of a group.
  if (!s.prefs.palette.emoji_used.empty()) {
    bar.push(category_button(icon(assets::icon_clock, 15), std::nullopt, !searching && !s.picker_category));
  }
  for (std::size_t i = 0; i < catalogue.groups.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    bar.push(category_button(plain(catalogue.groups[i].icon, 16), index, !searching && s.picker_category == index));
  }
  return bar;
}

// The search is tested first, so it wins over a chosen group, just as the bar drops its selection.
// An index beyond the catalogue's groups gives an empty heading instead of reading out of range.
std::string heading(const ChatState& s, bool searching) {
  if (searching) return tr("Resultados");
  if (!s.picker_category) return tr("Mais usados");
  const auto& groups = emoji::emoji_catalogue().groups;
  return *s.picker_category < groups.size() ? i18n::translate_server_text(groups[*s.picker_category].name) : std::string();
}

// The cell is exactly one row pitch high. picker_grid computes its spacers from that pitch, so a
// taller or shorter cell would make the scroll range drift from the rows.
Element emoji_cell(const std::string& emoji, bool selected) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::pick_emoji;
  p.text = emoji;
  Element glyph = plain(emoji, 24).width(Length::fixed(cell_width)).height(Length::fixed(picker_row_pitch)).center();
  return picker_cell(std::move(glyph), cell_width, picker_row_pitch, selected, to_picker(std::move(p)));
}

// The highlighted emoji and its name, when the catalogue knows it.
Element preview(const std::vector<std::string>& results, std::uint32_t selected) {
  // Blank space is the answer when the selection lies beyond the results, as with an empty list.
  // The container below keeps its fixed height either way, so nothing above it moves.
  Element content = tk::space();
  if (selected < results.size()) {
    const std::string& shown = results[selected];
    for (const emoji::EmojiEntry& e : emoji::emoji_catalogue().entries) {
      // A skin variant matches the entry that lists it, so the preview shows the variant itself
      // beside the name of its base emoji. The first matching entry ends the scan.
      if (e.emoji != shown && std::find(e.skins.begin(), e.skins.end(), shown) == e.skins.end()) continue;
      content = tk::row<ChatMessage>({plain(shown, 18), plain(std::string(emoji::emoji_display_name(e)), 12).style(&ui::muted_text_style)})
                    .spacing(8)
                    .align_items(Alignment::Center);
      break;
    }
  }
  return tk::container(std::move(content)).height(Length::fixed(picker_preview_height)).align_y(Alignment::Center);
}

Element emoji_tab(const ChatState& s, float width) {
  // Spaces alone do not count as a search; picker_list_key trims the text in the same way.
  const bool searching = !trim(s.picker_search).empty();
  const std::vector<std::string> results = picker_emoji_results(s);
  const float height = static_cast<float>(picker_emoji_rows(width)) * picker_row_pitch;
  // The notice for an empty result takes the grid's full height, which keeps the preview line in
  // its place while the user types.
  Element body = Element(tk::container(Element(plain(tr("Nenhum emoji com esse nome."), 13).style(&ui::muted_text_style)))
                             .width(Length::fill())
                             .height(Length::fixed(height))
                             .center());
  if (!results.empty()) {
    // The cell function holds references to the local results. That works because picker_grid
    // calls it while building the rows and does not keep it.
    body = picker_grid(results.size(), columns, s.picker_first_row, built_rows, picker_row_pitch, height, picker_list_key(s),
                       [&](std::size_t i) { return emoji_cell(results[i], i == s.picker_selected); });
  }
  return tk::column<ChatMessage>({search_row(s), category_bar(s, searching),
                                  label(heading(s, searching), heading_size, true).style(&ui::muted_text_style), std::move(body),
                                  preview(results, s.picker_selected)})
      .spacing(picker_body_spacing)
      .width(Length::fill());
}

float emoji_tab_height(float width) {
  // This sum has to mirror emoji_tab: five children with four gaps. For a hint of 300 it is 28.9 +
  // 30 + 15.6 + 114 + 24 + 24 = 236.5. A child added there but not here could be cut off, since
  // picker_view clips the body to body_height.
  const float grid = static_cast<float>(picker_emoji_rows(width)) * picker_row_pitch;
  return picker_search_height + (category_side + 2 * category_padding) + heading_size * 1.3f + grid + picker_preview_height +
         4 * picker_body_spacing;
}

// Every tab's body is as tall as the tallest for the pane, so the card keeps
// its size and place, and its tab bar stays under the pointer, when the tab
// changes; a shorter body leaves room below.
float body_height(float width) {
  return std::max({emoji_tab_height(width), server_emoji_tab_height(width), sticker_tab_height(width), gif_tab_height(width)});
}

Element tab_body(const ChatState& s, float width) {
  // The server's emojis and stickers are offered to the composer only.
  const bool composer = s.picker_target == 0;
  // The server and sticker cases leave the switch when the picker is not open for the composer, so
  // a tab number remembered from there falls back to the emoji tab, as does an unknown number.
  switch (s.picker_tab) {
    case picker_tab_server:
      if (composer) return server_emoji_tab(s, width);
      break;
    case picker_tab_stickers:
      if (composer) return sticker_tab(s, width);
      break;
    case picker_tab_gifs: return gif_tab_view(s, width);
    default: break;
  }
  return emoji_tab(s, width);
}

}  // namespace

ChatMessage to_picker(PickerMessage p) { return message(MessageTag::picker, std::move(p)); }

ChatMessage to_picker(PickerMessage::Kind kind) {
  PickerMessage p;
  p.kind = kind;
  return to_picker(std::move(p));
}

// With no padding the content covers the whole button, so callers give the content the same width
// and height they pass here.
Element picker_cell(Element content, float width, float height, bool selected, ChatMessage press) {
  return tk::button(std::move(content))
      .width(Length::fixed(width))
      .height(Length::fixed(height))
      .padding(0)
      .style(ui::active_icon_button_style(selected))
      .on_press(std::move(press));
}

// Only the window's rows are built; two spacers stand in for the others so
// that the scroll range stays that of the whole list.
Element picker_grid(std::size_t items, std::size_t columns_per_row, std::size_t first_row, std::size_t built_rows, float pitch,
                    float height, tk::ElementKey list, const std::function<Element(std::size_t)>& cell) {
  // Rounds up so that a partly filled row counts: 17 items in rows of 8 make (17 + 7) / 8 = 3
  // rows, and no items make 0. The number of columns must not be zero.
  const std::size_t total = (items + columns_per_row - 1) / columns_per_row;
  // A first row left over from a longer list is held to the total, and so is the last, which keeps
  // the unsigned total − last from wrapping. For 13 rows of 38 px, starting at 4 with 6 built, the
  // spacers are 152 and 114 and the rows 228, together 494 = 13 × 38.
  const std::size_t first = std::min(first_row, total);
  const std::size_t last = std::min(first + built_rows, total);
  tk::Column<ChatMessage> column;
  column.push(tk::space(Length::fixed(1), Length::fixed(static_cast<float>(first) * pitch)));
  for (std::size_t r = first; r < last; ++r) {
    tk::Row<ChatMessage> row;
    // The bound by items ends a short last row early: of 17 items the third row builds index 16
    // alone.
    for (std::size_t i = r * columns_per_row; i < std::min(items, (r + 1) * columns_per_row); ++i) row.push(cell(i));
    column.push(std::move(row));
  }
  column.push(tk::space(Length::fixed(1), Length::fixed(static_cast<float>(total - last) * pitch)));
  // Scrolling reports pixels, while the grid takes its start as a row number; the division by the
  // pitch is not done here. The key comes from the caller and not from the items, so building
  // another window of rows leaves the list's identity unchanged.
  return tk::scrollable(Element(column))
      .id("palette-grid")
      .vertical_scrollbar(tk::Scrollbar{10, 0, 10})
      .on_scroll([](const tk::Viewport& v) {
        PickerMessage p;
        p.kind = PickerMessage::Kind::scroll;
        p.offset = v.absolute_offset().y;
        return to_picker(std::move(p));
      })
      .width(Length::fill())
      .height(Length::fixed(height))
      .keyed(list);
}

tk::ElementKey picker_list_key(const ChatState& s) {
  RowKey key;
  // The has_value part keeps a group numbered 255 apart from no group at all, which both give
  // 0xff. The text is trimmed, so a trailing space does not count as a new list.
  key.add(s.picker_tab).add(s.picker_category.value_or(0xff)).add(s.picker_category.has_value()).add(trim(s.picker_search));
  return tk::ElementKey(key.value());
}

int picker_emoji_rows(float width) {
  // A hint of 300 gives 130 / 38, so 3 rows; 400 gives 6, held to 5; anything under 170 counts as
  // 0 and is raised to 2.
  const float rows = std::floor(std::max(width - 170.0f, 0.0f) / picker_row_pitch);
  return std::clamp(static_cast<int>(rows), 2, 5);
}

int picker_server_rows(float width) {
  // The smaller deduction can yield a row more than the emoji tab has: a hint of 300 gives 160 /
  // 38, so 4 rows.
  const float rows = std::floor(std::max(width - 140.0f, 0.0f) / picker_row_pitch);
  return std::clamp(static_cast<int>(rows), 2, 5);
}

float picker_sticker_height(float width) {
  const float rows = std::floor(std::max(width - 120.0f, 0.0f) / picker_sticker_pitch);
  // At least one row is shown however low the pane: hints under 204 give 84 px. A hint of 300
  // gives 180 / 84, so 2 rows and 168 px.
  return rows < 1 ? picker_sticker_pitch : std::min(rows, 3.0f) * picker_sticker_pitch;
}

float picker_gif_height(float width) { return std::clamp(width - 150.0f, 110.0f, 320.0f); }

// The text size and the 6 px above and below are what picker_search_height is computed from, and
// the tab heights add that up, so these values have to change together.
Element picker_search_box(const ChatState& s, std::string placeholder) {
  return tk::text_input<ChatMessage>(std::move(placeholder), s.picker_open ? s.picker_search : std::string())
      .id("palette-search")
      .on_input([](std::string text) {
        PickerMessage p;
        p.kind = PickerMessage::Kind::search;
        p.text = std::move(text);
        return to_picker(std::move(p));
      })
      .on_submit(to_picker(PickerMessage::Kind::pick_selected))
      .size(picker_search_size)
      .padding({6, 10})
      .width(Length::fill())
      .style(&ui::field_input_style);
}

Element picker_load_error(float height, const std::optional<std::string>& reason) {
  // The retry leaves as an ArtMessage under the art_fetched tag instead of going through
  // to_picker.
  ArtMessage retry;
  retry.kind = ArtMessage::Kind::reload_own_art;
  Element button = tk::button(Element(label(tr("Tentar de novo"), 13, true)))
                       .padding({6, 14})
                       .style(ui::soft_button_style(false))
                       .on_press(message(MessageTag::art_fetched, std::move(retry)));
  // The connection is to blame only when no answer came; else the service's own words.
  Element column = tk::column<ChatMessage>({plain(reason ? *reason : tr("Não consegui carregar. Confira a conexão."), 13)
                                                .style(&ui::muted_text_style),
                                            std::move(button)})
                       .spacing(10)
                       .align_items(Alignment::Center);
  return tk::container(std::move(column)).width(Length::fill()).height(Length::fixed(height)).center();
}

std::optional<Element> picker_view(const ChatState& s, float width) {
  if (!s.picker_open) return std::nullopt;
  // The fixed height is the same for each tab, and clipping keeps a body that grows beyond it from
  // running out of the card.
  Element body = tk::container(tab_body(s, width)).width(Length::fill()).height(Length::fixed(body_height(width))).clip(true);
  // Larger text keeps the tab labels whole in a wider card, as far as the
  // pane has room for it.
  const float pane_room = width + hint_below_pane - 2 * (card_inset + card_padding);
  // The room is a limit on growth only, and the outer max keeps the base width. With a hint of 200
  // the room is 200 + 200 − 64 = 336, yet the column stays at 372; with 600 the room is 736, so
  // text_room decides up to there.
  const float column_width = std::max(picker_width, std::min(text_room(s.prefs.text_scale, picker_width), pane_room));
  Element column = tk::column<ChatMessage>({header(s), std::move(body)}).spacing(8).width(Length::fixed(column_width));
  Element card = tk::container(std::move(column)).id("picker").padding(card_padding).style(&ui::tooltip_box_style);
  // This container spans the pane so that the card can be aligned to its end. Its side padding is
  // the card_inset that pane_room subtracts twice.
  return tk::container(Element(tk::opaque(std::move(card))))
      .width(Length::fill())
      .padding({0, card_inset, 6, card_inset})
      .align_x(Alignment::End)
      .align_y(Alignment::Start);
}

}  // namespace tegul::chat::views
