/*
 * Runs the account page's forms on s.account_dialogs. account_section_update picks a step by the
 * message's form number, checks it against the dialog state and, where a request is needed, fills
 * in the caller's action. Before a request goes out it raises a busy flag or adds the session to
 * ending_sessions, which blocks a repeat; the functions that take the results lower these again.
 * Typed passwords stay in the state until their form closes, the change succeeds or
 * forget_account_secrets runs.
 */
#include "screens/chat/looks/account.hpp"

#include <algorithm>

#include "screens/chat/servers/select_guild.hpp"
#include "models/limits.hpp"
#include "models/unicode.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::uint8_t transfer_section = 7;

// Reports the first problem found, in the order of the fields, or nothing when the change may be
// sent. The texts spell out 10 and 128, so they have to change together with the limits in models.
std::optional<std::string> password_change_problem(const AccountDialogs& d) {
  if (d.current_password.empty()) return tr("Digite a senha atual.");
  const std::size_t chars = count_chars(d.new_password);
  if (chars < models::password_min_chars) return tr("A nova senha precisa ter pelo menos 10 caracteres.");
  if (chars > models::password_max_chars) return tr("A senha pode ter até 128 caracteres.");
  if (d.repeat_password != d.new_password) return tr("A confirmação não bate com a nova senha.");
  if (d.new_password == d.current_password) return tr("A nova senha precisa ser diferente da atual.");
  return std::nullopt;
}

// A listed session of another device that is not already being ended.
bool can_end(const AccountDialogs& d, const Id& session) {
  return !d.ending_sessions.contains(session) &&
         std::any_of(d.sessions.begin(), d.sessions.end(),
                     [&](const records::SessionInfo& s) { return s.id == session && !s.current; });
}

void clear_passwords(AccountDialogs& d) {
  d.current_password.clear();
  d.new_password.clear();
  d.repeat_password.clear();
  d.password_error.reset();
}

void close_delete(AccountDialogs& d) {
  d.delete_open = false;
  d.delete_password.clear();
  d.delete_error.reset();
}

// Closing the form wipes the typed passwords and the error with it.
void toggle_password(AccountDialogs& d) {
  d.password_open = !d.password_open;
  if (!d.password_open) clear_passwords(d);
}

}  // namespace

// The caller's action is left untouched when a step has nothing to send, so its value on entry
// matters.
void account_section_update(ChatAction& action, ChatState& s, AccountMessage m) {
  AccountDialogs& d = s.account_dialogs;
  switch (m.form) {
    case 0:
      if (m.id && can_end(d, *m.id)) d.end_session_confirm = *m.id;
      return;
    case 1: d.end_session_confirm.reset(); return;
    case 2:
      d.end_session_confirm.reset();
      // Checked again at confirmation, because the session may have left the list or begun ending
      // since the question was shown.
      if (m.id && can_end(d, *m.id)) {
        d.ending_sessions.insert(*m.id);
        action = {ActionTag::end_session, *m.id};
      }
      return;
    // Ends every other session at once. With a current session A, a session B already ending and a
    // session C, the batch holds C alone.
    case 3: {
      ActionList ends;
      for (const auto& session : d.sessions) {
        if (!can_end(d, session.id)) continue;
        ends.push_back({ActionTag::end_session, session.id});
      }
      for (const auto& end : ends) d.ending_sessions.insert(end.as<Id>());
      // With nothing left to end, no empty batch is sent.
      if (!ends.empty()) action = {ActionTag::batch, std::move(ends)};
      return;
    }
    // Each field keeps what is typed whole, as the sign-in form does: a new
    // password over the limit is refused on confirming, never cut unseen.
    case 4: d.current_password = std::move(m.text); return;
    case 5: d.new_password = std::move(m.text); return;
    case 6: d.repeat_password = std::move(m.text); return;
    case 7:
      // While a change is under way a second confirmation is ignored, so password_changed_notice
      // answers one request at a time.
      if (d.password_busy) return;
      if (auto problem = password_change_problem(d)) {
        d.password_error = std::move(problem);
        return;
      }
      d.password_busy = true;
      d.password_error.reset();
      // The passwords are copied rather than moved: if the service refuses, the form still holds
      // them for another try.
      action = {ActionTag::change_password, PasswordChange{d.current_password, d.new_password}};
      return;
    case 8:
      if (d.export_busy) return;
      d.export_busy = true;
      d.export_details_open = false;
      action = {ActionTag::export_data, {}};
      return;
    case 9: d.export_details_open = true; return;
    case 10: d.export_details_open = false; return;
    case 11: d.delete_password = std::move(m.text); return;
    case 12:
      d.delete_open = true;
      d.delete_error.reset();
      return;
    case 13: {
      // Confirming counts just while the dialog is open and no deletion is running.
      if (!d.delete_open || d.delete_busy) return;
      bool owns =
          std::any_of(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.owner_id == s.own_user.id; });
      // An account that still owns a server gets no further. Form 17 leads from here to the
      // settings of the server named in the message.
      if (owns) return;
      if (d.delete_password.empty()) {
        d.delete_error = tr("Digite sua senha para confirmar.");
        return;
      }
      d.delete_busy = true;
      action = {ActionTag::delete_account, d.delete_password};
      return;
    }
    case 14: close_delete(d); return;
    case 15: toggle_password(d); return;
    case 16: d.passwords_visible = !d.passwords_visible; return;
    case 17:
      if (!m.id) return;
      d.passwords_visible = false;
      // The open dialog is closed before leaving the page, so no typed password stays behind in
      // it.
      if (d.delete_open) {
        close_delete(d);
      } else if (d.password_open) {
        toggle_password(d);
      }
      s.settings_section.reset();
      select_guild(action, s, *m.id);
      // Set after select_guild has run, and just when server settings exist by then.
      if (s.server_settings) s.server_settings->section = transfer_section;
      return;
    default: return;
  }
}

