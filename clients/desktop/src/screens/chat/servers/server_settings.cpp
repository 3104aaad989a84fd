/*
 * Handles the messages of the open server settings form. Typing and picking change working copies
 * kept in the settings (name, topic, one role), and saving compares these with the stored server,
 * channel or role and hands back an action only when something differs. Saves, banner changes,
 * role deletion and giving or taking a role check ownership just before their action is returned.
 * A separate test tells the caller which messages leave the screen beneath unchanged, so it has to
 * stay in step with what the update functions do.
 */
#include "screens/chat/servers/server_settings.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "screens/chat/pickers/art.hpp"
#include "screens/chat/servers/select_guild.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

// Sections are numbered from 0, and a switch to a number above this one is ignored.
constexpr std::uint8_t last_section = 8;
constexpr std::uint8_t roles_section = 3;
constexpr std::uint8_t members_section = 4;
constexpr std::uint8_t invites_section = 5;
constexpr std::uint8_t transfer_section = 7;
// select_guild.cpp keeps its own constant for this section, with the same value; the two have to
// change together.
constexpr std::uint8_t art_section = 6;
// The colours a role can be given. They are compared as exact text, so "#FF7A45" in capitals would
// not match.
constexpr std::array<std::string_view, 8> role_colors = {"#ff7a45", "#e8590c", "#f2b84b", "#44c795",
                                                         "#5b8def", "#9b7bf0", "#f0609e", "#8a939c"};

// Points into the server list, so the result must not be kept across a change to that list.
const Guild* find_server(const ChatState& s, const Id& server) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
  return it == s.servers.end() ? nullptr : &*it;
}

// Null both when the server's roles were never loaded and when the role is not among them.
const Role* stored_role(const ChatState& s, const Id& server, const Id& role) {
  auto roles = s.server_roles.find(server);
  if (roles == s.server_roles.end()) return nullptr;
  auto it = std::find_if(roles->second.begin(), roles->second.end(), [&](const Role& r) { return r.id == role; });
  return it == roles->second.end() ? nullptr : &*it;
}

std::string stored_topic(const ChatState& s) {
  const Channel* channel = server_settings_first_text_channel(s);
  return channel && channel->topic ? *channel->topic : std::string();
}

ChatAction save_overview(ChatState& s) {
  ServerSettings& ss = *s.server_settings;
  if (!owns_server(s, ss.server_id)) return {};
  std::string_view name = trim(ss.edited_name);
  // Counted without the spaces around it: "  A  " is one character and is refused.
  std::size_t chars = count_chars(name);
  if (chars < 2 || chars > 100) {
    // Refused in place, with the typed name kept for the user to correct.
    std::string error = tr("O nome do servidor precisa ter de {name_min} a {name_max} caracteres.");
    error = fill_placeholder(std::move(error), "{name_min}", "2");
    ss.settings_error = fill_placeholder(std::move(error), "{name_max}", "100");
    return {};
  }
  ss.settings_error.reset();
  ServerOverview overview{ss.server_id, {}, {}, {}};
  // The server is certain to be found here, because owns_server is false for one that is not in
  // the list.
  if (name != find_server(s, ss.server_id)->name) overview.name = std::string(name);
  if (const Channel* channel = server_settings_first_text_channel(s)) {
    std::string_view topic = trim(ss.edited_topic);
    // A missing topic compares as empty. Clearing an existing topic therefore sends an empty
    // string, while a blank field on a channel without one sends nothing.
    if (topic != channel->topic.value_or(std::string())) {
      overview.topic_channel = channel->id;
      overview.topic = std::string(topic);
    }
  }
  if (!overview.name && !overview.topic) return {};
  return {ActionTag::save_server_overview, std::move(overview)};
}

// Sends the whole edited role, not just the changed parts. The comparison comes after trimming, so
// a name that differs only by spaces around it is no change. A role no longer in the stored list
// is not sent at all.
ChatAction save_role(const ChatState& s) {
  const ServerSettings& ss = *s.server_settings;
  if (!ss.edited_role || !owns_server(s, ss.server_id)) return {};
  const Role* stored = stored_role(s, ss.server_id, ss.edited_role->id);
  if (!stored) return {};
  Role role = *ss.edited_role;
  role.name = std::string(trim(role.name));
  if (role.name.empty() || role == *stored) return {};
  return {ActionTag::update_role, RoleUpdate{ss.server_id, std::move(role)}};
}

}  // namespace

