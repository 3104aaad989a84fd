// "Enviar feedback": an idea, a problem or praise, a short text and, if the
// user agrees, one line about the computer. The answer either closes the
// dialog with a thank-you notice or shows its error here.

#include "assets/icons.hpp"
#include "screens/chat/people/own.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = FeedbackMessage::Kind;

// Builds the feedback dialog from the chat state and keeps no state of its own. The overlay exists
// while s.feedback_dialog is set, and the kind, text, switch, error and sending flag are all read
// from it. Controls never change that draft directly: each emits a message made by feedback(), and
// the dialog shows a change only when it is built again from an updated state.
constexpr float width = 520;
constexpr float text_box_height = 128;
// The total shown after the slash in the counter, as in "12 / 2000".
constexpr std::size_t text_limit = 2000;
constexpr tk::Padding chip_padding{4, 10};
constexpr tk::Padding data_padding{12, 14};
constexpr float data_icon = 32;

// value carries the chip number or the switch position and text carries the draft; send and close
// need neither, so they leave both at their defaults.
ChatMessage feedback(Kind kind, std::uint8_t value = 0, std::string text = {}) {
  FeedbackMessage m;
  m.kind = kind;
  m.value = value;
  m.text = std::move(text);
  return message(MessageTag::feedback, std::move(m));
}

Element kind_chips(std::uint8_t current) {
  tk::Row<ChatMessage> row;
  row.spacing(6);
  const std::string names[] = {tr("Ideia"), tr("Problema"), tr("Elogio")};
  // k is at once the place in names, the value sent and the number compared with the current kind,
  // so the order of names fixes their meaning. Pressing "Problema" sends 1, and that chip is
  // marked when current is 1.
  for (std::uint8_t k = 0; k < 3; ++k)
    row.push(tk::button(Element(label(names[k], 13, true)))
                 .padding(chip_padding)
                 .style(ui::selectable_chip_button_style(k == current))
                 .on_press(feedback(Kind::kind, k)));
  return row;
}

// Each edit sends the whole text, not the difference. The counter uses count_chars because
// d.text.size() would count bytes, which is 6 for "ação" in UTF-8.
Element text_box(const ChatState& s, const FeedbackDialog& d) {
  auto input = tk::text_input<ChatMessage>(tr("Conte o que aconteceu ou o que você quer ver"), d.text)
                   .id("feedback-input")
                   .on_input([](std::string text) { return feedback(Kind::text, 0, std::move(text)); })
                   .on_submit(feedback(Kind::send));
  return counted_text_box(std::move(input), std::to_string(count_chars(d.text)) + " / " + std::to_string(text_limit), text_box_height,
                          s.prefs.text_scale);
}

// Shows the very line from feedback_details_line, so the user can read it before deciding on the
// switch.
Element data_row(const ChatState& s, const FeedbackDialog& d) {
  Element box = tk::container(Element(icon(assets::icon_monitor, 16)))
                    .width(Length::fixed(data_icon))
                    .height(Length::fixed(data_icon))
                    .center()
                    .style(&ui::card_well_style);
  Element texts =
      tk::column<ChatMessage>(
          {plain(tr("Incluir dados do computador"), 14),
           plain(i18n::fill_placeholders(tr("{dados}. Sem mensagens."), {{"dados", feedback_details_line(s)}}), 12.5f)
               .style(&ui::muted_text_style)})
          .spacing(2)
          .width(Length::fill());
  // The message's value is a byte, so the switch position travels as 1 or 0.
  Element toggle = kit_switch(d.with_details, std::function<ChatMessage(bool)>([](bool on) {
                                return feedback(Kind::with_details, on ? 1 : 0);
                              }));
  return tk::container(Element(tk::row<ChatMessage>({std::move(box), std::move(texts), std::move(toggle)})
                                   .spacing(12)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding(data_padding)
      .style(&ui::card_well_style);
}

}  // namespace

std::optional<Element> feedback_dialog_overlay(const ChatState& s) {
  if (!s.feedback_dialog) return std::nullopt;
  const FeedbackDialog& d = *s.feedback_dialog;
  tk::Column<ChatMessage> body;
  body.push(compact_dialog_title_row(tr("Enviar feedback"), feedback(Kind::close)));
  body.push(kind_chips(d.kind));
  body.push(text_box(s, d));
  body.push(data_row(s, d));
  if (d.error) body.push(plain(*d.error, 13).style(&ui::danger_text_style).width(Length::fill()));
  // Text made only of blanks counts as empty, and a send under way blocks a second press of the
  // button.
  const bool can_send = !d.sending && !trim(d.text).empty();
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(feedback(Kind::close)));
  // Without a message to emit the button can't send; its label depends on d.sending alone, so an
  // empty draft still reads "Enviar".
  buttons.push_back(action_button(assets::icon_send, d.sending ? tr("Enviando…") : tr("Enviar"),
                                  can_send ? std::optional(feedback(Kind::send)) : std::nullopt, false));
  // A press on the backdrop emits the same close message as the title row and the cancel button.
  return dialog_backdrop(confirm_dialog({tr("Feedback"), assets::icon_message_square, false}, std::move(body),
                                        std::nullopt, std::move(buttons), width),
                         feedback(Kind::close));
}

}  // namespace tegul::chat::views
