// The members of a server in its settings, as a table: who they are, their
// roles and when they joined, searched by name or user name and filtered by
// role, the owner first. Servers may have thousands of members, so only the
// rows in view are built, each from a small model of what it shows; a
// member's row other than the owner's and the user's own ends in the menu
// that gives and takes roles and removes the member.

#include <algorithm>
#include <memory>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "models/profile.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/pick_list.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

constexpr float search_width = 300;
constexpr float member_avatar = 30;
// The avatar's 30 and the row's padding of 8 above and below make 46, and the hairline divider
// takes the last one. It is only an estimate, because role chips may wrap onto more lines and make
// a row taller.
constexpr float estimated_row = 47;
constexpr float actions_side = 28;
// The width the heading row and empty_actions keep free at the end of the line, where other rows
// have their menu button.
constexpr float actions_column = 30;
constexpr float menu_width = 220;
constexpr float role_dot = 9;
constexpr float scrollbar_width = 4;
constexpr std::uint32_t owner_color = 0xF2B84B;

// An id asks for that member's menu to be open, and nullopt for none to be. Only one id is held in
// ss.member_menu, so opening a menu closes the one before.
ChatMessage member_menu(std::optional<Id> user) { return settings_edit(Edit::member_menu, std::nullopt, user); }

// The search as a query: trimmed, every leading "@" dropped, lower-cased.
std::string member_query(std::string_view search) {
  // Trimmed first, so that blanks before an "@" don't keep it from being dropped: "  @@Ana "
  // becomes "ana". A search of "@" alone ends up empty, and listed_members then lets everybody
  // through.
  std::string_view text = trim(search);
  while (!text.empty() && text.front() == '@') text.remove_prefix(1);
  return to_lower(text);
}

// The members that pass the search and the role filter, the owner first and
// then by the time they joined, as places in the server's list; with a
// revision that changes whenever they may have.
struct ListedMembers {
  // Indices rather than copies of the members. They hold only for the vector they were made from,
  // which is why kept_listed_members makes a new list once the revision of the members changes.
  std::vector<std::uint32_t> at;
  std::uint64_t revision = 0;
};

// Filters first and sorts what is left, moving only indices about, so the server's own vector
// keeps its order. The revision stays 0 here, and kept_listed_members fills it in.
ListedMembers listed_members(const std::vector<Member>& members, const ServerSettings& ss) {
  ListedMembers out;
  const std::string query = member_query(ss.member_search);
  out.at.reserve(members.size());
  for (std::uint32_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    // An empty query skips the match altogether. Otherwise the member is matched against a query
    // already trimmed and lower-cased, prepared once before the loop.
    if (!query.empty() && !models::member_matches_query(m, query)) continue;
    // With a role chosen, a member passes by holding that role among any others. Both tests must
    // pass, so the search looks only within the chosen role.
    if (ss.member_role_filter &&
        std::none_of(m.roles.begin(), m.roles.end(), [&](const Role& r) { return r.id == *ss.member_role_filter; }))
      continue;
    out.at.push_back(i);
  }
  // A stable sort, so members who joined at the same time keep the server's order between them and
  // don't trade places from one list to the next.
  std::stable_sort(out.at.begin(), out.at.end(), [&](std::uint32_t a, std::uint32_t b) {
    // Decided before the dates, so the owner leads even when others joined earlier. The dates are
    // compared only when both or neither are the owner, which keeps the order consistent as the
    // sort requires.
    if (members[a].is_owner != members[b].is_owner) return members[a].is_owner;
    return members[a].joined_at < members[b].joined_at;
  });
  return out;
}

