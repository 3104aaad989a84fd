#include "screens/chat/views/composer/picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "emoji/emoji.hpp"
#include "i18n/server_text.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/composer/gif_tab.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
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
constexpr float row_pitch = 38;
constexpr float cell_width = 40;
constexpr std::size_t columns = 8;
constexpr std::size_t built_rows = 6;  // one more than can show
constexpr float tab_height = 28;
constexpr float category_side = 26;
constexpr float preview_height = 24;

ChatMessage picker(PickerMessage p) { return message(MessageTag::picker, std::move(p)); }

ChatMessage picker(PickerMessage::Kind kind) {
  PickerMessage p;
  p.kind = kind;
  return picker(std::move(p));
}

Element tab_button(std::string text, std::uint8_t tab, bool selected, float size) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::tab;
  p.value = tab;
  Element content = tk::container(Element(label(std::move(text), size, true))).width(Length::fill()).height(Length::fill()).center();
  return tk::button(std::move(content))
      .width(Length::fill())
      .height(Length::fixed(tab_height))
      .padding({0, 6})
      .style(ui::picker_tab_button_style(selected))
      .on_press(picker(std::move(p)));
}

Element header(const ChatState& s) {
  // The server emoji, sticker and GIF tabs join the bar as their bodies are drawn.
  tk::Row<ChatMessage> tabs;
  tabs.spacing(2).width(Length::fill());
  tabs.push(tab_button(tr("Emojis"), picker_tab_emojis, s.picker_tab == picker_tab_emojis, s.picker_target == 0 ? 12 : 13));
  Element pill = tk::container(Element(tabs)).width(Length::fill()).padding(3).style(&ui::plain_card_style);
  Element close = tk::button(Element(icon(assets::icon_x, 14).center()))
                      .padding(6)
                      .style(ui::active_icon_button_style(false))
                      .on_press(picker(PickerMessage::Kind::close));
  return tk::row<ChatMessage>({std::move(pill), std::move(close)}).spacing(4).align_items(Alignment::Center);
}

Element search_row(const ChatState& s) {
  Element input = tk::text_input<ChatMessage>(tr("Buscar emoji"), s.picker_search)
                      .id("palette-search")
                      .on_input([](std::string text) {
                        PickerMessage p;
                        p.kind = PickerMessage::Kind::search;
                        p.text = std::move(text);
                        return picker(std::move(p));
                      })
                      .on_submit(picker(PickerMessage::Kind::pick_selected))
                      .size(13)
                      .padding({6, 10})
                      .width(Length::fill())
                      .style(&ui::field_input_style);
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
                   .on_press(picker(std::move(p))));
  }
  return tk::row<ChatMessage>({std::move(input), Element(tones)}).spacing(6).align_items(Alignment::Center);
}

Element category_button(Element content, std::optional<std::uint8_t> category, bool selected) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::category;
  p.category = category;
  Element box = tk::container(std::move(content))
                    .width(Length::fixed(category_side))
                    .height(Length::fixed(category_side))
                    .center();
  return tk::button(std::move(box)).padding(2).style(ui::active_icon_button_style(selected)).on_press(picker(std::move(p)));
}

Element category_bar(const ChatState& s, bool searching) {
  const auto& catalogue = emoji::emoji_catalogue();
  tk::Row<ChatMessage> bar;
  bar.spacing(2).align_items(Alignment::Center);
  if (!s.prefs.palette.emoji_used.empty()) {
    bar.push(category_button(icon(assets::icon_clock, 15), std::nullopt, !searching && !s.picker_category));
  }
  for (std::size_t i = 0; i < catalogue.groups.size(); ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    bar.push(category_button(plain(catalogue.groups[i].icon, 16), index, !searching && s.picker_category == index));
  }
  return bar;
}

std::string heading(const ChatState& s, bool searching) {
  if (searching) return tr("Resultados");
  if (!s.picker_category) return tr("Mais usados");
  const auto& groups = emoji::emoji_catalogue().groups;
  return *s.picker_category < groups.size() ? i18n::translate_server_text(groups[*s.picker_category].name) : std::string();
}

