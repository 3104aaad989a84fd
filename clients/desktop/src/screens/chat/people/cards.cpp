/*
 * Keeps the state of the user card and the forward dialog, and answers user input with the
 * requests to send. Opening a card shows the profile at hand at once and asks for the rest; the
 * member data arrives later and is accepted only while the same person's card is open. Role and
 * title edits send requests and leave the loaded member data alone. The forward dialog remembers
 * where its message came from, so sending can check that it is still there.
 */
#include "screens/chat/people/cards.hpp"

#include <algorithm>

#include "notify/rules.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t forward_target_limit = 5;

}  // namespace

// Resets everything tied to a card, open or not, and tells whether one was open. A field added
// here must also be tested in user_card_cleared, or the two disagree about what is left to clear.
bool close_user_card(ChatState& s) {
  bool was_open = s.user_card.has_value();
  s.user_card.reset();
  s.user_card_anchor.reset();
  s.user_card_member.reset();
  s.user_card_role_menu = false;
  s.user_card_menu_open = false;
  s.user_card_full = false;
  s.user_card_tab = 0;
  s.member_title_input.clear();
  s.role_name_input.clear();
  return was_open;
}

bool user_card_cleared(const ChatState& s) {
  return !s.user_card && !s.user_card_anchor && !s.user_card_member && !s.user_card_role_menu &&
         !s.user_card_menu_open && !s.user_card_full && s.user_card_tab == 0 && s.member_title_input.empty() &&
         s.role_name_input.empty();
}

ChatAction open_user_card(ChatState& s, UserProfile profile, std::optional<ScreenRect> anchor) {
  s.user_menu_open = false;
  close_user_card(s);
  // The id is copied first because the profile is moved into the state on the next line.
  Id user = profile.id;
  s.user_card = std::move(profile);
  s.user_card_anchor = anchor;
  ChatAction member;
  ChatAction public_profile;
  // Inserting into the set succeeds only the first time, so reopening a card does not ask again
  // for a public profile while the id stays there. The member profile below is asked for on each
  // opening in a server.
  if (user != s.own_user.id && s.profile_requests.insert(user).second) {
    public_profile = {ActionTag::fetch_public_profile, user};
  }
  if (s.selected_server) {
    member = {ActionTag::fetch_member_profile, MemberRole{*s.selected_server, user, std::nullopt, false, {}}};
  }
  return batch_of({std::move(member), std::move(public_profile)});
}

ChatAction apply_member_profile(ChatState& s, records::MemberProfile profile) {
  if (!s.user_card || s.user_card->id != profile.user.id) return {};
  // The title field is filled only by the first reply for a card, so a later refresh does not
  // overwrite what is being typed. This must run before the next line, which sets the member data
  // and moves the profile away.
  if (!s.user_card_member) s.member_title_input = profile.title.value_or("");
  s.user_card_member = std::move(profile);
  if (!s.selected_server) return {};
  const Id server = *s.selected_server;
  bool owner = std::any_of(s.servers.begin(), s.servers.end(),
                           [&](const Guild& g) { return g.id == server && g.owner_id == s.own_user.id; });
  // Roles are fetched only for the server's owner, and only when they are not held yet.
  if (owner && !s.server_roles.contains(server)) return {ActionTag::fetch_roles, server};
  return {};
}

// An emptied field is sent as an empty title, unlike in create_role, where a blank name sends
// nothing.
ChatAction save_member_title(ChatState& s) {
  if (!s.selected_server || !s.user_card_member) return {};
  return {ActionTag::set_member_title, MemberRole{*s.selected_server, s.user_card_member->user.id, std::nullopt, false,
                                                  std::string(trim(s.member_title_input))}};
}

ChatAction create_role(ChatState& s) {
  std::string name(trim(s.role_name_input));
  if (name.empty() || !s.selected_server) return {};
  s.role_name_input.clear();
  return {ActionTag::create_role, ServerItem{*s.selected_server, {}, std::move(name)}};
}

