// "Privacidade": who may start conversations, read receipts, and the list of
// blocked people.
#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/row.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

// Builds the message for each action on this page. For the two switches the flag is the position
// just chosen, so the receiver can store it without knowing the old one.
ChatMessage people(PeopleMessage::Kind kind, bool flag) {
  PeopleMessage m;
  m.kind = kind;
  m.flag = flag;
  return message(MessageTag::people_action, m);
}

// Joins the display names in the list's order, without shortening them, and gives a full sentence
// when there are none, so the row's description is not blank.
std::string blocked_names(const ChatState& s) {
  if (s.blocked_users.empty()) return tr("Ninguém bloqueado.");
  std::string out;
  for (const UserProfile& u : s.blocked_users) {
    if (!out.empty()) out += ", ";
    out += u.display_name;
  }
  return out;
}

}  // namespace

Element privacy_page(const ChatState& s) {
  using Kind = PeopleMessage::Kind;
  // Without a loaded profile the two settings fall back to different values: friends-only shows
  // off, read receipts show on. That is why one test uses && and the other || with a negation.
  const bool friends_only = s.own_profile && s.own_profile->friends_only_dms;
  const bool receipts = !s.own_profile || s.own_profile->read_receipts;
  Element dms = settings_row(
      assets::icon_lock, tr("Só amigos falam comigo"),
      tr("Desligado: quem divide um servidor com você também pode chamar. Ligado: só amigos abrem conversa, mandam "
         "mensagem e ligam."),
      kit_switch(friends_only, [](bool on) { return people(Kind::friends_only_dms, on); }));
  Element read = settings_row(
      assets::icon_check_check, tr("Confirmação de leitura"),
      tr("Desligada, você não mostra nem vê o \"visto\" dos outros, e as leituras guardadas são apagadas."),
      kit_switch(receipts, [](bool on) { return people(Kind::read_receipts, on); }));
  // The count is shown even at zero, beside the sentence from blocked_names.
  Element count = tk::row<ChatMessage>({plain(std::to_string(s.blocked_users.size()), 13).style(&ui::muted_text_style),
                                        icon(assets::icon_chevron_right, 16).style(&ui::muted_text_style)})
                      .spacing(10)
                      .align_items(tk::Alignment::Center);
  // The row as a whole carries the message, so it can be pressed with an empty list too.
  CardRow blocked = flat_row(settings_row(assets::icon_ban, tr("Pessoas bloqueadas"), blocked_names(s), std::move(count)),
                             people(Kind::show_blocked, true));
  return settings_column({settings_group_heading(tr("Quem pode falar com você")), divided_card({std::move(dms)}),
                          settings_group_heading(tr("Leitura")), divided_card({std::move(read)}),
                          settings_group_heading(tr("Bloqueio")), divided_card({std::move(blocked)})});
}

}  // namespace tegul::chat::views
