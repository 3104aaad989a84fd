/*
 * Handles handing a server to another member, its invites, and the voice rules of one channel.
 * server_transfer_update works on the open server settings, voice_policy_update on the room
 * permissions editor; both change the record and return an action for the request. A voice load or
 * save answers through apply_voice_policy_result, which fills the editor, closes it or shows the
 * error. In-flight flags hold back a second submit and edits that the running request would not
 * carry.
 */
#include "screens/chat/servers/admin.hpp"

#include <algorithm>

#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

// 31 is 1 + 2 + 4 + 8 + 16, the five bits that is_single_room_bit accepts one at a time.
constexpr std::uint8_t all_room_bits = 31;

bool is_single_room_bit(std::uint8_t bit) { return bit == 1 || bit == 2 || bit == 4 || bit == 8 || bit == 16; }

// The own user does not count even when listed, and a server whose members are not loaded has
// none.
bool is_loaded_member(const ChatState& s, const Id& server, const Id& user) {
  auto members = s.server_members.find(server);
  return user != s.own_user.id && members != s.server_members.end() &&
         std::any_of(members->second.begin(), members->second.end(), [&](const Member& m) { return m.user.id == user; });
}

// An edit made before the load ends would be overwritten by its result. One made during a save
// would miss the request and be lost when the successful save closes the editor.
bool editable(const RoomPermissionsEditor& e) { return !e.loading && !e.saving && e.loaded; }

void set_rule_bit(RoomPermissionsEditor& e, std::uint8_t bit, std::uint8_t state) {
  // State 0 leaves the bit neither allowed nor denied, 1 allows it and 2 denies it. A combined bit
  // such as 3 is refused.
  if (!is_single_room_bit(bit) || state > 2 || !editable(e) || !e.target) return;
  auto it = std::find_if(e.rules.begin(), e.rules.end(), [&](const records::VoiceRule& r) {
    return r.is_role == e.target->is_role && r.target_id == e.target->id;
  });
  if (it == e.rules.end()) {
    e.rules.push_back({e.target->id, e.target->is_role, 0, 0});
    // push_back may move the vector's storage, so the iterator is taken again.
    it = std::prev(e.rules.end());
  }
  auto with = [&](std::uint8_t bits, bool on) { return static_cast<std::uint8_t>(on ? (bits | bit) : (bits & ~bit)); };
  // Both masks are written each time, so a bit is not left allowed and denied at once. With allow
  // 1, deny 4 and bit 4, state 1 gives allow 5 and deny 0; state 0 gives allow 1 and deny 0.
  it->allow = with(it->allow, state == 1);
  it->deny = with(it->deny, state == 2);
  // A rule with neither mask set says nothing and is removed. This must come last, since erasing
  // can invalidate the iterator.
  std::erase_if(e.rules, [](const records::VoiceRule& r) { return r.allow == 0 && r.deny == 0; });
}

}  // namespace