bool server_settings_lists_members(const ChatState& s) {
  if (!s.server_settings) return false;
  const std::uint8_t section = s.server_settings->section;
  return section == roles_section || section == members_section || section == transfer_section;
}

// Also false for a server missing from the list, which save_overview relies on.
bool owns_server(const ChatState& s, const Id& server) {
  const Guild* g = find_server(s, server);
  return g && g->owner_id == s.own_user.id;
}

const Channel* server_settings_first_text_channel(const ChatState& s) {
  return s.server_settings ? server_settings_channel(s, s.server_settings->server_id) : nullptr;
}

// An unknown section is refused before anything is touched. Choosing the section already open
// counts as a switch too, and clears and loads again.
ChatAction server_settings_select_tab(ChatState& s, std::uint8_t section, Instant now) {
  if (!s.server_settings || section > last_section) return {};
  ServerSettings& ss = *s.server_settings;
  ss.section = section;
  ss.delete_name.clear();
  ss.member_menu.reset();
  // A section loads what it lists when it opens: the roles and members
  // sections their server's roles (the member list comes with the chat
  // screen's member fetches, see server_settings_lists_members).
  if (section == roles_section || section == members_section) return {ActionTag::fetch_roles, ss.server_id};
  if (section == invites_section) {
    // Emptied before the request, so the old invites and an old error are gone while the new ones
    // load.
    ss.server_invites.reset();
    ss.invites_error.reset();
    return {ActionTag::load_server_invites, ss.server_id};
  }
  if (section == art_section) {
    s.art_form_error.reset();
    s.art_upload.reset();
    s.art_edit.reset();
    s.art_delete_pending.reset();
    // Goes through the art handler's own reload message; this is the one use of the time passed
    // in.
    if (!s.own_art_loaded) {
      ArtMessage reload;
      reload.kind = ArtMessage::Kind::reload_own_art;
      return art_update(s, std::move(reload), now);
    }
  }
  return {};
}

// Has to be asked before the message is handled, since it reads the state as it is then. False is
// the cautious answer: a wrong true would let the screen beneath go stale.
bool changes_server_settings_alone(const ChatState& s, const ChatMessage& m) {
  if (m.tag == MessageTag::select_guild) {
    // Opening the settings of the server shown, its menu closed, selects
    // nothing and closes nothing beneath; only the page comes. A member who
    // is not the owner opens the emoji page, which loads the own art lists
    // the composer's picker shows when they are not known yet.
    const Id* server = m.get<Id>();
    // With no server selected the comparison also counts as different, and the answer is false.
    if (!server || s.server_menu || s.home_selected || s.selected_server != *server) return false;
    return owns_server(s, *server) || s.own_art_loaded || s.own_art_loading;
  }
  if (!s.server_settings) return false;
  if (m.tag == MessageTag::server_settings_tab) {
    const std::uint8_t* section = m.get<std::uint8_t>();
    // The emoji section loads the own art lists when they are not loaded,
    // which the composer's picker shows too.
    return section && (*section != art_section || s.own_art_loaded);
  }
  if (m.tag != MessageTag::server_settings_edit) return false;
  const ServerSettingsEdit* edit = m.get<ServerSettingsEdit>();
  if (!edit) return false;
  using Kind = ServerSettingsEdit::Kind;
  // A kind not listed is answered with false, even one such as role_name that touches only the
  // form. Add a kind here only when its handling changes nothing outside the settings.
  switch (edit->kind) {
    case Kind::name:
    case Kind::topic:
    case Kind::member_search:
    case Kind::member_role_filter:
    case Kind::member_menu:
    case Kind::delete_confirmation:
    case Kind::search_typed: return true;
    default: return false;
  }
}

