/*
 * Drives the group dialogs: messages come in through one switch, change the dialog state and may
 * return a request to send. Creating a group and adding people to one share the picking code, and
 * opening either dialog closes the other. Adding closes its dialog at once, while creating keeps
 * it open and marked as waiting until the group arrives or the attempt fails. Renaming and
 * removing a member act on the open conversation, and only if it is a group.
 */
#include "screens/chat/people/groups.hpp"

#include <algorithm>

#include "screens/chat/lists.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t group_limit = 20;  // people in a group, the own user included
constexpr std::size_t group_name_max = 100;

// Gives null for no id, for an id no longer listed and for a conversation that is not a group, so
// callers need just one check. The pointer is into the conversation list.
const Channel* group_by_id(const ChatState& s, const std::optional<Id>& id) {
  if (!id) return nullptr;
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) {
    return c.id == *id && c.channel_type == records::ChannelType::group;
  });
  return it == s.conversations.end() ? nullptr : &*it;
}

// How many more people may be picked: a new group (or a group no longer
// listed) leaves room for 19 besides the own user, an existing one for what
// its members leave free.
std::size_t free_places(const ChatState& s) {
  if (!s.group_dialog) return group_limit - 1;
  const Channel* group = group_by_id(s, s.group_dialog->target);
  if (!group) return group_limit - 1;
  // The sizes are unsigned, so a group already over the limit must be caught first: 20 minus 21
  // would wrap to a huge number. With 17 recipients, 3 places are left.
  return group->recipients.size() > group_limit ? 0 : group_limit - group->recipients.size();
}

std::vector<Id>* picked_list(ChatState& s) {
  if (s.group_dialog) return &s.group_dialog->picked;
  if (s.new_group) return &s.new_group->picked;
  return nullptr;
}

// Mode 0 starts an empty new group dialog, discarding one already open. Mode 1 adds people to a
// listed group; any other mode, or an unknown group, changes nothing.
ChatAction open_dialog(ChatState& s, std::uint8_t mode, std::optional<Id> group) {
  if (mode == 0) {
    s.group_dialog.reset();
    s.new_group = NewGroupDialog{};
    return {ActionTag::focus_group_name, {}};
  }
  if (mode != 1 || !group_by_id(s, group)) return {};
  s.new_group.reset();
  s.group_dialog = GroupDialog{*group, {}, {}};
  return {};
}

void toggle_person(ChatState& s, const Id& user) {
  std::vector<Id>* picked = picked_list(s);
  if (!picked || user == s.own_user.id) return;
  // Changing the selection clears the error of the last attempt.
  if (s.new_group) s.new_group->error.reset();
  // Removal is tried before the limit is checked, so a full selection can still be reduced.
  if (auto it = std::find(picked->begin(), picked->end(), user); it != picked->end()) {
    picked->erase(it);
  } else if (picked->size() < free_places(s)) {
    picked->push_back(user);
  }
}

ChatAction submit(ChatState& s) {
  if (s.group_dialog) {
    if (s.group_dialog->picked.empty()) return {};
    // The picked people are moved out before the reset destroys the dialog.
    GroupDialog dialog = std::move(*s.group_dialog);
    s.group_dialog.reset();
    return {ActionTag::add_to_group, GroupRequest{dialog.target, {}, std::move(dialog.picked), false}};
  }
  // The dialog stays open until the group arrives, so a refusal leaves the
  // name and the people picked for another try.
  if (s.new_group && !s.new_group->creating && s.new_group->picked.size() >= 2) {
    NewGroupDialog& dialog = *s.new_group;
    dialog.creating = true;
    dialog.error.reset();
    // The picked list is copied here, not moved, because the open dialog still shows it.
    return {ActionTag::create_group, GroupRequest{std::nullopt, std::string(trim(dialog.name)), dialog.picked, false}};
  }
  return {};
}

}  // namespace

ChatAction apply_group_created(ChatState& s, Channel group) {
  // Only a waiting dialog is closed. One opened afresh in the meantime is not marked as creating
  // and stays, though the created group is opened all the same.
  if (s.new_group && s.new_group->creating) s.new_group.reset();
  return apply_dm_opened(s, std::move(group));
}

bool group_create_failed(ChatState& s, std::string error) {
  if (!s.new_group || !s.new_group->creating) return false;
  // Clearing the flag is what lets submit run again.
  s.new_group->creating = false;
  s.new_group->error = std::move(error);
  return true;
}

ChatAction group_dialog_update(ChatState& s, ChatMessage& m) {
  switch (m.tag) {
    case MessageTag::group_dialog_first:
      // The payload's type tells the two forms apart: a bare mode byte carries no group, so only
      // mode 0 has an effect that way.
      if (const auto* mode = m.get<std::uint8_t>()) return open_dialog(s, *mode, std::nullopt);
      if (const auto* with_group = m.get<ByteId>()) return open_dialog(s, with_group->byte, with_group->id);
      return {};
    case MessageTag::group_pick_person: toggle_person(s, m.arg<Id>()); return {};
    case MessageTag::group_dialog_name:
      if (s.new_group) {
        s.new_group->name = truncate_chars(m.arg<std::string>(), group_name_max);
        s.new_group->error.reset();
      }
      return {};
    case MessageTag::group_dialog_submit: return submit(s);
    case MessageTag::leave_group: {
      const Id& id = m.arg<Id>();
      if (const Channel* group = group_by_id(s, id)) {
        // The title is stored with the question, so it stays the same while the confirmation is
        // open. An id that is not a listed group closes the question instead.
        s.leave_group_confirm = LeaveGroupConfirm{conversation_title(s, *group), id, false};
      } else {
        s.leave_group_confirm.reset();
      }
      return {};
    }
    case MessageTag::confirm_leave_group: {
      // Taking the confirmation out of the state closes it and makes a repeated confirm do
      // nothing.
      auto confirm = std::exchange(s.leave_group_confirm, std::nullopt);
      if (!confirm) return {};
      return {ActionTag::remove_from_group, GroupRequest{confirm->group, {}, {s.own_user.id}, confirm->silent}};
    }
    case MessageTag::leave_group_silently:
      if (s.leave_group_confirm) s.leave_group_confirm->silent = m.arg<bool>();
      return {};
    case MessageTag::remove_group_member: {
      const Id& user = m.arg<Id>();
      const Channel* group = group_by_id(s, s.open_conversation);
      // The own user cannot be removed this way; leaving goes through the confirmation above,
      // which sends the own id and the silent choice.
      if (!group || user == s.own_user.id) return {};
      bool member = std::any_of(group->recipients.begin(), group->recipients.end(),
                                [&](const UserProfile& r) { return r.id == user; });
      if (!member) return {};
      return {ActionTag::remove_from_group, GroupRequest{group->id, {}, {user}, false}};
    }
    case MessageTag::group_rename_input:
      // The open group's name as typed in its information dialog.
      s.group_name_edit = truncate_chars(m.arg<std::string>(), group_name_max);
      return {};
    case MessageTag::rename_group: {
      const Channel* group = group_by_id(s, s.open_conversation);
      if (!group) return {};
      // The typed name is trimmed only when sent, so spaces can be typed freely in the field.
      return {ActionTag::rename_group, ServerItem{group->id, {}, std::string(trim(s.group_name_edit))}};
    }
    default: return {};
  }
}

}  // namespace tegul::chat
