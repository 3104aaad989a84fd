/*
 * Builds the list rows and small controls of the settings pages out of texts and messages. Both
 * row builders collect a title and its description lines in a column and hand it to titled_row,
 * which sets the spacing and places the control. settings_row may then wrap that result twice,
 * first beside an icon box and last in a button, so the button takes in the icon as well. No state
 * is held here: a control draws the value it is given and reports a change as a message.
 */
#include "screens/chat/views/kit/settings.hpp"

#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/rich_text.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/toggler.hpp"
#include "ui/captured_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float row_spacing = 16;
constexpr float row_padding = 12;
constexpr float icon_box = 34;
constexpr float icon_glyph = 16;
constexpr float title_size = 14;
constexpr float line_size = 12.5f;
constexpr float line_height = 1.35f;
constexpr float switch_size = 22;
constexpr float rich_size = 13.5f;

Element description_line(std::string text) {
  return plain(std::move(text), line_size).line_height(line_height).style(&ui::muted_text_style).width(Length::fill());
}

// The column fills the width left over, which pushes the control to the row's end and lines up the
// controls of rows above one another. Spacing and width are set here, so callers only push lines.
Element titled_row(tk::Column<ChatMessage> column, Element control) {
  column.spacing(2).width(Length::fill());
  return tk::row<ChatMessage>({Element(column), std::move(control)})
      .spacing(row_spacing)
      .align_items(Alignment::Center)
      .padding({row_padding, 0})
      .width(Length::fill());
}

}  // namespace

Element settings_row(std::optional<char32_t> glyph, std::string title, std::string description, Element trailing,
                     std::optional<ChatMessage> action, bool danger) {
  tk::Column<ChatMessage> text;
  tk::Text title_text = plain(std::move(title), title_size);
  if (danger) title_text.style(&ui::danger_text_style);
  text.push(title_text.width(Length::fill()));
  if (!description.empty()) text.push(description_line(std::move(description)));
  Element row = titled_row(std::move(text), std::move(trailing));
  // The box goes around the finished titled row, so it is centred on the whole row, 12 px from the
  // text, while the control keeps its own 16 px gap.
  if (glyph) {
    Element box = tk::container(Element(icon(*glyph, icon_glyph)
                                            .style(danger ? tk::TextStyleFn(&ui::danger_text_style) : &ui::accent_text_style)))
                      .width(Length::fixed(icon_box))
                      .height(Length::fixed(icon_box))
                      .center()
                      .style(ui::tone_icon_box_style(danger));
    row = tk::row<ChatMessage>({std::move(box), std::move(row)}).spacing(12).align_items(Alignment::Center);
  }
  // Without an action the row stays a plain element. The button adds 8 px at each side, so its
  // content sits further in than that of a plain row.
  if (!action) return row;
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({0, 8})
      .style(ui::list_row_button_style(false))
      .on_press(std::move(*action));
}

Element settings_row_with_lines(std::string title, const std::vector<std::string>& lines, Element control) {
  tk::Column<ChatMessage> text;
  text.push(plain(std::move(title), title_size).width(Length::fill()));
  for (const std::string& line : lines) text.push(description_line(line));
  return titled_row(std::move(text), std::move(control));
}

Element kit_switch(bool on, ChatMessage message) {
  // The new state is ignored. The lambda returns a copy, so its own message is still there for the
  // next turn.
  return kit_switch(on, [message = std::move(message)](bool) { return message; });
}

Element kit_switch(bool on, std::function<ChatMessage(bool)> make) {
  return tk::toggler<ChatMessage>(on).size(switch_size).style(&ui::toggler_style).on_toggle(std::move(make));
}

Element radio_button(bool selected, ChatMessage message) {
  // With no padding the pressable area is exactly the mark. Pressing a mark that is already
  // selected sends the message too.
  return tk::button(radio_indicator(selected)).padding(0).style(&tk::style::text_button).on_press(std::move(message));
}

// Only the name's span sets a font; the text, with the space before it, is left to the paragraph's
// body font.
Element name_with_text_rich(std::string name, std::string text) {
  return tk::rich_text<ChatMessage>({tk::span<ChatMessage>(isolated_name(name)).font(ui::label_font()),
                                     tk::span<ChatMessage>(" " + std::move(text))})
      .font(ui::body_font())
      .size(rich_size);
}

}  // namespace tegul::chat::views
