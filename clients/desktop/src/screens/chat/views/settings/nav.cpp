#include "screens/chat/views/settings/nav.hpp"

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float tile_width = 76;
constexpr float tile_box = 40;
constexpr float tile_glyph = 18;
constexpr float tile_label = 10.5f;
constexpr float tile_gap = 4;
constexpr float bar_width = 18;
constexpr float bar_height = 3;
constexpr float rule_length = 30;
constexpr tk::Padding rule_padding{0, 6, 14, 6};
constexpr tk::Padding strip_padding{8, 12};
constexpr float line_gap = 6;
constexpr tk::Padding dock_padding{0, 16, 12, 16};

Element tile_box_of(Element glyph, tk::ContainerStyleFn style) {
  return tk::container(std::move(glyph))
      .width(Length::fixed(tile_box))
      .height(Length::fixed(tile_box))
      .center()
      .style(std::move(style));
}

Element back_tile(ChatMessage back, float width) {
  Element column = tk::column<ChatMessage>({tile_box_of(icon(assets::icon_chevron_left, tile_glyph), &ui::accent_fill_style),
                                            label(tr("Voltar"), tile_label, true)})
                       .spacing(5)
                       .align_items(Alignment::Center)
                       .width(Length::fixed(width));
  return tk::button(std::move(column)).padding(0).style(&tk::style::text_button).on_press(std::move(back));
}

Element entry_tile(const NavItem& item, tk::Color accent, float width) {
  tk::Text glyph = icon(item.glyph, tile_glyph);
  if (item.selected) {
    glyph.color(accent);
  } else {
    glyph.style(&ui::muted_text_style);
  }
  Element box = tile_box_of(Element(glyph), ui::choice_card_style(item.selected ? std::optional(accent) : std::nullopt));
  Element text = item.selected ? Element(label(item.label, tile_label, true))
                               : Element(plain(item.label, tile_label).style(&ui::muted_text_style));
  Element bar = item.selected ? Element(tk::container(Element(tk::space()))
                                            .width(Length::fixed(bar_width))
                                            .height(Length::fixed(bar_height))
                                            .style(ui::rounded_fill_style(accent, bar_height)))
                              : Element(tk::space(Length::fixed(bar_width), Length::fixed(bar_height)));
  Element column = tk::column<ChatMessage>({std::move(box), std::move(text), std::move(bar)})
                       .spacing(3)
                       .align_items(Alignment::Center)
                       .width(Length::fixed(width));
  return tk::button(std::move(column)).padding(0).style(&tk::style::text_button).on_press(item.message);
}

Element rule(bool vertical) {
  Element line = tk::container(Element(tk::space()))
                     .width(Length::fixed(vertical ? 1 : rule_length))
                     .height(Length::fixed(vertical ? rule_length : 1))
                     .style(&ui::divider_fill_style);
  return tk::container(std::move(line)).padding(rule_padding);
}

template <class Line>
void fill(Line& line, tk::Color accent, float width, const NavGroups& groups, ChatMessage back, bool vertical) {
  line.push(back_tile(std::move(back), width));
  for (const auto& group : groups) {
    if (group.empty()) continue;
    line.push(rule(vertical));
    for (const NavItem& item : group) line.push(entry_tile(item, accent, width));
  }
}

// Larger text keeps the labels' lines in wider tiles.
float tile_width_for(const ChatState& s) { return text_room(s.prefs.text_scale, tile_width); }

// How many lines the dock's tiles take when they wrap in `room` px, each
// line filled left to right as the row does.
int dock_lines(float room, const NavGroups& groups, float width) {
  std::vector<float> items{width};
  for (const auto& group : groups) {
    if (group.empty()) continue;
    items.push_back(1 + rule_padding.horizontal());
    items.insert(items.end(), group.size(), width);
  }
  int lines = 1;
  float line = -tile_gap;
  for (float item : items) {
    if (line > 0 && line + tile_gap + item > room + 0.01f) {
      ++lines;
      line = -tile_gap;
    }
    line += tile_gap + item;
  }
  return lines;
}

// The narrowest room in which the tiles still take `lines` lines: there
// they share the lines evenly instead of leaving the last one a tile or two.
float even_room(float room, const NavGroups& groups, float width, int lines) {
  float low = 0, high = room;
  while (high - low > 0.5f) {
    const float middle = (low + high) / 2;
    if (dock_lines(middle, groups, width) <= lines) high = middle;
    else low = middle;
  }
  return high;
}

}  // namespace

Element settings_page_frame(const ChatState& s, NavGroups groups, ChatMessage back) {
  const tk::Color accent = ui::accent_color(s.effective_accent);
  const float width = tile_width_for(s);
  const bool larger_text = text_growth(s.prefs.text_scale) > 1;
  return tk::responsive<ChatMessage>([accent, width, larger_text, groups = std::move(groups),
                                      back = std::move(back)](tk::Size size) {
           tk::Row<ChatMessage> row;
           // A little room between the tiles, so that labels as wide as a
           // tile stay apart.
           row.padding(strip_padding).spacing(tile_gap).align_items(Alignment::Start);
           fill(row, accent, width, groups, back, true);
           // A window too narrow for them all puts the rest on a second line,
           // every section in sight; where two lines cannot hold them (larger
           // text in a small window) they keep one line that scrolls sideways,
           // so the page above keeps most of the window.
           const float room = size.width - dock_padding.horizontal() - strip_padding.horizontal();
           Element strip = Element(row);
           const int lines = dock_lines(room, groups, width);
           if (lines <= 2) {
             // Tiles grown with larger text share two lines evenly.
             if (lines == 2 && larger_text)
               row.width(Length::fixed(even_room(room, groups, width, 2) + strip_padding.horizontal()));
             strip = Element(row.wrap(line_gap));
           } else {
             strip = tk::scrollable(Element(row))
                         .direction(tk::ScrollDirection::Horizontal)
                         .horizontal_scrollbar(tk::Scrollbar{3, 0, 3})
                         .width(Length::fill());
           }
           return tk::container(std::move(strip)).width(Length::fill()).center_x().padding(dock_padding).id("settings-dock");
         })
      .width(Length::fill())
      .height(Length::shrink());
}

Element settings_nav_rail(const ChatState& s, NavGroups groups, ChatMessage back) {
  tk::Column<ChatMessage> column;
  column.padding(strip_padding).align_items(Alignment::Center);
  fill(column, ui::accent_color(s.effective_accent), tile_width_for(s), groups, std::move(back), false);
  return tk::scrollable(Element(column)).vertical_scrollbar(tk::Scrollbar{3, 0, 3}).height(Length::fill());
}

}  // namespace tegul::chat::views
