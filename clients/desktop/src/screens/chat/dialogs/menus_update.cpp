/*
 * Carries out the messages of the message menu, user card, mutes, call layout, side panel and crop
 * editor. update_menus_and_crop is the entry: it unpacks the payload by tag, calls the matching
 * function and stores the resulting action, returning false for tags it does not know. Some
 * functions hand work back to the general dispatcher, chat_update_match, so that replying, editing
 * or deleting from a menu runs the same code as elsewhere. Deletion by confirmation passes through
 * delete_confirm, which holds the message's id between the question and the answer.
 */
#include "screens/chat/dialogs/menus_update.hpp"

#include <algorithm>

#include "screens/chat/people/cards.hpp"
#include "screens/chat/pickers/crop.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t licences_filter_chars = 60;
// From the smallest to the largest width is exactly five steps: 260 + 5 * 60 = 560.
constexpr float call_panel_min = 260.0f;
constexpr float call_panel_max = 560.0f;
constexpr float call_panel_step = 60.0f;
constexpr std::uint8_t call_panel_participants = 1;
constexpr std::uint8_t call_panel_chat = 2;
constexpr std::uint8_t call_join = 0;
constexpr std::uint8_t call_set_expanded = 26;

// Runs one message of the open conversation's message actions.
ChatAction message_action(ChatState& s, MessageTag tag, MessageId id, Instant now) {
  ChatAction action;
  ChatMessage message{tag, id};
  chat_update_match(action, s, message, now);
  return action;
}

// One's own messages may always be deleted; those of others need the moderate_messages permission
// in the selected server.
bool may_delete(const ChatState& s, const Message& m) {
  if (m.author.id == s.own_user.id) return true;
  return s.selected_server && is_guild_owner(s, *s.selected_server, records::role_permission::moderate_messages);
}

// Closes the menu even when the question is refused. Only the id is kept, so nothing is held that
// could go stale if the message list changes.
void ask_delete(ChatState& s, MessageId id) {
  s.message_menu.reset();
  const Message* m = message_in_open_channel(s, id);
  if (m && may_delete(s, *m)) s.delete_confirm = id;
}

// Group conversations are passed over even if the user is among their recipients.
const Channel* direct_conversation_with(const ChatState& s, const Id& user) {
  for (const auto& c : s.conversations) {
    if (c.channel_type != records::ChannelType::direct) continue;
    for (const auto& r : c.recipients) {
      if (r.id == user) return &c;
    }
  }
  return nullptr;
}

bool is_blocked(const ChatState& s, const Id& user) {
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                     [&](const UserProfile& u) { return u.id == user; });
}

const Guild* server_by_id(const ChatState& s, const Id& id) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == id; });
  return it == s.servers.end() ? nullptr : &*it;
}

// The stage chat preview belongs to the stage layout alone.
void after_layout_change(ChatState& s) {
  if (s.prefs.call_layout != settings::CallLayout::stage) s.call_stage_preview.reset();
}

}  // namespace

// Must stay in step with message_menu_update: a case added here may change nothing in the state
// but delete_confirm. Confirming is left out because it also runs the deletion.
bool changes_delete_confirm_alone(const ChatState& s, const ChatMessage& message) {
  const auto* m = message.tag == MessageTag::message_menu ? message.get<MessageMenuMessage>() : nullptr;
  if (!m) return false;
  using Kind = MessageMenuMessage::Kind;
  // Asking closes the message menu, which the message's row shows.
  return m->kind == Kind::cancel_delete || (m->kind == Kind::ask_delete && !s.message_menu);
}

ChatAction message_menu_update(ChatState& s, MessageMenuMessage m, Instant now) {
  using Kind = MessageMenuMessage::Kind;
  switch (m.kind) {
    case Kind::shortcut: {
      if (!s.message_menu) return {};
      // A copy, because the actions below may close the menu that holds the id.
      const MessageId id = *s.message_menu;
      switch (m.code) {
        case 0: return message_action(s, MessageTag::reply_to, id, now);
        case 1: return message_action(s, MessageTag::start_edit, id, now);
        case 2: return message_action(s, MessageTag::copy_message, id, now);
        // Code 3 asks first, while code 4 deletes without a question.
        case 3: ask_delete(s, id); return {};
        case 4: return message_action(s, MessageTag::delete_message, id, now);
        default: return {};
      }
    }
    case Kind::ask_delete:
      if (m.message) ask_delete(s, *m.message);
      return {};
    case Kind::confirm_delete: {
      // The question is cleared before deleting, so a repeated confirmation does nothing.
      auto pending = std::exchange(s.delete_confirm, std::nullopt);
      if (!pending) return {};
      return message_action(s, MessageTag::delete_message, *pending, now);
    }
    case Kind::cancel_delete: s.delete_confirm.reset(); return {};
  }
  return {};
}

