#include "screens/chat/dialogs/mutes.hpp"

#include <algorithm>

#include "screens/chat/labels.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

void set_muted(ChatState& s, const Id& target, std::optional<json::Time> until, bool hide_unread) {
  s.muted_chats.insert(target);
  s.mutes[target] = until;
  if (hide_unread) {
    s.hide_unread_ids.insert(target);
  } else {
    s.hide_unread_ids.erase(target);
  }
}

ChatAction mute_request(records::MuteTargetType type, bool hide_unread, MuteDuration duration, const Id& target) {
  return {ActionTag::set_mute,
          MuteRequest{static_cast<std::uint8_t>(type), hide_unread, static_cast<std::uint8_t>(duration), target}};
}

}  // namespace

bool channel_mute_state(const ChatState& s, const Id& target) {
  if (!s.muted_chats.contains(target)) return false;
  auto it = s.mutes.find(target);
  if (it == s.mutes.end() || !it->second) return true;
  return s.utc_now() < *it->second;
}

ChatAction mute_dialog_update(ChatState& s, std::uint8_t form, std::uint8_t value) {
  if (!s.mute_dialog) return {};
  switch (form) {
    case 1: s.mute_dialog->hide_unread = value != 0; return {};
    case 3: s.mute_dialog.reset(); return {};
    case 2: {
      MuteDialog dialog = std::move(*s.mute_dialog);
      s.mute_dialog.reset();
      auto until = mute_until(dialog.duration, s.utc_now());
      set_muted(s, dialog.target_id, until, dialog.hide_unread);
      s.pending_mutes[dialog.target_id] = PendingMute{until, dialog.target_type, dialog.hide_unread, dialog.duration};
      return {ActionTag::batch,
              ActionList{mute_request(dialog.target_type, dialog.hide_unread, dialog.duration, dialog.target_id),
                         save_settings(s)}};
    }
    default:
      if (value <= 3) s.mute_dialog->duration = static_cast<MuteDuration>(value);
      return {};
  }
}

ChatAction apply_mute_update(ChatState& s, const records::MuteUpdate& u) {
  s.pending_mutes.erase(u.target_id);
  if (u.muted) {
    set_muted(s, u.target_id, u.until, u.hide_unread);
  } else {
    s.muted_chats.erase(u.target_id);
    s.mutes.erase(u.target_id);
    s.hide_unread_ids.erase(u.target_id);
  }
  return save_settings(s);
}

// The service's mutes are the truth for every id it lists or has ended. The
// only mutes pushed back are those made on this device that the service never
// confirmed, with the end they were made with, and only while still running:
// an id whose end is unknown (kept in the settings file from an earlier run)
// is never pushed back as a mute for good, since the service may have ended
// it or it may have expired meanwhile.
ChatAction apply_mutes_snapshot(ChatState& s, const std::vector<records::Mute>& mutes, json::Time now) {
  IdSet listed;
  for (const auto& m : mutes) listed.insert(m.target_id);
  std::vector<std::pair<Id, PendingMute>> unconfirmed;
  for (auto& [id, pending] : s.pending_mutes) {
    bool running = !pending.until || now < *pending.until;
    if (!listed.contains(id) && running) unconfirmed.emplace_back(id, pending);
  }
  s.pending_mutes.clear();
  s.muted_chats.clear();
  s.mutes.clear();
  s.hide_unread_ids.clear();
  for (const auto& m : mutes) {
    if (m.until && !(now < *m.until)) continue;
    set_muted(s, m.target_id, m.until, m.hide_unread);
  }
  ActionList actions;
  for (auto& [id, pending] : unconfirmed) {
    set_muted(s, id, pending.until, pending.hide_unread);
    s.pending_mutes[id] = pending;
    actions.push_back(mute_request(pending.target_type, pending.hide_unread, pending.duration, id));
  }
  actions.push_back(save_settings(s));
  return {ActionTag::batch, std::move(actions)};
}

}  // namespace tegul::chat
