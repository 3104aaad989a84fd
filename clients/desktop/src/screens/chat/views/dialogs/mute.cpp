// "Silenciar notificações": how long one conversation or server stays
// silent, and whether its unread count hides too. Nothing is sent until
// "Silenciar".

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/row_button_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Builds the mute dialog from s.mute_dialog and returns nothing while that is unset. Choosing a
// duration or ticking the checkbox emits a message at once, but only to update the choice held in
// the state, which the radio marks and the checkbox then show. Confirming is a separate message
// that relies on those choices.
constexpr float width = 440;
constexpr tk::Padding option_padding{12, 16};
constexpr float check_box = 18;

// The four numbers go out as the first byte of TwoBytes, so they must agree with the code that
// handles mute_dialog.
constexpr std::uint8_t set_duration = 0;
constexpr std::uint8_t set_hide_unread = 1;
constexpr std::uint8_t confirm = 2;
constexpr std::uint8_t close = 3;

ChatMessage mute(std::uint8_t kind, std::uint8_t value = 0) { return message(MessageTag::mute_dialog, TwoBytes{kind, value}); }

// The duration travels as the number behind its enum value, so the receiver has to turn the byte
// back into the same MuteDuration.
Element option(MuteDuration duration, bool marked) {
  Element content = tk::row<ChatMessage>({label(mute_duration_label(duration), 14).width(Length::fill()), radio_indicator(marked)})
                        .align_items(Alignment::Center);
  return tk::button(std::move(content))
      .width(Length::fill())
      .padding(option_padding)
      .style(ui::menu_row_button_style(marked))
      .on_press(mute(set_duration, static_cast<std::uint8_t>(duration)));
}

}  // namespace

std::optional<Element> mute_dialog_overlay(const ChatState& s) {
  if (!s.mute_dialog) return std::nullopt;
  const MuteDialog& d = *s.mute_dialog;
  tk::Column<ChatMessage> options;
  for (MuteDuration duration :
       {MuteDuration::one_hour, MuteDuration::eight_hours, MuteDuration::one_week, MuteDuration::forever}) {
    // A divider goes above every row but the first, three for four options. The test names
    // one_hour, so that value must stay first in the list.
    if (duration != MuteDuration::one_hour) options.push(ui::hairline_divider<ChatMessage>());
    options.push(option(duration, d.duration == duration));
  }
  Element hide = tk::checkbox<ChatMessage>(tr("Também esconder o número de não lidas"), d.hide_unread)
                     .size(check_box)
                     .spacing(10)
                     .text_size(14)
                     .style(&ui::checkbox_style)
                     .on_toggle([](bool on) { return mute(set_hide_unread, on ? 1 : 0); });
  tk::Column<ChatMessage> body;
  body.push(compact_dialog_title_row(tr("Silenciar notificações"), mute(close)));
  body.push(dialog_paragraph(i18n::fill_placeholders(
      tr("Você não recebe avisos de {nome}. Menções a você continuam chegando."), {{"nome", d.target_text}})));
  // Clipping keeps the full-width rows within the well.
  body.push(tk::container(Element(options.width(Length::fill()))).width(Length::fill()).clip(true).style(&ui::card_well_style));
  body.push(std::move(hide));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(mute(close)));
  // Carries no duration or tick: both were sent when they were chosen and are read from the state.
  buttons.push_back(action_button(assets::icon_bell_off, tr("Silenciar"), mute(confirm), false));
  return dialog_backdrop(confirm_dialog({tr("Notificações"), assets::icon_bell_off, false}, std::move(body), std::nullopt,
                                        std::move(buttons), width),
                         mute(close));
}

}  // namespace tegul::chat::views
