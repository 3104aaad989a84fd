// The chat update's group, join, invite, server settings, server profile and
// voice settings messages.
#include "screens/chat/servers/dialogs.hpp"
#include "screens/chat/people/groups.hpp"
#include "screens/chat/servers/server_profile_book.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/voice/voice_settings.hpp"

namespace tegul::chat {

// Tries the run of group dialog tags first, then a switch over single tags. Each case hands the
// payload to the function that owns the dialog and keeps the action it returns. When the tag is
// unknown, both action and message are left untouched, so another group can still take the
// message.
bool update_dialogs_and_server_settings(ChatAction& action, ChatState& s, ChatMessage& m, Instant now) {
  auto tag = static_cast<std::uint8_t>(m.tag);
  // The test relies on the group dialog tags standing together in the enum. A tag of another kind
  // placed between first and last would go to group_dialog_update and never reach the switch
  // below.
  if (tag >= static_cast<std::uint8_t>(MessageTag::group_dialog_first) &&
      tag <= static_cast<std::uint8_t>(MessageTag::group_dialog_last)) {
    action = group_dialog_update(s, m);
    return true;
  }
  switch (m.tag) {
    // The payload is moved out of the message, so nothing may read it after this case.
    case MessageTag::voice_settings: action = voice_settings_update(s, std::move(m.arg<VoiceSettingsEdit>())); return true;
    case MessageTag::server_profile_book:
      action = server_profile_book_update(s, std::move(m.arg<ServerProfileBookMessage>()));
      return true;
    case MessageTag::server_settings_edit:
      action = server_settings_edit_update(s, std::move(m.arg<ServerSettingsEdit>()));
      return true;
    case MessageTag::server_settings_tab: action = server_settings_select_tab(s, m.arg<std::uint8_t>(), now); return true;
    case MessageTag::toggle_member_role: {
      const auto& p = m.arg<IdPair>();
      action = toggle_member_role(s, p.first, p.second);
      return true;
    }
    // Changes only the state. The action keeps the value the caller gave it, as it does for
    // close_join.
    case MessageTag::default_server_name: create_server_default_name(s); return true;
    case MessageTag::join_retry: action = join_dialog_retry(s); return true;
    case MessageTag::close_join: close_join_dialog(s); return true;
    case MessageTag::join_choose: action = join_dialog_choose(s, m.arg<std::uint8_t>()); return true;
    case MessageTag::create_server: action = create_server_submit(s); return true;
    case MessageTag::join_code: action = join_dialog_code_input(s, std::move(m.arg<std::string>())); return true;
    case MessageTag::join_paste_code: action = join_dialog_paste_code(s); return true;
    case MessageTag::accept_invite_code: action = accept_invite_code_input(s, m.arg<std::string>()); return true;
    case MessageTag::accept_invite: action = accept_invite(s); return true;
    default: return false;
  }
}

}  // namespace tegul::chat