Element cell(const std::string& emoji, bool selected) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::pick_emoji;
  p.text = emoji;
  Element box = tk::container(Element(plain(emoji, 24).center()))
                    .width(Length::fixed(cell_width))
                    .height(Length::fixed(cell_width))
                    .center();
  return tk::button(std::move(box))
      .width(Length::fixed(cell_width))
      .height(Length::fixed(row_pitch))
      .padding(0)
      .style(ui::active_icon_button_style(selected))
      .on_press(picker(std::move(p)));
}

// Only the rows from the first one in view are built; two spacers stand in
// for the others so that the scroll range stays that of the whole list.
Element grid(const ChatState& s, const std::vector<std::string>& results, int rows) {
  const std::size_t total = (results.size() + columns - 1) / columns;
  const std::size_t first = std::min<std::size_t>(s.picker_first_row, total);
  const std::size_t last = std::min(first + built_rows, total);
  tk::Column<ChatMessage> column;
  column.push(tk::space(Length::fixed(columns * cell_width), Length::fixed(static_cast<float>(first) * row_pitch)));
  for (std::size_t r = first; r < last; ++r) {
    tk::Row<ChatMessage> row;
    for (std::size_t i = r * columns; i < std::min(results.size(), (r + 1) * columns); ++i)
      row.push(cell(results[i], i == s.picker_selected));
    column.push(std::move(row));
  }
  column.push(tk::space(Length::fixed(1), Length::fixed(static_cast<float>(total - last) * row_pitch)));
  return tk::scrollable(Element(column))
      .id("palette-grid")
      .vertical_scrollbar(tk::Scrollbar{10, 0, 10})
      .on_scroll([](const tk::Viewport& v) {
        PickerMessage p;
        p.kind = PickerMessage::Kind::scroll;
        p.offset = v.absolute_offset().y;
        return picker(std::move(p));
      })
      .width(Length::fill())
      .height(Length::fixed(static_cast<float>(rows) * row_pitch));
}

// The highlighted emoji and its name, when the catalogue knows it.
Element preview(const std::vector<std::string>& results, std::uint32_t selected) {
  Element content = tk::space();
  if (selected < results.size()) {
    const std::string& shown = results[selected];
    for (const emoji::EmojiEntry& e : emoji::emoji_catalogue().entries) {
      if (e.emoji != shown && std::find(e.skins.begin(), e.skins.end(), shown) == e.skins.end()) continue;
      content = tk::row<ChatMessage>({plain(shown, 18), plain(std::string(emoji::emoji_display_name(e)), 12).style(&ui::muted_text_style)})
                    .spacing(8)
                    .align_items(Alignment::Center);
      break;
    }
  }
  return tk::container(std::move(content)).height(Length::fixed(preview_height)).align_y(Alignment::Center);
}

Element emoji_tab(const ChatState& s, float width) {
  const bool searching = !trim(s.picker_search).empty();
  const std::vector<std::string> results = picker_emoji_results(s);
  const int rows = picker_emoji_rows(width);
  Element body = results.empty()
                     ? Element(tk::container(Element(plain(tr("Nenhum emoji com esse nome."), 13).style(&ui::muted_text_style)))
                                   .width(Length::fill())
                                   .height(Length::fixed(static_cast<float>(rows) * row_pitch))
                                   .center())
                     : grid(s, results, rows);
  return tk::column<ChatMessage>({search_row(s), category_bar(s, searching),
                                  label(heading(s, searching), 12, true).style(&ui::muted_text_style), std::move(body),
                                  preview(results, s.picker_selected)})
      .spacing(6)
      .width(Length::fill());
}

}  // namespace

int picker_emoji_rows(float width) {
  const float rows = std::floor(std::max(width - 170.0f, 0.0f) / row_pitch);
  return std::clamp(static_cast<int>(rows), 2, 5);
}

std::optional<Element> picker_view(const ChatState& s, float width) {
  if (!s.picker_open) return std::nullopt;
  Element body;
  if (s.picker_tab == picker_tab_emojis) body = emoji_tab(s, width);
  else if (s.picker_tab == picker_tab_gifs) body = gif_tab_view(s, width);
  else return std::nullopt;
  Element column = tk::column<ChatMessage>({header(s), std::move(body)}).spacing(8).width(Length::fixed(picker_width));
  Element card = tk::container(std::move(column)).id("picker").padding(8).style(&ui::tooltip_box_style);
  return tk::container(std::move(card)).width(Length::fill()).padding({0, 24, 6, 24}).align_x(Alignment::End).align_y(Alignment::Start);
}

}  // namespace tegul::chat::views
