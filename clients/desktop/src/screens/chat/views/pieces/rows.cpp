/*
 * Builds the clickable rows, tabs and icon buttons of the chat screen, plus the line that marks a
 * drop position. Each button is given its complete message when it is built and sends it on a
 * press; nothing here reads or changes the chat state. The three menu entries assemble their own
 * row, then share one helper for the button around it, so they agree in width, padding and danger
 * styling. Selection is passed in by the caller and affects only the look.
 */
#include "screens/chat/views/pieces/rows.hpp"

#include <array>

#include "assets/icons.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float nav_row_height = 36;
constexpr float header_button_side = 34;
constexpr float square_button_side = 26;
constexpr float row_button_height = 34;
constexpr float tab_height = 30;
constexpr float marker_height = 3;

// Called with the theme at drawing time, so a glyph follows a change between light and dark.
tk::TextStyle danger_or_muted(bool danger, const tk::Theme& theme) {
  return danger ? ui::danger_text_style(theme) : ui::muted_text_style(theme);
}

Element glyph(char32_t code_point, float size, bool danger) {
  // The flag is captured by value: the style function outlives this call.
  return icon(code_point, size).style([danger](const tk::Theme& t) { return danger_or_muted(danger, t); });
}

// The last step of every menu entry here. The button fills the menu's width, so the whole line can
// be pressed and not just its text.
Element menu_button(Element row, ChatMessage message, bool danger) {
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({7, 10})
      .style(ui::menu_item_button_style(danger))
      .on_press(std::move(message));
}

}  // namespace

// The selected entry also gets a bold label, so the choice does not rest on colour alone.
Element sidebar_nav_button(char32_t code_point, std::string text, ChatMessage message, bool selected, bool danger) {
  Element row = tk::row<ChatMessage>({icon(code_point, 17), label(std::move(text), 13.5f, selected)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  // The container repeats the button's 36 px, and the button has no vertical padding, so that
  // center_y centres over the full height.
  return tk::button(Element(tk::container(std::move(row)).height(Length::fixed(nav_row_height)).center_y()))
      .width(Length::fill())
      .height(Length::fixed(nav_row_height))
      .padding({0, 10})
      .style(ui::sidebar_nav_button_style(selected, danger))
      .on_press(std::move(message));
}

// `hint` is an index into the table of shortcuts, not a key: 0 shows "R", 2 shows "Ctrl C", and 3
// and 4 both show "Del". The hint is only text; nothing here binds the key.
Element message_menu_item(char32_t code_point, std::string text, std::uint8_t hint, ChatMessage message, bool danger) {
  static constexpr std::array<std::string_view, 5> hints = {"R", "E", "Ctrl C", "Del", "Del"};
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center);
  row.push(glyph(code_point, 15, danger));
  // The text takes all the width left over, which pushes the hint to the right edge and lines the
  // hints up from entry to entry.
  row.push(plain(std::move(text), 14).width(Length::fill()));
  // An index past the table, 5 or more, shows no hint; callers use such a value for an entry
  // without a shortcut.
  if (hint < hints.size()) row.push(plain(std::string(hints[hint]), 12).style(&ui::muted_text_style));
  return menu_button(std::move(row), std::move(message), danger);
}

Element menu_item_with_submenu_mark(char32_t code_point, std::string text, ChatMessage message, bool danger,
                                    bool submenu) {
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center);
  row.push(glyph(code_point, 15, danger));
  row.push(plain(std::move(text), 14).width(Length::fill()));
  // The chevron only shows that a submenu exists; opening it is up to the message.
  if (submenu) row.push(icon(assets::icon_chevron_right, 13).style(&ui::muted_text_style));
  return menu_button(std::move(row), std::move(message), danger);
}

Element category_choice_item(std::string name, std::optional<Id> category, bool current) {
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center);
  row.push(icon(assets::icon_layout_grid, 14).style(&ui::muted_text_style));
  // A long name is cut with an ellipsis, which keeps the check mark after it in view.
  row.push(plain(std::move(name), 14).elide().width(Length::fill()));
  // The current category is marked but not disabled: pressing it sends the same move message as
  // any other.
  if (current) row.push(icon(assets::icon_check, 13).style(&ui::accent_text_style));
  ChannelMenuMessage move;
  move.kind = ChannelMenuMessage::Kind::move_to;
  // An empty category is passed on as an empty id, so whoever handles move_to must accept a move
  // without a target category.
  move.id = category;
  return menu_button(std::move(row), message(MessageTag::channel_menu_action, move), false);
}

