// The confirmations that guard server membership: expelling a member whose
// profile card is open in their server, and leaving a server.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"

namespace tegul::chat::views {
namespace {

// Builds two confirmations, one for expelling a member and one for leaving a server. Each overlay
// checks the state first and returns nothing if the person or server it names no longer fits what
// is shown or listed. Opening, closing and confirming are all state changes made elsewhere: the
// buttons here only emit messages, most of them through server_menu() with a number for the action
// and the server's id.
constexpr float width = 440;
// This and the next two numbers go out as the kind in ByteId, so they must agree with the code
// that handles server_menu_action.
constexpr std::uint8_t leave = 5;
constexpr std::uint8_t close_leave = 6;
constexpr std::uint8_t close_kick = 7;

// Null when the server isn't in the list; otherwise a pointer into s.servers, good only while that
// vector stays unchanged.
const Guild* listed_server(const ChatState& s, const Id& id) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == id; });
  return it == s.servers.end() ? nullptr : &*it;
}

ChatMessage server_menu(std::uint8_t kind, const Id& server) {
  return message(MessageTag::server_menu_action, ByteId{kind, server});
}

// The first word of a name; nothing for a name of blanks.
std::string first_word(std::string_view name) {
  const std::string_view blanks = " \t\n\r\f\v";
  const std::size_t start = name.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  // With a single word the search finds no blank and returns npos; the length is then huge, and
  // substr cuts it at the end of the name. "Ana Lima" gives "Ana", and "  Bia" gives "Bia".
  return std::string(name.substr(start, name.find_first_of(blanks, start) - start));
}

}  // namespace

std::optional<Element> kick_confirmation_overlay(const ChatState& s) {
  // The open card must belong to the person being expelled, so moving to another card hides the
  // question instead of asking about the wrong person.
  if (!s.kick_confirm || !s.user_card || s.user_card->id != *s.kick_confirm) return std::nullopt;
  if (!s.selected_server || s.home_selected) return std::nullopt;
  const Guild* server = listed_server(s, *s.selected_server);
  if (!server) return std::nullopt;
  const ChatMessage close = server_menu(close_kick, server->id);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(i18n::fill_placeholders(tr("Expulsar {nome}?"), {{"nome", first_word(s.user_card->display_name)}}),
                             close));
  body.push(dialog_paragraph(i18n::fill_placeholders(
      tr("Sai do {servidor} agora. Pode voltar se receber um convite novo, e as mensagens continuam no servidor."),
      {{"servidor", server->name}})));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // Carries the member's id alone, without the server's.
  buttons.push_back(action_button(assets::icon_user_x, tr("Expulsar"), message(MessageTag::kick_member, *s.kick_confirm), true));
  return dialog_backdrop(
      confirm_dialog({tr("Cuidado"), assets::icon_user_minus, true}, std::move(body), std::nullopt, std::move(buttons), width),
      close);
}

std::optional<Element> leave_server_confirmation_overlay(const ChatState& s) {
  if (!s.leave_confirm) return std::nullopt;
  // Looked up by the id in leave_confirm and not by the selected server, so the question can be
  // about a server that isn't on screen.
  const Guild* server = listed_server(s, *s.leave_confirm);
  if (!server) return std::nullopt;
  const ChatMessage close = server_menu(close_leave, server->id);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(i18n::fill_placeholders(tr("Sair do {name}?"), {{"name", server->name}}), close));
  body.push(dialog_paragraph(tr("Você deixa de receber as mensagens. Dá para voltar se alguém te convidar de novo.")));
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Ficar"), close));
  buttons.push_back(action_button(assets::icon_log_out, tr("Sair do servidor"), server_menu(leave, server->id), true));
  return dialog_backdrop(
      confirm_dialog({tr("Sair"), assets::icon_door_open, true}, std::move(body), std::nullopt, std::move(buttons), width),
      close);
}

}  // namespace tegul::chat::views