// The same, kept while the members, the search and the filter hold: a
// server of thousands of members is sorted once, not on every view.
std::shared_ptr<const ListedMembers> kept_listed_members(const ChatState& s, const ServerSettings& ss,
                                                         const std::vector<Member>& members) {
  // Holds everything that listed_members depends on. If the filtering or the order comes to use
  // another value, it must be added here too, or the old list will go on being shown after that
  // value changes.
  struct Key {
    Id server;
    std::uint64_t members = 0;
    std::string search;
    std::optional<Id> role;
    bool operator==(const Key&) const = default;
  };
  // These outlive the call, and there is a single slot: asking for another server, search or role
  // replaces the list instead of adding to a store of them.
  static std::optional<Key> kept_key;
  static std::shared_ptr<const ListedMembers> kept;
  static std::uint64_t made = 0;
  Key key{ss.server_id, s.server_members.revision(), ss.member_search, ss.member_role_filter};
  // Before the first call kept_key is empty, which equals no key, so the null pointer in kept is
  // not returned.
  if (kept_key == key) return kept;
  auto listed = std::make_shared<ListedMembers>(listed_members(members, ss));
  // Numbered from a counter that only goes up, so a list made again for an earlier key still gets
  // a new revision. With a search changed from "a" to "an" and back, the three lists are numbered,
  // say, 1, 2 and 3. It is set before the list is shared, since from then on it is const.
  listed->revision = ++made;
  kept_key = std::move(key);
  // Lets go of this function's hold on the old list. A view that still has its own shared pointer
  // to it keeps it alive.
  kept = std::move(listed);
  return kept;
}

// A choice of the role filter: its label and the role, none for every role.
struct RoleFilterOption {
  // The role's id takes part in the comparison, so two roles with the same name remain different
  // choices.
  std::string label;
  std::optional<Id> role;
  friend bool operator==(const RoleFilterOption&, const RoleFilterOption&) = default;
};

// Everything a member's row shows but its menu.
struct MemberRow {
  // Holds its own copies rather than pointers into the member, so a row can be built from it
  // later. Whatever is added here and shown must also go into row_key, or a row already built
  // won't be made again when it changes.
  UserProfile user;
  std::string name;
  themes::ImageHandle picture;
  bool owner = false;
  std::vector<std::pair<ui::RoleColor, std::string>> roles;
  std::string joined;
  bool actions = false;  // the row ends in the more-options button
};

MemberRow member_row_model(const ChatState& s, const Member& m) {
  MemberRow row;
  row.user = m.user;
  row.name = std::string(models::display_name_of(m));
  row.picture = avatar_picture(m.user, member_avatar);
  row.owner = m.is_owner;
  for (const Role& r : m.roles) row.roles.emplace_back(role_color_parse(r), r.name);
  row.joined = long_date_label(local_day(m.joined_at), i18n::current_language());
  // The owner and the user's own row get no menu. member_row_body's callers put empty_actions
  // there instead, which keeps the columns in place.
  row.actions = !m.is_owner && m.user.id != s.own_user.id;
  return row;
}

// Boils the model down to one number, which tk::lazy compares to tell whether the row already
// built still serves. Only what is added here can cause a new build.
std::uint64_t row_key(const MemberRow& row) {
  RowKey key;
  key.add(row.user.id).add(row.user.username).add(row.user.display_name).add(row.name);
  // The picture counts by its id, with 0 while there is none, so the row is built again once an
  // avatar arrives or is replaced.
  key.add(row.picture ? row.picture->id : 0).add(row.owner).add(row.joined).add(row.actions);
  for (const auto& [color, name] : row.roles) {
    // Whether a colour was parsed is added apart from the colour itself. Otherwise a role with no
    // colour would give the same key as one whose colour equals the default tk::Color.
    key.add(color.parsed.has_value()).add(color.parsed ? *color.parsed : tk::Color{}).add(color.fallback).add(name);
  }
  return key.value();
}

Element role_entry(const Member& m, const Role& role) {
  // Decides only how the checkbox looks. The press sends the same toggle message either way, with
  // the member and the role, and doesn't say which state was on screen.
  const bool held = std::any_of(m.roles.begin(), m.roles.end(), [&](const Role& r) { return r.id == role.id; });
  Element row = tk::row<ChatMessage>({color_swatch(role_color_parse(role), role_dot), label(role.name, 13.5f).width(Length::fill()),
                                      checkbox_indicator(held)})
                    .spacing(10)
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({6, 10})
      .style(ui::ghost_button_style(false))
      .on_press(message(MessageTag::toggle_member_role, IdPair{m.user.id, role.id}));
}

