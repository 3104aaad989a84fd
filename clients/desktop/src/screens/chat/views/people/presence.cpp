#include <algorithm>

#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"

namespace tegul::chat::views {
namespace {

// The name of the first channel with the id in the servers' lists.
std::string channel_name(const ChatState& s, const Id& channel) {
  for (const auto& [server, channels] : s.server_channels)
    for (const Channel& c : channels)
      if (c.id == channel) return c.name;
  return {};
}

// The voice room of the first friend in the relationship list with this id.
std::optional<Id> friend_voice_room(const ChatState& s, const Id& user) {
  for (const records::Relationship& r : s.relationships) {
    if (r.kind != records::RelationshipKind::friend_ || r.user.id != user) continue;
    for (const auto& [channel, room] : s.voice_rooms)
      if (std::any_of(room.participants.begin(), room.participants.end(),
                      [&](const records::VoiceMember& m) { return m.user.id == user; }))
        return channel;
  }
  return std::nullopt;
}

}  // namespace

PresenceLine presence_line_text(const ChatState& s, const Id& user, std::optional<std::string> status_text) {
  if (status_text) return {std::move(*status_text), false};
  if (auto room = friend_voice_room(s, user))
    return {i18n::fill_placeholders(tr("Na {room}"), {{"room", channel_name(s, *room)}}), true};
  const std::uint8_t presence = user_presence(s, user);
  return {people::presence_label(presence), presence != 0};
}

}  // namespace tegul::chat::views