ChatAction server_settings_edit_update(ChatState& s, ServerSettingsEdit edit) {
  if (!s.server_settings) return {};
  ServerSettings& ss = *s.server_settings;
  using Kind = ServerSettingsEdit::Kind;
  // A message without text counts as empty text and clears the field.
  auto text = [&] { return edit.text.value_or(std::string()); };
  switch (edit.kind) {
    case Kind::name:
      // Only the upper limit is applied while typing. The lower one waits for the save, or the
      // user could not empty the field to type a new name.
      ss.edited_name = truncate_chars(text(), 100);
      ss.settings_error.reset();
      return {};
    case Kind::topic: ss.edited_topic = truncate_chars(text(), 120); return {};
    case Kind::save_overview: return save_overview(s);
    case Kind::undo_overview: {
      const Guild* g = find_server(s, ss.server_id);
      ss.edited_name = g ? g->name : std::string();
      ss.edited_topic = stored_topic(s);
      return {};
    }
    case Kind::select_role: {
      // The form edits a copy, so the stored role stays as it was until a save. A missing or
      // unknown id closes the role editor.
      const Role* role = edit.id ? stored_role(s, ss.server_id, *edit.id) : nullptr;
      ss.edited_role = role ? std::optional<Role>(*role) : std::nullopt;
      return {};
    }
    case Kind::undo_role:
      if (ss.edited_role) {
        // Copies the stored role afresh; if it has been deleted meanwhile, the role editor closes.
        const Role* role = stored_role(s, ss.server_id, ss.edited_role->id);
        ss.edited_role = role ? std::optional<Role>(*role) : std::nullopt;
      }
      return {};
    case Kind::save_role: return save_role(s);
    case Kind::role_name:
      if (ss.edited_role) ss.edited_role->name = truncate_chars(text(), 32);
      return {};
    case Kind::role_color:
      // No text at all is accepted and takes the colour away; any text must be in the palette.
      if (ss.edited_role && (!edit.text || std::find(role_colors.begin(), role_colors.end(), *edit.text) !=
                                               role_colors.end())) {
        ss.edited_role->color = std::move(edit.text);
      }
      return {};
    case Kind::role_hoist:
      if (ss.edited_role) ss.edited_role->hoist = edit.flag;
      return {};
    case Kind::role_permission:
      // Flips the given bits and leaves the rest: permissions 5 with value 4 become 1, and the
      // same value again brings back 5. Only the lowest four bits can be reached, and 0 or
      // anything above 15 is ignored.
      if (ss.edited_role && edit.value >= 1 && edit.value <= 15) ss.edited_role->permissions ^= edit.value;
      return {};
    case Kind::member_search: ss.member_search = truncate_chars(text(), 40); return {};
    case Kind::member_role_filter: ss.member_role_filter = edit.id; return {};
    case Kind::member_menu: ss.member_menu = edit.id; return {};
    case Kind::delete_confirmation: ss.delete_name = truncate_chars(text(), 100); return {};
    case Kind::pick_banner:
      if (!owns_server(s, ss.server_id)) return {};
      return {ActionTag::pick_server_banner, ss.server_id};
    case Kind::remove_banner:
      if (!owns_server(s, ss.server_id)) return {};
      return {ActionTag::remove_server_banner, ss.server_id};
    case Kind::delete_role:
      // Only marks the role. The deletion is requested when the user confirms it.
      if (edit.id) ss.pending_role_delete = *edit.id;
      return {};
    case Kind::confirm_delete_role: {
      // Taken and cleared in one step, so a second confirmation finds nothing to delete, and a
      // refused one leaves nothing pending.
      auto role = std::exchange(ss.pending_role_delete, std::nullopt);
      if (!role || !owns_server(s, ss.server_id)) return {};
      return {ActionTag::delete_role, ServerItem{ss.server_id, *role, {}}};
    }
    case Kind::cancel_delete_role: ss.pending_role_delete.reset(); return {};
    case Kind::search_typed: ss.search = truncate_chars(text(), 40); return {};
  }
  return {};
}

ChatAction toggle_member_role(const ChatState& s, const Id& user, const Id& role) {
  if (!s.server_settings) return {};
  const Id& server = s.server_settings->server_id;
  if (!owns_server(s, server)) return {};
  // Stays false when the member list is not loaded or the user is not in it, so the role is then
  // given.
  bool holds = false;
  if (auto members = s.server_members.find(server); members != s.server_members.end()) {
    for (const auto& m : members->second) {
      if (m.user.id != user) continue;
      holds = std::any_of(m.roles.begin(), m.roles.end(), [&](const Role& r) { return r.id == role; });
      break;
    }
  }
  // The flag is the state wanted afterwards: true gives the role, false takes it.
  return {ActionTag::toggle_member_role, MemberRole{server, user, role, !holds, {}}};
}

}  // namespace tegul::chat