// Lists every role of the server, not just those the member holds, since the menu serves to give
// them as well as to take them.
Element member_menu_card(const Member& m, const std::vector<Role>& roles) {
  tk::Column<ChatMessage> column;
  column.spacing(1).width(Length::fill());
  for (const Role& role : roles) column.push(role_entry(m, role));
  // The divider parts the roles from the removal, so a server without roles gets none and the menu
  // starts at "Expulsar".
  if (!roles.empty()) column.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding(4));
  Element kick = tk::row<ChatMessage>({icon(assets::icon_user_x, 15).style(&ui::danger_text_style), label(tr("Expulsar"), 13.5f)})
                     .spacing(10)
                     .align_items(Alignment::Center);
  column.push(tk::button(std::move(kick))
                  .width(Length::fill())
                  .padding({6, 10})
                  .style(ui::ghost_button_style(true))
                  .on_press(message(MessageTag::remove_member, m.user.id)));
  return tk::container(Element(column)).id("member-menu").width(Length::fixed(menu_width)).padding(6).style(&ui::floating_menu_style);
}

}  // namespace

// The button, and the menu anchored to it when open. The roles are read only for an open menu, so
// a caller with a closed one may pass an empty list, as the lazily built rows do.
Element member_actions_cell(const Member& m, const std::vector<Role>& roles, bool open) {
  Element button = tk::button(Element(tk::container(Element(icon(assets::icon_ellipsis, 15)))
                                          .id("member-actions-" + m.user.username)
                                          .width(Length::fixed(actions_side))
                                          .height(Length::fixed(actions_side))
                                          .center()))
                       .width(Length::fixed(actions_side))
                       .height(Length::fixed(actions_side))
                       .padding(0)
                       .style(ui::ghost_icon_button_style(open))
                       .on_press(member_menu(open ? std::nullopt : std::optional(m.user.id)));
  // Past this point the menu is open, and a press outside the button's own handling, through
  // on_dismiss, sends the same closing message as pressing the button again.
  if (!open) return button;
  return ui::anchored<ChatMessage>(std::move(button), member_menu_card(m, roles), true, true).on_dismiss(member_menu(std::nullopt));
}

namespace {

// The row without its actions cell, which the caller adds.
Element member_row_body(const MemberRow& row, Element actions) {
  tk::Row<ChatMessage> chips;
  // Chips that don't fit on one line wrap onto the next, so a row's height depends on the member's
  // roles and the column's width.
  chips.spacing(6).wrap(4);
  // The owner's chip is not one of the server's roles. It is made here from the flag and comes
  // before the roles held.
  if (row.owner) chips.push(role_chip({ui::rgb(owner_color), 0}, tr("Dono")));
  for (const auto& [color, name] : row.roles) chips.push(role_chip(color, name));
  Element who = tk::row<ChatMessage>({avatar_view(row.user, member_avatar, row.picture),
                                      tk::column<ChatMessage>({label(isolated_name(row.name), 13.5f, true),
                                                               plain("@" + row.user.username, 12).style(&ui::muted_text_style)})
                                          .spacing(1)})
                    .spacing(10)
                    .align_items(Alignment::Center)
                    .width(Length::fill_portion(5));
  // The portions 5, 5 and 3 must match those of the heading row in members_section, as must the
  // spaces at the sides, for the cells to stay under their headings.
  Element line = tk::row<ChatMessage>({std::move(who), tk::container(Element(chips)).width(Length::fill_portion(5)),
                                       plain(row.joined, 13).width(Length::fill_portion(3)), std::move(actions)})
                     .spacing(8)
                     .align_items(Alignment::Center)
                     .width(Length::fill());
  // The divider belongs to the row, so the virtual list has exactly one element per listed member
  // and an index in it is an index into ListedMembers::at.
  return tk::column<ChatMessage>({tk::container(std::move(line)).width(Length::fill()).padding({8, 12}),
                                  ui::hairline_divider<ChatMessage>()})
      .width(Length::fill());
}

Element empty_actions() { return Element(tk::space(Length::fixed(actions_column), Length::shrink())); }

}  // namespace