// The button shows only a glyph, so the tip is the one place where its purpose is written out.
Element header_icon_button(char32_t code_point, std::string tip, ChatMessage message) {
  Element content = tk::container(Element(icon(code_point, 18)))
                        .width(Length::fixed(header_button_side))
                        .height(Length::fixed(header_button_side))
                        .center();
  // Padding is set to 0 so that the 34 px content fits the 34 px button exactly; any padding would
  // leave the glyph less room than its container asks for.
  Element button = tk::button(std::move(content))
                       .width(Length::fixed(header_button_side))
                       .height(Length::fixed(header_button_side))
                       .padding(0)
                       .style(ui::switcher_item_button_style(false))
                       .on_press(std::move(message));
  Element bubble = tk::container(Element(plain(std::move(tip), 12))).padding({4, 8}).style(&ui::tooltip_box_style);
  // The bubble draws its own box, so the tooltip around it is made transparent to avoid a second
  // background.
  return tk::tooltip(std::move(button), std::move(bubble), tk::TooltipPosition::Below).style(&tk::style::transparent);
}

// A smaller relative of header_icon_button, 26 px a side and without a tooltip, so its meaning
// must be clear from where it stands.
Element square_icon_button(char32_t code_point, ChatMessage message) {
  Element content = tk::container(Element(icon(code_point, 14)))
                        .width(Length::fixed(square_button_side))
                        .height(Length::fixed(square_button_side))
                        .center();
  return tk::button(std::move(content))
      .width(Length::fixed(square_button_side))
      .height(Length::fixed(square_button_side))
      .padding(0)
      .style(ui::ghost_icon_button_style(false))
      .on_press(std::move(message));
}

Element sidebar_row_button(char32_t code_point, std::string text, ChatMessage message) {
  // One line in the fixed height: where even a line of its own in the
  // narrowest sidebar is too short (larger text), the label ends in "…".
  Element row = tk::row<ChatMessage>({icon(code_point, 15), label(std::move(text), 13, true).wrapping(tk::Wrapping::None).elide()})
                    .spacing(6)
                    .align_items(Alignment::Center);
  // No width is set, so the button follows its content. The height is fixed at 34 px, the same as
  // sidebar_glyph_button, so the two line up side by side.
  return tk::button(Element(tk::container(std::move(row)).height(Length::fill()).center_y()))
      .height(Length::fixed(row_button_height))
      .padding({0, 12})
      .style(ui::outlined_row_button_style(10))
      .on_press(std::move(message));
}

// The square form of sidebar_row_button, with the same outline and corner value. The text that
// would be its label becomes the tooltip.
Element sidebar_glyph_button(char32_t code_point, std::string text, ChatMessage message) {
  Element button = tk::button(Element(tk::container(Element(icon(code_point, 15))).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(row_button_height))
                       .height(Length::fixed(row_button_height))
                       .padding(0)
                       .style(ui::outlined_row_button_style(10))
                       .on_press(std::move(message));
  return with_tooltip(std::move(button), std::move(text), true);
}

// `current` is the open tab and `index` this one: equal values draw it as selected, and a press
// sends `index`. Each tab fills the width it is offered, so tabs in one row share it.
Element tab_with_count(std::uint8_t current, std::string text, std::uint8_t index, std::uint32_t count) {
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  // One line: in the narrow sidebar of a small window a long label ends in
  // an ellipsis rather than breaking inside its word.
  row.push(label(std::move(text), 13, true).elide());
  // A count of zero adds no pill, which leaves the label alone in the centre.
  if (count > 0) row.push(count_pill_99(count));
  Element centred = tk::container(Element(row)).width(Length::fill()).height(Length::fill()).center();
  return tk::button(std::move(centred))
      .width(Length::fill())
      .height(Length::fixed(tab_height))
      .padding({0, 6})
      .style(ui::tab_button_style(current == index))
      .on_press(message(MessageTag::sidebar_tab, index));
}

// Sets no size of its own: the button is the glyph plus 4 px of padding on each side.
Element small_glyph_button(char32_t code_point, ChatMessage message) {
  return tk::button(Element(icon(code_point, 14))).padding(4).style(ui::link_button_style(false)).on_press(std::move(message));
}

Element emoji_edit_icon_button(char32_t code_point, ChatMessage message, bool danger) {
  tk::Text glyph = icon(code_point, 14);
  // Only the glyph turns to the danger colour; the button's own style is the same either way.
  if (danger) glyph.style(&ui::danger_text_style);
  return tk::button(Element(glyph)).padding(7).style(ui::glyph_button_style()).on_press(std::move(message));
}

// Fills the width and is 3 px high, so it takes up that much room in a list while it is shown.
Element drop_marker_line() {
  return tk::container(Element(tk::space()))
      .width(Length::fill())
      .height(Length::fixed(marker_height))
      .style(&ui::accent_bar_style);
}

}  // namespace tegul::chat::views
