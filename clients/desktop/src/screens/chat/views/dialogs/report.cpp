// "Denunciar {nome}": the message reported (when there is one), the reason,
// an optional account of what happened and the choice to block as well.

#include "screens/chat/views/dialogs/report.hpp"

#include <array>
#include <string>

#include "assets/icons.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Draws the report form from the open ReportDialog record and turns changes to its controls into
// people_action messages. The chosen reason, the typed details and the block choice are read back
// from that record, so a control shows a new value once the record holds it. The close and submit
// messages carry none of the form's values. The body is stacked in reading order, with the quote
// left out when a person rather than a message is reported.
constexpr float dialog_width = 520;
constexpr float frame_margin = 16;
constexpr float details_height = 88;
constexpr std::size_t details_limit = 500;

// Builds the actions that need nothing but their kind, here closing and submitting. The reason,
// details and block controls fill a PeopleMessage themselves because they carry a value.
ChatMessage report(PeopleMessage::Kind kind) {
  PeopleMessage m;
  m.kind = kind;
  return message(MessageTag::people_action, std::move(m));
}

// The display name up to its first white space.
std::string short_name(const std::string& name) {
  const std::size_t end = name.find_first_of(" \t\n\r\f\v");
  return end == std::string::npos ? name : name.substr(0, end);
}

// Shows the reported message from the preview kept in the dialog record, so the quote still has
// its text when the message is not found in the open channel. The lookup serves just the time,
// which is then left empty.
Element quote(const ChatState& s, const ReportDialog& d, const std::string& name) {
  const Message* m = d.message ? message_in_open_channel(s, *d.message) : nullptr;
  const std::string time = m ? clock_time_label(m->created_at) : std::string();
  Element lines =
      tk::column<ChatMessage>({label(fill_placeholders(tr("Mensagem de {nome} · {hora}"), {{"nome", name}, {"hora", time}}),
                                     12.5f, true)
                                   .style(&ui::accent_text_style),
                               plain(d.message_preview, 14).wrapping(tk::Wrapping::None)})
          .spacing(2);
  // The preview does not wrap, so clipping is what keeps a long one inside the box.
  return tk::container(Element(tk::row<ChatMessage>({quote_bar(), std::move(lines)}).spacing(10)))
      .width(Length::fill())
      .padding({10, 14})
      .clip(true)
      .style(&ui::card_well_style);
}

// Draws the reasons as full-width buttons with a radio mark. What is sent is the row's position in
// the array: pressing “Conteúdo impróprio” sends 2. Reordering or inserting entries therefore
// changes the meaning of the numbers, and whatever reads them must change with it.
Element reasons(const ReportDialog& d) {
  struct Reason {
    const char* label;
    const char* description;
  };
  // The texts are stored untranslated and go through tr when drawn, so they follow the current
  // language although the array is constant.
  static constexpr std::array<Reason, 4> all{{
      {"Spam ou golpe", "Propaganda, links suspeitos, pedido de dinheiro"},
      {"Assédio ou ameaça", "Ofensas, perseguição, intimidação"},
      {"Conteúdo impróprio", "Violência, conteúdo sexual, ódio"},
      {"Outro motivo", nullptr},
  }};
  tk::Column<ChatMessage> column;
  column.width(Length::fill());
  for (std::uint8_t i = 0; i < all.size(); ++i) {
    // The divider goes before every row but the first, which gives three lines for four reasons
    // and none at the outer edges.
    if (i > 0) column.push(ui::hairline_divider<ChatMessage>());
    tk::Column<ChatMessage> texts;
    texts.spacing(2).width(Length::fill());
    texts.push(plain(tr(all[i].label), 14.5f));
    // The last reason has a null description, which must not reach tr.
    if (all[i].description) texts.push(plain(tr(all[i].description), 12.5f).style(&ui::muted_text_style));
    PeopleMessage choose;
    choose.kind = PeopleMessage::Kind::reason;
    choose.reason = i;
    column.push(tk::button(Element(tk::row<ChatMessage>({Element(texts), radio_indicator(d.reason == i)})
                                       .align_items(Alignment::Center)))
                    .width(Length::fill())
                    .padding({11, 16})
                    .style(ui::inbox_row_button_style(d.reason == i))
                    .on_press(message(MessageTag::people_action, std::move(choose))));
  }
  return tk::container(Element(column)).width(Length::fill()).clip(true).style(&ui::card_well_style);
}

Element details(const ChatState& s, const ReportDialog& d) {
  auto field = tk::text_input<ChatMessage>(tr("Conte o que aconteceu (opcional)"), d.details)
                   .id("report-details")
                   .on_input([](std::string text) {
                     PeopleMessage m;
                     m.kind = PeopleMessage::Kind::details;
                     m.text = std::move(text);
                     return message(MessageTag::people_action, std::move(m));
                   });
  return counted_text_box(std::move(field), fill_placeholders(tr("{n} / 500"), {{"n", std::to_string(count_chars(d.details))}}),
                          details_height, s.prefs.text_scale);
}

}  // namespace

std::optional<Element> report_dialog_view(const ChatState& s) {
  // A null record means that there is no dialog to draw; everything below relies on the pointer
  // being set.
  const ReportDialog* dialog = layer_record(s, LayerKind::report_dialog, s.report_dialog);
  if (!dialog) return std::nullopt;
  const ReportDialog& d = *dialog;
  // The title and the quote's heading share this short form: “Ana Souza” appears as “Ana”.
  const std::string name = short_name(d.target.display_name);
  const ChatMessage close = report(PeopleMessage::Kind::close_report);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(fill_placeholders(tr("Denunciar {nome}"), {{"nome", name}}), close));
  if (d.message) body.push(quote(s, d, name));
  body.push(reasons(d));
  body.push(details(s, d));
  body.push(tk::checkbox<ChatMessage>(tr("Bloquear também"), d.also_block)
                .on_toggle([](bool on) {
                  PeopleMessage m;
                  m.kind = PeopleMessage::Kind::also_block;
                  m.flag = on;
                  return message(MessageTag::people_action, std::move(m));
                })
                .size(18)
                .spacing(10)
                .text_size(14)
                .style(&ui::checkbox_style));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // While the report is being sent the button has no message to emit, so a second press cannot
  // submit it again. The close message stays in place on the title row, the cancel button and the
  // frame.
  buttons.push_back(action_button(assets::icon_flag, d.sending ? tr("Enviando…") : tr("Enviar denúncia"),
                                  d.sending ? std::nullopt : std::optional<ChatMessage>(report(PeopleMessage::Kind::submit)),
                                  false));
  // The width passes through text_room with the user's text scale instead of being used as a fixed
  // 520.
  Element card = confirm_dialog({tr("Denúncia"), assets::icon_flag, true}, std::move(body),
                                tr("A pessoa não fica sabendo quem denunciou."), std::move(buttons),
                                text_room(s.prefs.text_scale, dialog_width));
  return modal_frame(s, LayerKind::report_dialog, std::move(card), close, ModalPlacement::centered(frame_margin));
}

}  // namespace tegul::chat::views