// Lowering the busy flag lets the deletion be confirmed again; the dialog and the typed password
// stay.
void account_dialog_error(ChatState& s, std::string error) {
  s.account_dialogs.delete_busy = false;
  s.account_dialogs.delete_error = std::move(error);
}

void export_saved_notice(ChatState& s, tl::expected<std::string, std::string> result) {
  s.account_dialogs.export_busy = false;
  if (result) {
    s.notice = fill_placeholder(tr("Seus dados foram salvos em {path}."), "{path}", *result);
  } else {
    s.notice = std::move(result.error());
  }
}

void password_changed_notice(ChatState& s, std::optional<std::string> error) {
  AccountDialogs& d = s.account_dialogs;
  d.password_busy = false;
  // On an error the form stays open with its text, so it can be corrected and sent again.
  if (error) {
    d.password_error = std::move(error);
    return;
  }
  clear_passwords(d);
  d.password_open = false;
  d.passwords_visible = false;
  // The other sessions are taken off the list here without waiting for a fresh one, and the marks
  // of those being ended go with them.
  std::erase_if(d.sessions, [](const records::SessionInfo& session) { return !session.current; });
  d.ending_sessions.clear();
  s.notice = tr("Senha trocada. As outras sessões foram encerradas.");
}

void session_ended(ChatState& s, const Id& session, std::optional<std::string> error) {
  AccountDialogs& d = s.account_dialogs;
  // The mark goes whatever the result, since can_end would otherwise refuse another try after an
  // error.
  d.ending_sessions.erase(session);
  if (error) {
    s.notice = std::move(error);
    return;
  }
  std::erase_if(d.sessions, [&](const records::SessionInfo& info) { return info.id == session; });
}

// Closes one dialog per call, the deletion before the password form, and returns whether there was
// one to close.
bool close_account_dialog(ChatState& s) {
  AccountDialogs& d = s.account_dialogs;
  d.passwords_visible = false;
  if (d.delete_open) {
    close_delete(d);
    return true;
  }
  if (d.password_open) {
    toggle_password(d);
    return true;
  }
  return false;
}

void forget_account_secrets(ChatState& s) {
  AccountDialogs& d = s.account_dialogs;
  d.passwords_visible = false;
  close_delete(d);
  if (d.password_open) toggle_password(d);
  // toggle_password wipes the fields just when the form was open; this call covers text left while
  // it was closed.
  clear_passwords(d);
  d.end_session_confirm.reset();
  d.export_details_open = false;
  if (s.username_form && !(s.own_profile && s.own_profile->needs_username)) s.username_form.reset();
}

std::string session_device_label(const std::optional<std::string>& device) {
  const std::string_view text = device ? models::trim_white_space(*device) : std::string_view();
  if (text.empty()) return tr("Aparelho desconhecido");
  constexpr std::string_view program = "Tegul/";
  if (!text.starts_with(program) || !text.ends_with(')')) return std::string(text);
  const std::string_view rest = text.substr(program.size());
  const std::size_t open = rest.find(" (");
  // Something must follow the " (" (the closing parenthesis at least).
  if (open == std::string_view::npos || open + 2 >= rest.size()) return std::string(text);
  const std::string_view version = rest.substr(0, open);
  // The 3 covers the space, the opening and the closing parenthesis. For "1.4 (Linux)", 11
  // characters with open at 3, it takes 5 characters from index 5, which gives "Linux".
  const std::string_view os = rest.substr(open + 2, rest.size() - open - 3);
  return i18n::fill_placeholders(tr("{os} · Tegul {version}"), {{"os", os}, {"version", version}});
}

}  // namespace tegul::chat
