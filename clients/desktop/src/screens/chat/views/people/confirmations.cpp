// The two confirmations about people: leaving a group and blocking someone.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/checkbox.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using people::first_word;
using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Both dialogs share this card width and this margin around the centred card, so changing either
// value alters the two together.
constexpr float width = 440;
constexpr float margin = 16;

// Wraps the person's id, not the profile, in a people_action message. Kinds that need nobody, such
// as close_block, leave the id empty.
ChatMessage people_message(PeopleMessage::Kind kind, std::optional<Id> user = std::nullopt) {
  PeopleMessage m;
  m.kind = kind;
  m.user = user;
  return message(MessageTag::people_action, std::move(m));
}

Element consequence_line(char32_t glyph, std::string text) {
  return tk::row<ChatMessage>({icon(glyph, 15).style(&ui::muted_text_style), plain(std::move(text), 13.5f)})
      .spacing(10)
      .align_items(Alignment::Center);
}

}  // namespace

// Nothing about the choice is kept in the dialog: the checkbox is drawn from confirm.silent and
// each toggle is sent out as a message. The same close message serves the title row, the "Ficar"
// button and the modal frame, so those ways of backing out behave alike.
Element leave_group_dialog(const ChatState& s, const LeaveGroupConfirm& confirm) {
  const ChatMessage close = message(MessageTag::escape);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(fill_placeholders(tr("Sair do {name}?"), {{"name", confirm.title}}), close));
  body.push(dialog_paragraph(tr("Você para de receber as mensagens. Para voltar, alguém do grupo precisa te adicionar de novo.")));
  body.push(tk::checkbox<ChatMessage>(tr("Sair sem mostrar uma mensagem no grupo"), confirm.silent)
                .size(18)
                .spacing(10)
                .text_size(13.5f)
                .line_height(1.3f)
                .style(&ui::checkbox_style)
                .on_toggle([](bool on) { return message(MessageTag::leave_group_silently, on); }));
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Ficar"), close));
  // This message carries neither the group's id nor the silent choice, so whoever handles it has
  // to read both from the state. The pending confirmation must not be cleared before that is done.
  buttons.push_back(action_button(assets::icon_log_out, tr("Sair do grupo"), message(MessageTag::confirm_leave_group), true));
  Element card = confirm_dialog({tr("Sair"), assets::icon_door_open, true}, std::move(body), std::nullopt, std::move(buttons), width);
  return modal_frame(s, LayerKind::leave_group, std::move(card), close, ModalPlacement::centered(margin));
}

// Lists what blocking does before it is confirmed. Cancelling goes through close_block, a message
// of its own, instead of the general escape that the leave dialog uses.
Element block_confirm_dialog(const ChatState& s, const UserProfile& who) {
  const ChatMessage close = people_message(PeopleMessage::Kind::close_block);
  // The kind of the relationship is not looked at: a friendship and a pending request in either
  // direction both count, which is why the line it adds speaks of "a amizade (ou o pedido)". With
  // no record for this person the line is left out, since there would be nothing to undo.
  const bool related = std::any_of(s.relationships.begin(), s.relationships.end(),
                                   [&](const records::Relationship& r) { return r.user.id == who.id; });
  tk::Column<ChatMessage> lines;
  lines.spacing(10).width(Length::fill());
  lines.push(consequence_line(assets::icon_ban, tr("Não pode mandar mensagem nem ligar para você.")));
  lines.push(consequence_line(assets::icon_eye, tr("Não vê se você leu as mensagens.")));
  if (related) lines.push(consequence_line(assets::icon_user_x, tr("A amizade (ou o pedido) entre vocês é desfeita.")));

  tk::Column<ChatMessage> body;
  // The title takes just the first word of the display name, which keeps it short; the block
  // itself goes by id, so a shared first name cannot change who is meant.
  body.push(dialog_title_row(fill_placeholders(tr("Bloquear {nome}?"), {{"nome", first_word(who.display_name)}}), close));
  body.push(dialog_paragraph(tr("Dá para desbloquear quando quiser, em Configurações › Privacidade.")));
  body.push(tk::container(Element(lines)).width(Length::fill()).padding({12, 14}).style(&ui::card_well_style));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  buttons.push_back(action_button(assets::icon_ban, tr("Bloquear"), people_message(PeopleMessage::Kind::block, who.id), true));
  Element card = confirm_dialog({tr("Cuidado"), assets::icon_ban, true}, std::move(body), std::nullopt, std::move(buttons), width);
  return modal_frame(s, LayerKind::block_dialog, std::move(card), close, ModalPlacement::centered(margin));
}

}  // namespace tegul::chat::views
