// "Minha conta": the user name and the password, and the care zone with the
// data export and the account's deletion.
#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"

namespace tegul::chat::views {
namespace {

// Makes a message of the account section that names no session. The form number selects the
// action: on this page 9 is the data export, 12 the account's deletion and 15 the password. The
// devices page sends the same message type with forms 0 and 3.
ChatMessage account(std::uint8_t form) { return message(MessageTag::account_section, AccountMessage{form, std::nullopt, {}}); }

ChatMessage username_form_open() {
  UsernameFormMessage m;
  m.kind = UsernameFormMessage::Kind::open;
  return message(MessageTag::username_form, m);
}

// Decides between two states: while a next allowed date exists, the text names it and the button
// gets no message; otherwise the text states the 30-day rule and the button opens the form.
Element username_row(const ChatState& s) {
  std::optional<json::Time> next;
  // Without a loaded profile there is no date to reckon from, so next stays empty and the row
  // takes the branch that offers the change.
  if (s.own_profile) next = next_username_change(s.own_profile->username_changed_at, s.utc_now());
  std::string description;
  // Set only in the branch where the change is possible; left empty, it gives the button nothing
  // to send.
  std::optional<ChatMessage> change;
  if (next) {
    description = i18n::fill_placeholders(tr("@{usuario} · a próxima troca é possível em {data}"),
                                          {{"usuario", s.own_user.username},
                                           {"data", numeric_date_text(*next, i18n::current_language())}});
  } else {
    description = i18n::fill_placeholders(tr("@{usuario} · só troca uma vez a cada 30 dias"), {{"usuario", s.own_user.username}});
    change = username_form_open();
  }
  return settings_row(assets::icon_at_sign, tr("Nome de usuário"), std::move(description),
                      small_button(std::nullopt, tr("Trocar"), std::move(change)));
}

}  // namespace

Element account_page(const ChatState& s) {
  // While an export is under way the button says so and loses its message, so a second press
  // cannot ask for another export.
  const bool exporting = s.account_dialogs.export_busy;
  Element data = settings_row(
      assets::icon_download, tr("Seus dados"), tr("Baixe uma cópia do que o Tegul guarda sobre você (JSON)"),
      small_button(assets::icon_download, exporting ? tr("Preparando…") : tr("Baixar"),
                   exporting ? std::nullopt : std::optional(account(9))));
  // The button sends form 12 and deletes nothing by itself; this page only builds messages.
  Element remove = settings_row(assets::icon_trash, tr("Excluir conta"), tr("Apaga seu perfil e tira você de tudo. Não tem volta."),
                                small_button(std::nullopt, tr("Excluir"), account(12), true), std::nullopt, true);
  // The export and the deletion share the last card under their own heading, apart from the
  // everyday changes of name and password.
  return settings_column({divided_card({username_row(s),
                                        settings_row(assets::icon_key_round, tr("Senha"),
                                                     tr("Trocar encerra a conta nos outros computadores."),
                                                     small_button(std::nullopt, tr("Alterar"), account(15)))}),
                          settings_group_heading(tr("Zona de cuidado")), divided_card({std::move(data), std::move(remove)})});
}

}  // namespace tegul::chat::views
