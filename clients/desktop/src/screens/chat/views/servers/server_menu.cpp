// The server menu: the actions on one server the user may take, as a narrow
// card under the server's name, or above the rail for a server not shown.

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// menu_entries first works out the actions as plain data, from ownership, permission bits and
// whether the server is the selected one; server_menu_view then turns them into a card through
// entry_view. server_menu_overlay wraps that card in a layer over the window, but only when
// server_menu_anchored says the open menu does not belong to the server on screen. Presses leave
// as messages, and nothing here alters the state.
constexpr float menu_width = 262;
// Bottom and left padding of the overlay: the card is aligned to the lower left corner and these
// lift it 104 px and move it 28 px in.
constexpr float overlay_bottom = 104;
constexpr float overlay_left = 28;
// These numbers travel in the message as the action's byte, so they cannot be renumbered here
// alone.
constexpr std::uint8_t mark_read = 0;
constexpr std::uint8_t search_server = 2;
constexpr std::uint8_t leave_server = 4;

// menu_entries fills this by position, so the order of the fields matters: moving one would shift
// values in its braces. The separator is drawn above the entry that carries it.
struct ServerMenuEntry {
  ChatMessage message;
  char32_t glyph = 0;
  std::string label;
  std::optional<std::string> shortcut;
  bool danger = false;
  bool separator = false;
};

ChatMessage server_action(std::uint8_t kind, const Id& server) {
  return message(MessageTag::server_menu_action, ByteId{kind, server});
}

ChatMessage invite_open(const Id& server) {
  auto open = std::make_shared<InviteMessage>();
  open->kind = InviteMessage::Kind::open;
  open->id = server;
  return message(MessageTag::copy_invite_link, InviteBox(std::move(open)));
}

ChatMessage profile_open(const Id& server) {
  ServerProfileBookMessage open;
  open.kind = ServerProfileBookMessage::Kind::open;
  open.server = server;
  return message(MessageTag::server_profile_book, std::move(open));
}

std::vector<ServerMenuEntry> menu_entries(const ChatState& s, const Guild& server) {
  const Id& id = server.id;
  const bool current = s.selected_server == id;
  const bool owner = server.owner_id == s.own_user.id;
  auto perms_it = s.server_permissions.find(id);
  // A server without an entry counts as having no permission bits. Ownership is tested apart from
  // them, so an owner gets the management entries even when perms is 0.
  const std::uint32_t perms = perms_it == s.server_permissions.end() ? 0 : perms_it->second;
  const bool muted = channel_mute_state(s, id);

  std::vector<ServerMenuEntry> out;
  out.push_back({invite_open(id), assets::icon_user_plus, tr("Convidar pessoas")});
  out.push_back({message(MessageTag::set_conversation_mute, id), muted ? assets::icon_bell : assets::icon_bell_off,
                 muted ? tr("Reativar notificações") : tr("Silenciar servidor")});
  out.push_back({server_action(mark_read, id), assets::icon_check, tr("Marcar tudo como lido")});
  out.push_back({profile_open(id), assets::icon_user, tr("Meu perfil neste servidor")});
  if (current) {
    out.push_back({server_action(search_server, id), assets::icon_search, tr("Buscar no servidor"), "Ctrl Shift F"});
  }
  std::vector<ServerMenuEntry> manage;
  // NewChannel is filled without a server id, so these two are offered only while this server is
  // the selected one. The settings entry below carries the id and needs no such condition.
  if (current && (owner || (perms & records::role_permission::manage_channels) != 0)) {
    manage.push_back({message(MessageTag::new_channel, NewChannel{0, std::nullopt}), assets::icon_plus, tr("Criar canal")});
    manage.push_back(
        {message(MessageTag::new_channel, NewChannel{2, std::nullopt}), assets::icon_layout_grid, tr("Criar categoria")});
  }
  if (owner || (perms & records::role_permission::manage_art) != 0) {
    manage.push_back({message(MessageTag::select_guild, id), assets::icon_settings, tr("Configurações do servidor")});
  }
  // The line goes on whichever management entry comes first: creating a channel when the server is
  // selected, or the settings when an owner opens the menu of another server. An empty group adds
  // no line.
  if (!manage.empty()) manage.front().separator = true;
  for (ServerMenuEntry& e : manage) out.push_back(std::move(e));
  // An owner gets no entry to leave. For everyone else it comes last, in the danger style and
  // under a line of its own.
  if (!owner) {
    out.push_back({server_action(leave_server, id), assets::icon_log_out, tr("Sair do servidor"), std::nullopt, true, true});
  }
  return out;
}

