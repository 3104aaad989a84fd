/*
 * Carries out keyboard shortcuts on the chat state, in many cases by building a ChatMessage and
 * passing it back through chat_update, so that a key takes the same path as the message it stands
 * for. Conversation stepping flattens the pinned conversations and the home list's sections into
 * one list of ids, finds the open one in it and wraps at both ends. A shortcut with nothing to act
 * on returns an empty action and leaves the state alone. The call overlay and push-to-talk helpers
 * work apart from that dispatch and only report what they closed or matched.
 */
#include "screens/chat/dialogs/shortcuts.hpp"

#include <algorithm>
#include <chrono>

#include "screens/chat/people/home_list.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

bool has_unread(const ChatState& s, const Id& id) {
  auto it = s.unread.find(id);
  return it != s.unread.end() && it->second.count > 0;
}

// The remainder keeps the sign of the dividend, so a step back past the start needs the length
// added: position 0, step -1 and length 5 give -1, then 4. The length must not be zero, which
// step_conversation rules out before calling.
std::size_t wrapped(std::int64_t position, std::int64_t step, std::size_t length) {
  auto n = static_cast<std::int64_t>(length);
  std::int64_t target = (position + step) % n;
  return static_cast<std::size_t>(target < 0 ? target + n : target);
}

std::optional<std::size_t> position_of(const std::vector<Id>& list, const std::optional<Id>& id) {
  if (!id) return std::nullopt;
  auto it = std::find(list.begin(), list.end(), *id);
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

ChatAction open_dm(ChatState& s, const Id& id, Instant now) {
  return chat_update(s, ChatMessage{MessageTag::open_dm, id}, now);
}

ChatAction step_conversation(ChatState& s, std::int32_t step, bool unread_only, Instant now) {
  std::vector<Id> list = conversation_order(s);
  if (unread_only) {
    // The open conversation stays in the list even when it is read, because the step is counted
    // from its place.
    std::erase_if(list, [&](const Id& id) { return id != s.open_conversation && !has_unread(s, id); });
  }
  if (list.empty() || step == 0) return {};
  // Outside home an ordinary step has no starting point, while an unread step still counts from
  // the open conversation. Without a starting point the size of the step is ignored: forward
  // enters at the first row, back at the last.
  auto at = unread_only || s.home_selected ? position_of(list, s.open_conversation) : std::nullopt;
  std::size_t target =
      at ? wrapped(static_cast<std::int64_t>(*at), step, list.size()) : (step < 0 ? list.size() - 1 : 0);
  // When the open conversation is the only one left, the step wraps onto it; there is no other
  // unread one to open.
  if (unread_only && list[target] == s.open_conversation) return {};
  return open_dm(s, list[target], now);
}

bool stage_allowed(const ChatState& s) { return s.call_ui && s.call_ui->live && !s.call_ui->dialing && !s.full_screen; }

}  // namespace

std::vector<const Channel*> home_list_conversations(const ChatState& s) {
  using namespace std::chrono;
  // Day sections need calendar time, which the steady clock behind Instant cannot give, so the
  // system clock is read here.
  const auto since_epoch = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  std::vector<const Channel*> out;
  for (const auto& section : home_list_sections(s, records::Time{since_epoch, 0})) {
    out.insert(out.end(), section.conversations.begin(), section.conversations.end());
  }
  return out;
}

std::vector<Id> conversation_order(const ChatState& s) {
  std::vector<Id> order;
  // Under filter 0 the home list leaves the pinned conversations out, so they are put in front
  // here. Under another filter, adding them could list one twice.
  if (s.home_filter == 0) {
    for (const auto& id : s.pinned_conversations) {
      // A pinned id may have no conversation in the state; skipping it keeps a step from landing
      // on it.
      bool present =
          std::any_of(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) { return c.id == id; });
      if (present) order.push_back(id);
    }
  }
  for (const Channel* c : home_list_conversations(s)) order.push_back(c->id);
  return order;
}