ChatAction toggle_card_member_role(ChatState& s, const Id& role) {
  if (!s.selected_server || !s.user_card_member) return {};
  const auto& roles = s.user_card_member->roles;
  bool has = std::any_of(roles.begin(), roles.end(), [&](const Role& r) { return r.id == role; });
  // Sends the wanted result, not a flip: a member who has the role gets false, one who lacks it
  // gets true.
  return {ActionTag::toggle_member_role, MemberRole{*s.selected_server, s.user_card_member->user.id, role, !has, {}}};
}

// Sorts by ascending position; roles with equal positions keep the order they came in.
void apply_roles_loaded(ChatState& s, const Id& server, std::vector<Role> roles) {
  std::stable_sort(roles.begin(), roles.end(), [](const Role& a, const Role& b) { return a.position < b.position; });
  s.server_roles[server] = std::move(roles);
}

// Forgets the server's cached members and roles. An open card keeps its old member data until the
// new reply arrives, which is why a half-typed title survives, and that reply makes
// apply_member_profile fetch the roles again for an owner.
ChatAction members_changed_refresh(ChatState& s, const Id& server) {
  s.server_members.erase(server);
  s.member_fetches.erase(server);
  s.server_roles.erase(server);
  if (s.user_card && s.selected_server == server) {
    return {ActionTag::fetch_member_profile, MemberRole{server, s.user_card->id, std::nullopt, false, {}}};
  }
  return {};
}

ChatAction open_forward_dialog(ChatState& s, MessageId id) {
  s.message_menu.reset();
  const Message* m = message_in_open_channel(s, id);
  if (!m || !s.open_conversation) return {};
  ForwardDialog dialog;
  dialog.author_name = m->author.display_name;
  // A message with only blank text shows the word for an attachment as its preview.
  dialog.preview = trim(m->content).empty() ? tr("Anexo") : notify::notification_preview_text(m->content);
  dialog.source_conversation = *s.open_conversation;
  dialog.message_id = id;
  s.forward_dialog = std::move(dialog);
  return {};
}

ChatAction forward_dialog_update(ChatState& s, ForwardMessage m) {
  if (!s.forward_dialog) return {};
  ForwardDialog& d = *s.forward_dialog;
  using Kind = ForwardMessage::Kind;
  switch (m.kind) {
    case Kind::search: d.query = std::move(m.text); return {};
    case Kind::toggle_target: {
      if (!m.target) return {};
      auto it = std::find(d.targets.begin(), d.targets.end(), *m.target);
      if (it != d.targets.end()) {
        d.targets.erase(it);
      } else if (d.targets.size() < forward_target_limit) {
        d.targets.push_back(*m.target);
      }
      return {};
    }
    case Kind::comment: d.comment = std::move(m.text); return {};
    case Kind::send: {
      if (d.targets.empty()) return {};
      // The dialog is moved out before the reset, since d refers into the optional and is invalid
      // afterwards. It closes whether or not the forward can go ahead.
      ForwardDialog dialog = std::move(d);
      s.forward_dialog.reset();
      if (s.open_conversation != dialog.source_conversation || !message_in_open_channel(s, dialog.message_id)) {
        // Nothing to forward any more: the dialog closes and says why.
        s.notice = tr("Essa mensagem não está mais disponível.");
        return {};
      }
      std::optional<std::string> comment;
      if (auto text = trim(dialog.comment); !text.empty()) comment = std::string(text);
      ActionList forwards;
      // Each target gets its own request with the same comment, so three targets make a batch of
      // three; a blank comment is sent as none.
      for (const auto& target : dialog.targets) {
        forwards.push_back({ActionTag::forward_message,
                            ForwardRequest{dialog.source_conversation, target, dialog.message_id, comment}});
      }
      return {ActionTag::batch, std::move(forwards)};
    }
    case Kind::close: s.forward_dialog.reset(); return {};
  }
  return {};
}

}  // namespace tegul::chat
