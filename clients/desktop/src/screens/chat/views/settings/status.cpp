/*
 * Builds the list of own statuses and the quick setting rows. Both draw their current choice from
 * ChatState and answer a press with a message, keeping nothing between builds. The position in
 * rows is the status value itself, and the kind number of a quick row links toggle_on, which reads
 * the setting, with the message that asks to change it.
 */
#include "screens/chat/views/settings/status.hpp"

#include <array>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float dot_size = 12;
constexpr float name_size = 14;
constexpr float line_size = 11.5f;
constexpr float check_size = 15;
constexpr tk::Padding row_padding{7, 10};
constexpr float toggle_glyph = 16;
constexpr float toggle_label = 13.5f;

struct StatusRow {
  std::string_view name;
  std::string_view line;
  std::uint8_t presence;  // what the dot draws
};
// By own status value: online, away, do not disturb, invisible.
constexpr std::array<StatusRow, 4> rows{{
    {"Online", "Aparece como disponível", 1},
    {"Ausente", "Sozinho após 5 min parado", 2},
    {"Não perturbe", "Sem avisos", 3},
    {"Invisível", "Aparece offline", 4},
}};

// Kind 1 is on for any sound setting other than silent. Kinds past 1 fall to the graphics mode, so
// a new kind needs its own case before the default.
bool toggle_on(const ChatState& s, std::uint8_t kind) {
  switch (kind) {
    case 0: return s.own_status == OwnStatus::do_not_disturb;
    case 1: return s.prefs.notify_sound != settings::NotifySound::silent;
    default: return s.prefs.graphics == settings::GraphicsMode::light;
  }
}

}  // namespace

Element status_picker_view(const ChatState& s) {
  tk::Column<ChatMessage> column;
  column.spacing(2).width(Length::fill());
  // The index serves as the status: it is compared with own_status and sent with set_status, so
  // reordering the table would set the wrong one. The dot's number is separate: index 2, do not
  // disturb, draws presence 3.
  for (std::uint8_t value = 0; value < rows.size(); ++value) {
    const bool current = value == static_cast<std::uint8_t>(s.own_status);
    tk::Row<ChatMessage> content;
    content.spacing(12).align_items(Alignment::Center);
    content.push(presence_dot(dot_size, {}, rows[value].presence));
    // Fills the width, so the check mark of the current row ends up at the right edge.
    content.push(tk::column<ChatMessage>({plain(tr(rows[value].name), name_size),
                                          plain(tr(rows[value].line), line_size).style(&ui::muted_text_style)})
                     .spacing(1)
                     .width(Length::fill()));
    if (current) content.push(icon(assets::icon_check, check_size).style(&ui::accent_soft_text_style));
    column.push(tk::button(Element(content))
                    .width(Length::fill())
                    .padding(row_padding)
                    .style(ui::status_row_button_style(current))
                    .on_press(message(MessageTag::set_status, value)));
  }
  return column;
}

Element quick_toggle_row(const ChatState& s, char32_t glyph, std::string text, std::uint8_t kind) {
  // The message names the wanted state beside the kind: turning message sounds off sends {1, 0}.
  Element toggle = kit_switch(toggle_on(s, kind), [kind](bool on) {
    return message(MessageTag::quick_toggle, TwoBytes{kind, static_cast<std::uint8_t>(on)});
  });
  return tk::row<ChatMessage>({icon(glyph, toggle_glyph).style(&ui::muted_text_style),
                               plain(std::move(text), toggle_label).width(Length::fill()), std::move(toggle)})
      .spacing(10)
      .padding({9, 0})
      .align_items(Alignment::Center)
      .width(Length::fill());
}

}  // namespace tegul::chat::views
