// The members of a server in its settings: searched by name, filtered by
// role, the owner first. Servers may have thousands of members, so only the
// rows in view are built, each from a small model of what it shows.

#include <algorithm>
#include <memory>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/admin_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

constexpr float search_height = 36;
constexpr float search_radius = 11;
constexpr float member_avatar = 36;
constexpr float row_height = 52;
constexpr float scrollbar_width = 4;
constexpr std::size_t most_chips = 3;
constexpr std::uint32_t owner_color = 0xF2B84B;

std::string shown_name(const Member& m) {
  if (m.nickname && !trim(*m.nickname).empty()) return *m.nickname;
  return m.user.display_name;
}

// The members that pass the search and the role filter, the owner first.
// They point into the state, which outlives the frame that draws them.
std::vector<const Member*> listed_members(const ChatState& s, const ServerSettings& ss, const Id& owner) {
  std::vector<const Member*> out;
  auto members = s.server_members.find(ss.server_id);
  if (members == s.server_members.end()) return out;
  const std::string query = to_lower(trim(ss.member_search));
  out.reserve(members->second.size());
  for (const Member& m : members->second) {
    if (!query.empty() && to_lower(shown_name(m)).find(query) == std::string::npos &&
        to_lower(m.user.username).find(query) == std::string::npos)
      continue;
    if (ss.member_role_filter &&
        std::none_of(m.roles.begin(), m.roles.end(), [&](const Role& r) { return r.id == *ss.member_role_filter; }))
      continue;
    out.push_back(&m);
  }
  std::stable_partition(out.begin(), out.end(), [&](const Member* m) { return m->is_owner || m->user.id == owner; });
  return out;
}

std::uint64_t member_key(const Id& user) {
  std::uint64_t key = 0xcbf29ce484222325ull;
  for (std::uint8_t b : user.bytes) key = (key ^ b) * 0x100000001b3ull;
  return key;
}

Element member_row_view(const Member& m, bool owner) {
  tk::Column<ChatMessage> names;
  names.spacing(1).width(Length::fill());
  names.push(label(shown_name(m), 14, true));
  names.push(plain("@" + m.user.username, 12).style(&ui::muted_text_style));
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(avatar_view(m.user, member_avatar));
  row.push(Element(names));
  if (owner) row.push(role_chip({ui::rgb(owner_color), 0}, tr("Dono")));
  for (std::size_t i = 0; i < m.roles.size() && i < most_chips; ++i) row.push(role_chip(role_color_parse(m.roles[i]), m.roles[i].name));
  if (m.roles.size() > most_chips)
    row.push(plain("+" + std::to_string(m.roles.size() - most_chips), 12).style(&ui::muted_text_style));
  return tk::container(Element(row)).width(Length::fill()).height(Length::fixed(row_height)).padding({0, 10}).center_y();
}

Element role_filter(const ChatState& s, const ServerSettings& ss) {
  tk::Row<ChatMessage> chips;
  chips.spacing(6).wrap(6);
  auto chip = [&](std::string text, std::optional<Id> role) {
    ServerSettingsEdit e;
    e.kind = Edit::member_role_filter;
    e.id = role;
    return tk::button(Element(label(std::move(text), 12.5f, true)))
        .padding({4, 10})
        .style(ui::selectable_chip_button_style(ss.member_role_filter == role))
        .on_press(message(MessageTag::server_settings_edit, std::move(e)));
  };
  chips.push(chip(tr("Todos"), std::nullopt));
  if (auto roles = s.server_roles.find(ss.server_id); roles != s.server_roles.end())
    for (const Role& r : roles->second) chips.push(chip(r.name, r.id));
  return chips;
}

}  // namespace

Element members_section(const ChatState& s, const ServerSettings& ss) {
  auto server = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == ss.server_id; });
  const Id owner = server == s.servers.end() ? Id{} : server->owner_id;
  auto rows = std::make_shared<const std::vector<const Member*>>(listed_members(s, ss, owner));
  Element search = tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style),
                                         tk::text_input<ChatMessage>(tr("Buscar membro"), ss.member_search)
                                             .id("member-search")
                                             .size(14)
                                             .padding(0)
                                             .width(Length::fill())
                                             .style(&ui::bare_input_style)
                                             .on_input([](std::string text) {
                                               ServerSettingsEdit e;
                                               e.kind = Edit::member_search;
                                               e.text = std::move(text);
                                               return message(MessageTag::server_settings_edit, std::move(e));
                                             })})
                       .spacing(8)
                       .align_items(Alignment::Center);
  tk::Column<ChatMessage> column;
  column.spacing(12).width(Length::fill()).height(Length::fill());
  column.push(tk::container(std::move(search))
                  .width(Length::fill())
                  .height(Length::fixed(search_height))
                  .padding({0, 12})
                  .center_y()
                  .style(ui::quiet_input_box_style(search_radius)));
  column.push(role_filter(s, ss));
  if (rows->empty()) {
    column.push(plain(tr("Ninguém encontrado."), 13).style(&ui::muted_text_style));
    return column;
  }
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  column.push(tk::virtual_list<ChatMessage>(
                  rows->size(), [rows](std::size_t i) { return tk::ElementKey(member_key((*rows)[i]->user.id)); },
                  [rows, owner](std::size_t i) {
                    const Member& m = *(*rows)[i];
                    return member_row_view(m, m.is_owner || m.user.id == owner);
                  })
                  .id("server-members")
                  .estimated_row_height(row_height)
                  .scrollbar(bar)
                  .width(Length::fill())
                  .height(Length::fill()));
  return column;
}

}  // namespace tegul::chat::views