Element members_section(const ChatState& s, const ServerSettings& ss) {
  // Static because the list's functions below keep references to the members and roles after this
  // function has returned. A local empty vector would be gone by then.
  static const std::vector<Member> no_members;
  static const std::vector<Role> no_roles;
  auto stored = s.server_members.find(ss.server_id);
  // A reference into the state, not a copy, and the row functions go on reading through it. The
  // view must therefore be made anew after the members change and before rows are asked for again.
  const std::vector<Member>& members = stored == s.server_members.end() ? no_members : stored->second;
  auto stored_roles = s.server_roles.find(ss.server_id);
  const std::vector<Role>& roles = stored_roles == s.server_roles.end() ? no_roles : stored_roles->second;
  const std::shared_ptr<const ListedMembers> rows = kept_listed_members(s, ss, members);

  Element search = settings_search_box(
      tk::text_input<ChatMessage>(tr("Buscar por nome ou @usuário"), ss.member_search)
          .id("member-search")
          .size(13.5f)
          .padding(0)
          .width(Length::fill())
          .style(&ui::bare_input_style)
          .on_input([](std::string text) { return settings_edit(Edit::member_search, std::move(text)); }),
      14, Length::fill());
  // 300 px wide while the role filter has its room beside it; in the
  // smallest window the box gives way so that the filter is not cut.
  search = tk::container(std::move(search)).width(Length::fill()).max_width(search_width);
  // The role filter's choices: every role, after "Todos os cargos".
  std::vector<RoleFilterOption> options{{tr("Todos os cargos"), std::nullopt}};
  for (const Role& r : roles) options.push_back({r.name, r.id});
  std::optional<RoleFilterOption> selected;
  // Without a filter both sides are nullopt, so the first option, for every role, is the one
  // selected. If the filter's role is no longer among the server's roles nothing matches, and
  // selected stays empty.
  for (const RoleFilterOption& o : options)
    if (o.role == ss.member_role_filter && !selected) selected = o;
  auto filter = tk::pick_list<ChatMessage>(
                    std::move(options), selected,
                    [](const RoleFilterOption& o) { return settings_edit(Edit::member_role_filter, std::nullopt, o.role); },
                    [](const RoleFilterOption& o) { return o.label; })
                    .text_size(13)
                    .padding({8, 12})
                    .style(&ui::pick_list_style)
                    .menu_style(&ui::pick_list_menu_style);
  Element filters = tk::row<ChatMessage>({std::move(search), Element(filter)})
                        .spacing(8)
                        .align_items(Alignment::Center);

  // As the invitations' headings: one line, an ellipsis where the column is too narrow.
  auto heading = [](std::string text, std::uint16_t portion) {
    return plain(std::move(text), 12).elide().style(&ui::muted_text_style).width(Length::fill_portion(portion));
  };
  Element header = tk::container(Element(tk::row<ChatMessage>({heading(tr("Membro"), 5), heading(tr("Cargos"), 5), heading(tr("Entrou em"), 3),
                                                                tk::space(Length::fixed(actions_column), Length::shrink())})
                                             .width(Length::fill())))
                       .width(Length::fill())
                       .padding({8, 12});
  const std::optional<Id> open = ss.member_menu;
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  Element list = tk::virtual_list<ChatMessage>(
                     rows->at.size(),
                     [rows, &members](std::size_t i) { return tk::ElementKey(RowKey().add(members[rows->at[i]].user.id).value()); },
                     [rows, &members, &s, &roles, open](std::size_t i) -> Element {
                       const Member& m = members[rows->at[i]];
                       // Made each time a row is asked for, which is cheap next to laying it out:
                       // the key drawn from it decides whether the widgets have to be built.
                       MemberRow model = member_row_model(s, m);
                       // An open menu reads more than the model holds: that row is built every time.
                       if (model.actions && open == m.user.id) return member_row_body(model, member_actions_cell(m, roles, true));
                       // The function runs only when the row's key has changed. It owns a copy of
                       // the model but holds the member by reference, and it passes no roles
                       // because the menu is closed in rows that come this way.
                       return tk::lazy<ChatMessage>(row_key(model),
                                                    [model, &m] {
                                                      return member_row_body(model, model.actions ? member_actions_cell(m, {}, false)
                                                                                                  : empty_actions());
                                                    })
                           .width(Length::fill());
                     })
                     .id("server-members")
                     .revision(rows->revision)
                     .estimated_row_height(estimated_row)
                     .scrollbar(bar)
                     .width(Length::fill())
                     .height(Length::fill());
  Element table = tk::container(Element(tk::column<ChatMessage>({std::move(header), ui::hairline_divider<ChatMessage>(), std::move(list)})
                                            .width(Length::fill())
                                            .height(Length::fill())))
                      .width(Length::fill())
                      .height(Length::fill())
                      .clip(true)
                      .style(&ui::channel_card_style);
  // Counts all the server's members, not those left by the search and the filter, so the number
  // holds still while someone types.
  return tk::column<ChatMessage>(
             {plain(member_count_label(members.size()), 13).style(&ui::muted_text_style),
              std::move(filters), std::move(table)})
      .spacing(12)
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views