ChatAction server_transfer_update(ChatState& s, TransferMessage m) {
  if (!s.server_settings) return {};
  ServerSettings& ss = *s.server_settings;
  using Kind = TransferMessage::Kind;
  switch (m.kind) {
    case Kind::choose:
      if (m.user && *m.user != s.own_user.id) {
        ss.transfer_target = *m.user;
        ss.settings_error.reset();
      }
      return {};
    case Kind::search:
      ss.transfer_search = std::move(m.text);
      cut_chars(ss.transfer_search, 40);
      return {};
    case Kind::password:
      ss.transfer_password = std::move(m.text);
      cut_chars(ss.transfer_password, 128);
      ss.settings_error.reset();
      return {};
    case Kind::submit: {
      // The same rule as the section's: the owner hands the server only to
      // someone still among its loaded members.
      if (!ss.transfer_target || ss.transfer_in_flight || ss.transfer_password.empty() || !owns_server(s, ss.server_id) ||
          !is_loaded_member(s, ss.server_id, *ss.transfer_target)) {
        return {};
      }
      ss.transfer_in_flight = true;
      // Moves the password out of the state, so it does not stay there while the request runs.
      // After a failure it must be typed again, while the chosen member stays.
      std::string password = std::exchange(ss.transfer_password, {});
      return {ActionTag::transfer_server, ServerTransfer{ss.server_id, *ss.transfer_target, std::move(password)}};
    }
    case Kind::result:
      if (m.failed) {
        ss.transfer_in_flight = false;
        ss.settings_error = std::move(m.text);
      } else {
        // This destroys the record that ss refers to, so ss must not be used after it.
        s.server_settings.reset();
        s.notice = tr("Servidor transferido.");
      }
      return {};
    case Kind::invites:
      // A failed load is kept apart from an empty list, so the section can
      // say so and offer to try again.
      if (m.failed) {
        ss.server_invites.reset();
        ss.invites_error = std::move(m.text);
      } else {
        ss.server_invites = std::move(m.invites);
        ss.invites_error.reset();
      }
      return {};
    // The text carries the invite's code here and in the revoked answer, but the error in a failed
    // invites answer. The list keeps the invite until that answer comes.
    case Kind::revoke: return {ActionTag::revoke_invite, ServerItem{ss.server_id, {}, std::move(m.text)}};
    case Kind::revoked:
      if (ss.server_invites) {
        std::erase_if(*ss.server_invites, [&](const records::GuildInvite& i) { return i.code == m.text; });
      }
      return {};
  }
  return {};
}

ChatAction voice_policy_update(ChatState& s, VoiceRuleMessage m) {
  using Kind = VoiceRuleMessage::Kind;
  auto& editor = s.room_permissions_editor;
  switch (m.kind) {
    case Kind::open: {
      if (!m.id || !s.selected_server || !owns_server(s, *s.selected_server)) return {};
      // A fresh editor drops unsaved edits of the channel opened before.
      editor = RoomPermissionsEditor{};
      editor->server_id = *s.selected_server;
      editor->channel_id = *m.id;
      // Loading and saving share one action tag; the first field tells them apart, false here and
      // true for a save.
      return {ActionTag::save_voice_rules, VoicePolicyRequest{false, editor->server_id, editor->channel_id, 31, {}}};
    }
    case Kind::close: editor.reset(); return {};
    case Kind::toggle_base:
      // Flips the given bits: a base of 31 with bit 4 becomes 27. The mask keeps bits above the
      // fifth out of the base.
      if (editor && editable(*editor)) editor->base ^= static_cast<std::uint8_t>(m.first & all_room_bits);
      return {};
    case Kind::select_target:
      if (!editor) return {};
      // A first value of 2 means no target, 1 a role, and others a target that is not a role.
      if (m.first == 2 || !m.id) {
        editor->target.reset();
      } else {
        editor->target = RuleTarget{*m.id, m.first == 1};
      }
      return {};
    case Kind::set_bit:
      if (editor) set_rule_bit(*editor, m.first, m.second);
      return {};
    case Kind::save:
      if (!editor || !editable(*editor)) return {};
      editor->saving = true;
      editor->error.reset();
      // The rules are copied, not moved, so the editor still holds them if the save fails.
      return {ActionTag::save_voice_rules,
              VoicePolicyRequest{true, editor->server_id, editor->channel_id, editor->base, editor->rules}};
  }
  return {};
}

void apply_voice_policy_result(ChatState& s, const Id& channel, bool was_save,
                               tl::expected<records::VoicePolicy, std::string> result) {
  auto& editor = s.room_permissions_editor;
  // The editor may have been closed or opened on another channel since the request; the result is
  // then dropped.
  if (!editor || editor->channel_id != channel) return;
  editor->loading = false;
  editor->saving = false;
  if (!result) {
    // Base, rules and loaded stay as they were, so after a failed save the edits can be changed
    // and sent again.
    editor->error = std::move(result.error());
    return;
  }
  if (was_save) {
    editor.reset();
    return;
  }
  editor->base = static_cast<std::uint8_t>(result->base_permissions & all_room_bits);
  editor->rules = std::move(result->rules);
  editor->error.reset();
  editor->loaded = true;
}

}  // namespace tegul::chat