// Closes one thing per call, in a fixed order: share picker, camera choices, pending text, then
// the stage. True means something was closed, so repeated calls peel the layers off one by one
// until false.
bool close_call_overlay(ChatState& s) {
  if (!s.call_ui) return false;
  CallUi& call = *s.call_ui;
  if (call.share_picker) {
    call.share_picker.reset();
    return true;
  }
  if (call.camera_choices) {
    call.camera_choices.reset();
    return true;
  }
  if (call.pending_text) {
    call.pending_text.reset();
    return true;
  }
  return std::exchange(call.stage_open, false);
}

bool push_to_talk_key_matches(settings::PushToTalkKey key, const KeyPress& press) {
  using K = settings::PushToTalkKey;
  switch (key) {
    case K::f8: return press.named == KeyPress::Named::f8;
    case K::f9: return press.named == KeyPress::Named::f9;
    case K::f10: return press.named == KeyPress::Named::f10;
    // This key is recognised by the text it types, and either character counts. The named check
    // keeps out presses that carry a name of their own.
    case K::backquote: return press.named == KeyPress::Named::none && (press.text == "`" || press.text == "'");
  }
  return false;
}

ChatAction shortcut_update(ChatState& s, ChatShortcut shortcut, Instant now) {
  using Kind = ChatShortcut::Kind;
  switch (shortcut.kind) {
    case Kind::shortcut_list: s.shortcut_list_open = !s.shortcut_list_open; return {};
    case Kind::step_conversation: return step_conversation(s, shortcut.step, false, now);
    case Kind::step_unread: return step_conversation(s, shortcut.step, true, now);
    case Kind::server_at:
      if (shortcut.index >= s.servers.size()) return {};
      // Chosen by the keys, the tile may lie outside the rail's view.
      return batch_of({chat_update(s, ChatMessage{MessageTag::select_server, s.servers[shortcut.index].id}, now),
                       {ActionTag::reveal_server_tile, static_cast<std::uint8_t>(shortcut.index)}});
    case Kind::quick_switcher: return chat_update(s, ChatMessage{MessageTag::open_switcher, {}}, now);
    case Kind::new_group: return chat_update(s, ChatMessage{MessageTag::group_dialog_first, std::uint8_t{0}}, now);
    case Kind::call:
      if (!s.call_ui) return {};
      return chat_update(s, ChatMessage{MessageTag::call_command, shortcut.command}, now);
    case Kind::attach: return chat_update(s, ChatMessage{MessageTag::open_attachment_picker, {}}, now);
    // The key has two meanings. With the call's own conversation open in home and the stage
    // allowed, it moves to the next of four layouts, value 3 going back to 0. In other cases
    // during a call it toggles the member list.
    case Kind::call_layout: {
      if (s.home_selected && s.call_ui && s.open_conversation) {
        if (s.call_ui->channel == *s.open_conversation && stage_allowed(s)) {
          auto& layout = s.prefs.call_layout;
          layout = static_cast<settings::CallLayout>((static_cast<int>(layout) + 1) % 4);
          if (layout != settings::CallLayout::stage) s.call_stage_preview.reset();
          // The new layout applies at once either way, but is written to the settings only when it
          // is meant to stick.
          return s.prefs.call_layout_sticky ? save_settings(s) : ChatAction{};
        }
      }
      if (!s.call_ui) return {};
      return chat_update(s, ChatMessage{MessageTag::toggle_members, {}}, now);
    }
    case Kind::overlay: s.prefs.overlay.enabled = !s.prefs.overlay.enabled; return save_settings(s);
    case Kind::edit_last: {
      if (!s.open_conversation) return {};
      auto tree = s.messages.find(*s.open_conversation);
      if (tree == s.messages.end()) return {};
      // Walks from the end of the tree, so the first match is the last own message. Notices and
      // messages without text are passed over, as there is no text to edit.
      for (auto it = tree->second.rbegin(); it != tree->second.rend(); ++it) {
        const Message& m = it->second;
        if (m.author.id == s.own_user.id && !records::is_notice(m.message_type) && !m.content.empty()) {
          return chat_update(s, ChatMessage{MessageTag::start_edit, m.id}, now);
        }
      }
      return {};
    }
  }
  return {};
}

}  // namespace tegul::chat
