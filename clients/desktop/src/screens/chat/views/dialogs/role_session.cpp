// The two confirmations over the settings: deleting a role of the server
// settings' server, and ending the session of another device.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/looks/account.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"

namespace tegul::chat::views {
namespace {

// Chooses between two confirmations from the state and draws at most one of them. A pending role
// deletion comes first; the session question is considered when no such role is found. Both follow
// one pattern: the title row, the cancel button and the backdrop share one dismissing message, and
// the action button alone carries the message that goes ahead.
constexpr float role_width = 380;
constexpr float session_width = 420;
// These two codes fill the first field of AccountMessage. Dismissing sends 1 with no session, and
// confirming sends 2 with the session's id, so they must match the values its receiver expects.
constexpr std::uint8_t close_session = 1;
constexpr std::uint8_t end_session = 2;

// The edit names its kind but not the role, so neither cancelling nor confirming tells the
// receiver which role is meant; that stays in pending_role_delete.
ChatMessage role_edit(ServerSettingsEdit::Kind kind) {
  ServerSettingsEdit edit;
  edit.kind = kind;
  return message(MessageTag::server_settings_edit, edit);
}

// Resolves the pending id to the role itself, going from the open settings to their server and
// then to its roles. A missing step gives null, so the question disappears if the role leaves the
// list while it is open. The pointer leads into the state's own list and is good only while that
// list is unchanged.
const Role* pending_role(const ChatState& s) {
  if (!s.server_settings || !s.server_settings->pending_role_delete) return nullptr;
  auto roles = s.server_roles.find(s.server_settings->server_id);
  if (roles == s.server_roles.end()) return nullptr;
  auto it = std::find_if(roles->second.begin(), roles->second.end(),
                         [&](const Role& r) { return r.id == *s.server_settings->pending_role_delete; });
  return it == roles->second.end() ? nullptr : &*it;
}

Element role_confirmation(const Role& role) {
  const ChatMessage close = role_edit(ServerSettingsEdit::Kind::cancel_delete_role);
  tk::Column<ChatMessage> body;
  body.push(compact_dialog_title_row(i18n::fill_placeholders(tr("Excluir cargo “{name}”?"), {{"name", role.name}}), close));
  body.push(dialog_paragraph(tr("O cargo desaparecerá de todos os membros. Não dá para desfazer.")));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  buttons.push_back(action_button(assets::icon_trash, tr("Excluir"),
                                  role_edit(ServerSettingsEdit::Kind::confirm_delete_role), true));
  return dialog_backdrop(confirm_dialog({tr("Cuidado"), assets::icon_trash, true}, std::move(body), std::nullopt,
                                        std::move(buttons), role_width),
                         close);
}

Element session_confirmation(const ChatState& s, const Id& session) {
  const ChatMessage close = message(MessageTag::account_section, AccountMessage{close_session, std::nullopt, {}});
  const auto& sessions = s.account_dialogs.sessions;
  // The session list is searched just for the device's name. Confirming uses the id passed in, so
  // the dialog can be drawn and answered even when the session is not listed.
  auto it = std::find_if(sessions.begin(), sessions.end(), [&](const records::SessionInfo& e) { return e.id == session; });
  const std::string device = it == sessions.end() ? std::string() : session_device_label(it->device);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Encerrar esta sessão?"), close));
  body.push(dialog_paragraph(i18n::fill_placeholders(
      tr("{device} sai da conta na próxima vez que falar com o servidor. Se não reconhece o aparelho, troque a senha também."),
      {{"device", device}})));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  buttons.push_back(action_button(assets::icon_log_out, tr("Encerrar sessão"),
                                  message(MessageTag::account_section, AccountMessage{end_session, session, {}}), true));
  return dialog_backdrop(confirm_dialog({tr("Sessão"), assets::icon_log_out, false}, std::move(body), std::nullopt,
                                        std::move(buttons), session_width),
                         close);
}

}  // namespace

std::optional<Element> role_and_session_confirmation_overlay(const ChatState& s) {
  if (const Role* role = pending_role(s)) return role_confirmation(*role);
  // The session question also needs an open settings section, so a leftover id does not show it
  // over the plain chat screen.
  if (s.settings_section && s.account_dialogs.end_session_confirm)
    return session_confirmation(s, *s.account_dialogs.end_session_confirm);
  return std::nullopt;
}

}  // namespace tegul::chat::views