ChatAction user_card_update(ChatState& s, UserCardMessage m, Instant now) {
  using Kind = UserCardMessage::Kind;
  switch (m.kind) {
    case Kind::tab:
      // Without an open card this and the two toggles below are ignored, so a late press leaves no
      // state behind for the next card.
      if (s.user_card) s.user_card_tab = m.tab;
      return {};
    case Kind::toggle_menu:
      if (s.user_card) s.user_card_menu_open = !s.user_card_menu_open;
      return {};
    case Kind::toggle_manage:
      if (s.user_card) {
        s.user_card_role_menu = !s.user_card_role_menu;
        // Pressing manage also closes the card's menu, whether the role menu opens or shuts.
        s.user_card_menu_open = false;
      }
      return {};
    case Kind::call: {
      // A call needs an existing direct conversation, whose id goes into the command. Without one,
      // message_user is run for that person and its action is returned instead of a call.
      if (const Channel* dm = direct_conversation_with(s, m.user)) {
        close_user_card(s);
        return {ActionTag::call_command, CallCommand{call_join, dm->id, false}};
      }
      ChatAction action;
      ChatMessage write{MessageTag::message_user, m.user};
      chat_update_match(action, s, write, now);
      return action;
    }
    case Kind::profile_loaded:
      // A failed fetch, or an answer about someone else, may be asked again.
      if (!m.profile || m.profile->user.id != m.user) {
        s.profile_requests.erase(m.user);
        return {};
      }
      // A profile may arrive after its user was blocked; it is then not stored, and any copy held
      // from before is dropped.
      if (is_blocked(s, m.user)) {
        s.public_profiles.erase(m.user);
      } else {
        s.public_profiles[m.user] = std::move(*m.profile);
      }
      return {};
  }
  return {};
}

ChatAction mark_conversation_read(ChatState& s, const Id& conversation) {
  s.conversation_menu.reset();
  auto c = std::find_if(s.conversations.begin(), s.conversations.end(),
                        [&](const Channel& x) { return x.id == conversation; });
  // With no last message there is no id to mark up to, so the unread entry stays and nothing is
  // sent.
  if (c == s.conversations.end() || !c->last_message) return {};
  s.unread.erase(conversation);
  // Marked from the list, not read in the feed: no read receipt goes out.
  return {ActionTag::mark_read, MarkRead{conversation, c->last_message->id, false}};
}

// The target is the id of a server or of a channel, and the server list decides which. A muted
// target is unmuted straight away; otherwise this only opens the dialog, and no mute request is
// sent from here.
ChatAction set_conversation_mute(ChatState& s, const Id& target) {
  s.server_menu.reset();
  const Guild* server = server_by_id(s, target);
  auto type = server ? records::MuteTargetType::guild : records::MuteTargetType::channel;
  if (channel_mute_state(s, target)) {
    // All four records of the mute go before save_settings is called, so it works from the state
    // without them.
    s.muted_chats.erase(target);
    s.mutes.erase(target);
    s.hide_unread_ids.erase(target);
    s.pending_mutes.erase(target);
    MuteRequest unmute{static_cast<std::uint8_t>(type), false, static_cast<std::uint8_t>(MuteDuration::forever),
                       target, true};
    return {ActionTag::batch, ActionList{ChatAction{ActionTag::set_mute, unmute}, save_settings(s)}};
  }
  std::string title;
  if (server) {
    title = server->name;
  } else if (const Channel* c = find_channel_by_id(s, target)) {
    bool conversation = c->channel_type == records::ChannelType::direct ||
                        c->channel_type == records::ChannelType::group;
    // Direct and group conversations go by their conversation title; a channel named general is
    // shown as #general.
    title = conversation ? conversation_title(s, *c) : "#" + c->name;
  } else {
    // An id that is neither a server nor a known channel opens no dialog.
    return {};
  }
  MuteDialog dialog;
  dialog.target_text = std::move(title);
  dialog.target_id = target;
  dialog.target_type = type;
  dialog.duration = MuteDuration::eight_hours;  // what the dialog offers first
  s.mute_dialog = std::move(dialog);
  return {};
}

// Operation 1 picks a layout, 2 steps to the next, 3 sets whether the choice is sticky, and any
// other opens or closes the layout menu. A new layout is saved right away only when sticky is on,
// while the sticky flag itself is saved each time.
ChatAction set_call_layout(ChatState& s, std::uint8_t operation, std::uint8_t value) {
  auto& layout = s.prefs.call_layout;
  auto saved_if_sticky = [&]() -> ChatAction {
    after_layout_change(s);
    return s.prefs.call_layout_sticky ? save_settings(s) : ChatAction{};
  };
  switch (operation) {
    case 1:
      // The range is checked before the cast, so the preferences never receive a value past stage
      // from here.
      if (value > static_cast<std::uint8_t>(settings::CallLayout::stage)) return {};
      layout = static_cast<settings::CallLayout>(value);
      s.call_layout_menu_open = false;
      return saved_if_sticky();
    case 2:
      // Wraps around: layout 3 becomes (3 + 1) % 4 = 0.
      layout = static_cast<settings::CallLayout>((static_cast<int>(layout) + 1) % 4);
      s.call_layout_menu_open = false;
      return saved_if_sticky();
    case 3:
      s.prefs.call_layout_sticky = value != 0;
      return save_settings(s);
    default: s.call_layout_menu_open = value != 0; return {};
  }
}

