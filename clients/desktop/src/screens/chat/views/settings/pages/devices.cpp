// "Aparelhos conectados": the session of this computer and the others, with
// the end of one or of all the others.
#include "assets/icons.hpp"
#include "screens/chat/looks/account.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

// Looks for the system's name inside the label, with upper and lower case as written. A label
// containing \"Android\" or \"iOS\" gets the phone; anything else, an unknown device included,
// gets the monitor.
char32_t device_glyph(const std::string& label) {
  const bool mobile = label.find("Android") != std::string::npos || label.find("iOS") != std::string::npos;
  return mobile ? assets::icon_smartphone : assets::icon_monitor;
}

// Stands in the place where the rows of other devices have their button, so the current session
// offers no way to end itself here.
Element this_device_pill() {
  return tk::container(Element(label(tr("Este aparelho"), 12, true).style(&ui::success_text_style)))
      .padding({4, 10})
      .style(&ui::success_notice_style);
}

}  // namespace

// The row of this computer's session: "Agora" and the pill instead of a button.
Element current_device_row(const records::SessionInfo& session) {
  // The label is made once and used twice, as the title and as the text in which device_glyph
  // looks for the system's name.
  const std::string title = session_device_label(session.device);
  return settings_row(device_glyph(title), title, tr("Agora"), this_device_pill());
}

// The row carries the session's id in its message, with form 0, so pressing the button ends this
// one session. The current time comes from the caller, which lets all rows measure last use from
// the same moment.
Element other_device_row(const records::SessionInfo& session, const json::Time& now) {
  const std::string title = session_device_label(session.device);
  ChatMessage end = message(MessageTag::account_section, AccountMessage{0, session.id, {}});
  return settings_row(device_glyph(title), title, session_last_used_text(session.last_used_at, now),
                      small_button(std::nullopt, tr("Encerrar"), std::move(end), true));
}

// Sorts the sessions in one pass into this computer's and the others, then adds a heading and a
// card for each group that has rows. Within a group the rows keep the order of the session list.
Element devices_page(const ChatState& s) {
  const auto& d = s.account_dialogs;
  std::vector<Element> blocks;
  // An empty list is read as not yet loaded, not as an account without sessions. The closing note
  // still follows, since it does not depend on the list.
  if (d.sessions.empty()) blocks.push_back(plain(tr("Carregando…"), 13).style(&ui::muted_text_style));
  std::vector<CardRow> here, others;
  const json::Time now = s.utc_now();
  for (const auto& session : d.sessions) {
    // The current session is tested first, so it is listed even if its id were among the ending
    // ones. Another session disappears from the page as soon as its id enters ending_sessions,
    // before the list itself is updated.
    if (session.current) {
      here.emplace_back(current_device_row(session));
    } else if (!d.ending_sessions.contains(session.id)) {
      others.emplace_back(other_device_row(session, now));
    }
  }
  if (!here.empty()) {
    blocks.push_back(settings_group_heading(tr("Neste computador")));
    blocks.push_back(divided_card(std::move(here)));
  }
  // The count is of the rows shown: with four sessions, one current and one being ended, the
  // heading says 2. It must be read before the rows are moved into the card. When no other session
  // is left, the button for ending them all goes too.
  if (!others.empty()) {
    blocks.push_back(settings_group_heading(
        i18n::fill_placeholders(tr("Outros aparelhos · {n}"), {{"n", others.size()}})));
    blocks.push_back(divided_card(std::move(others)));
    // Form 3 carries no session id, as it concerns all the other sessions at once.
    blocks.push_back(tk::row<ChatMessage>({small_button(assets::icon_log_out, tr("Sair de todos os outros aparelhos"),
                                                        message(MessageTag::account_section, AccountMessage{3, std::nullopt, {}}))}));
  }
  blocks.push_back(settings_note(tr("Cada login é uma sessão. Encerrar desconecta aquele aparelho na hora. Não reconhece um "
                                    "aparelho? Encerre e troque a senha em Minha conta.")));
  return settings_column(std::move(blocks));
}

}  // namespace tegul::chat::views