Element entry_view(ServerMenuEntry e) {
  const bool danger = e.danger;
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center);
  row.push(icon(e.glyph, 15).style(danger ? tk::TextStyleFn(&ui::danger_text_style) : &ui::muted_text_style));
  row.push(plain(std::move(e.label), 14).width(Length::fill()));
  if (e.shortcut) row.push(plain(std::move(*e.shortcut), 12).style(&ui::muted_text_style));
  return tk::button(Element(row))
      .width(Length::fill())
      .padding({7, 10})
      .style(ui::menu_item_button_style(danger))
      .on_press(std::move(e.message));
}

// The pointer leads into s.servers, so it holds only while that list is unchanged; null means the
// server is not in it.
const Guild* listed(const ChatState& s, const Id& id) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == id; });
  return it == s.servers.end() ? nullptr : &*it;
}

}  // namespace

// Gives nothing when the server is not in the list, which callers have to handle.
std::optional<Element> server_menu_view(const ChatState& s, const Id& server) {
  const Guild* guild = listed(s, server);
  if (!guild) return std::nullopt;
  // Larger text widens the card, so each entry keeps to its one line.
  tk::Column<ChatMessage> column;
  column.spacing(1).width(Length::fixed(text_room(s.prefs.text_scale, menu_width)));
  // The entries belong to this loop alone, so each can be moved into its row; the separator is
  // read before that.
  for (ServerMenuEntry& e : menu_entries(s, *guild)) {
    if (e.separator) column.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding(4));
    column.push(entry_view(std::move(e)));
  }
  return Element(tk::container(Element(column)).id("server-menu").padding(8).style(&ui::floating_menu_style));
}

// Being the selected server is not enough: with home_selected set the menu counts as unanchored
// and goes to the overlay.
bool server_menu_anchored(const ChatState& s) {
  return s.server_menu && !s.home_selected && s.selected_server == s.server_menu;
}

std::optional<Element> server_menu_overlay(const ChatState& s) {
  if (!s.server_menu || server_menu_anchored(s)) return std::nullopt;
  const ChatMessage close = message(MessageTag::server_menu, BoolId{false, *s.server_menu});
  std::optional<Element> menu = server_menu_view(s, *s.server_menu);
  // The menu is still open in the state but its server is not listed: the layer is an empty space
  // with no card and nothing to press.
  if (!menu) return Element(tk::space(Length::fill(), Length::fill()));
  Element catcher = tk::mouse_area(Element(tk::space(Length::fill(), Length::fill()))).on_press(close);
  // opaque keeps presses on the card from reaching the catcher underneath, which would close the
  // menu.
  Element placed = tk::container(Element(tk::opaque(std::move(*menu))))
                       .width(Length::fill())
                       .height(Length::fill())
                       .padding({0, 0, overlay_bottom, overlay_left})
                       .align_x(Alignment::Start)
                       .align_y(Alignment::End);
  // The order sets the depth: the catcher lies below and takes the presses outside the card, and
  // the card lies on top.
  return Element(tk::stack<ChatMessage>({std::move(catcher), std::move(placed)}).width(Length::fill()).height(Length::fill()));
}

}  // namespace tegul::chat::views