ChatAction side_panel_update(ChatState& s, std::uint8_t kind, std::uint8_t value) {
  switch (kind) {
    case 1: {
      if (value > call_panel_chat) return {};
      std::uint8_t panel = value;
      if (panel == call_panel_chat) {
        // The chat panel shows the open conversation; a voice room has none.
        const Channel* c = s.open_conversation ? find_channel_by_id(s, *s.open_conversation) : nullptr;
        if (!c || c->channel_type == records::ChannelType::voice) panel = call_panel_participants;
      }
      // Asking for the panel already shown closes it, and value 0 closes whichever is open. The
      // comparison uses the panel after the fallback: in a voice room with participants showing, a
      // request for chat turns into participants and so closes the panel.
      s.call_panel = s.call_panel == panel ? 0 : panel;
      return {};
    }
    // The last step is cut short at the limit: 520 + 60 = 580 becomes 560.
    case 2: s.side_panel_width = std::min(s.side_panel_width + call_panel_step, call_panel_max); return {};
    case 3: s.side_panel_width = std::max(s.side_panel_width - call_panel_step, call_panel_min); return {};
    case 4: {
      bool on = value != 0;
      // No command goes out when the window is already in the wanted mode.
      if (on == s.full_screen) return {};
      s.full_screen = on;
      return {ActionTag::set_full_screen, on};
    }
    case 5: {
      // Hiding the call view also ends full screen; that command comes first in the batch and is
      // left out if full screen was off.
      bool was_full = std::exchange(s.full_screen, false);
      // The flag of the command says whether the call view stays open.
      ChatAction hide{ActionTag::call_command, CallCommand{call_set_expanded, std::nullopt, false}};
      if (!was_full) return hide;
      return {ActionTag::batch, ActionList{ChatAction{ActionTag::set_full_screen, false}, std::move(hide)}};
    }
    default: s.stage_actual_size = !s.stage_actual_size; return {};
  }
}

// Keeps at most 60 characters. No note clears the filter, which differs from an empty note, stored
// as an empty filter.
void set_clipped_note(ChatState& s, std::optional<std::string> note) {
  if (note) {
    s.licences_filter = truncate_chars(*note, licences_filter_chars);
  } else {
    s.licences_filter.reset();
  }
}

// True means the tag was handled, even when the action is left as the caller passed it, as for
// call_clock and crop_setting. Some payloads are moved out, so the message must not be read again
// after true.
bool update_menus_and_crop(ChatAction& action, ChatState& s, ChatMessage& m, Instant now) {
  switch (m.tag) {
    case MessageTag::message_menu: action = message_menu_update(s, m.arg<MessageMenuMessage>(), now); return true;
    case MessageTag::user_card: action = user_card_update(s, std::move(m.arg<UserCardMessage>()), now); return true;
    case MessageTag::mark_conversation_read: action = mark_conversation_read(s, m.arg<Id>()); return true;
    case MessageTag::set_conversation_mute: action = set_conversation_mute(s, m.arg<Id>()); return true;
    case MessageTag::call_layout: {
      const auto& p = m.arg<TwoBytes>();
      action = set_call_layout(s, p.first, p.second);
      return true;
    }
    case MessageTag::side_panel_resize: {
      const auto& p = m.arg<TwoBytes>();
      action = side_panel_update(s, p.first, p.second);
      return true;
    }
    case MessageTag::call_clock:
      if (s.call_ui) s.call_ui->clock = m.arg<Instant>();
      return true;
    case MessageTag::note: set_clipped_note(s, std::move(m.arg<std::optional<std::string>>())); return true;
    case MessageTag::append_to_draft: action = append_text_to_draft(s, m.arg<std::string>(), now); return true;
    case MessageTag::crop_setting:
      // The number is checked against reset before the cast, and without a crop session it is
      // ignored; both cases still count as handled.
      if (s.crop_session && m.arg<std::uint8_t>() <= static_cast<std::uint8_t>(media::CropTool::reset)) {
        media::crop_apply_tool(*s.crop_session, static_cast<media::CropTool>(m.arg<std::uint8_t>()));
      }
      return true;
    case MessageTag::crop_confirm: action = crop_confirm(s); return true;
    default: return false;
  }
}

}  // namespace tegul::chat
