/*
 * Builds lookup tables and ordered lists from the chat state and hands them out as shared,
 * read-only answers. The kept builders follow one path: form a key from revision counters, plus
 * whatever else the answer depends on, return the kept answer when the key is equal, else build a
 * new one and replace the old. Each keeps a single answer in a function-local static, so asking
 * for another server's tree drops the previous one, and calls must stay on one thread.
 * channel_index also feeds server_listing, which checks an indexed place before using it.
 */
#include "screens/chat/indexes.hpp"

#include <algorithm>

#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/navigation.hpp"

namespace tegul::chat {
namespace {

using i18n::tr;

// The inputs of sections_of, compared as a whole. The language belongs here because the section
// titles are translated. A new input to sections_of needs a field here too, or the kept list would
// go stale.
struct SectionsKey {
  Id server;
  std::uint64_t members = 0, online = 0, statuses = 0;
  OwnStatus own_status = OwnStatus::online;
  Id own;
  std::uint8_t language = 0;
  friend bool operator==(const SectionsKey&, const SectionsKey&) = default;
};

// Collects the distinct hoisted roles, ranks them, puts each member in exactly one section, then
// drops the empty sections. The role pointers lead into members, so that list must not change
// during the call.
MemberListIndex sections_of(const ChatState& s, const Id& server, const std::vector<Member>& members) {
  MemberListIndex out;
  out.server = server;
  std::vector<const Role*> hoisted;
  IdSet known;
  for (const auto& m : members)
    for (const auto& r : m.roles)
      if (r.hoist && known.insert(r.id).second) hoisted.push_back(&r);
  // A lower position ranks higher; equal positions fall back to the id, so the order does not
  // depend on which member was met first.
  std::stable_sort(hoisted.begin(), hoisted.end(), [](const Role* a, const Role* b) {
    return a->position != b->position ? a->position < b->position : a->id < b->id;
  });
  // Maps a role's id to its rank in hoisted, which is also its slot in by_role.
  IdMap<std::size_t> place;
  for (std::size_t i = 0; i < hoisted.size(); ++i) place.emplace(hoisted[i]->id, i);
  // The strict comparison keeps the first role in the member's own list when two share the lowest
  // position.
  auto top_role = [](const Member& m) -> const Role* {
    const Role* top = nullptr;
    for (const auto& r : m.roles)
      if (r.hoist && (!top || r.position < top->position)) top = &r;
    return top;
  };
  // One pass over the members: each goes under its highest hoisted role,
  // else with everyone online or offline; a role's section lists its
  // online members before its offline ones.
  using Section = MemberListIndex::Section;
  // Online and offline holders of each role, kept apart until the pass is over so that both keep
  // the order of members.
  std::vector<std::pair<Section, Section>> by_role(hoisted.size());
  Section online{tr("Online"), {}}, offline{tr("Offline"), {}};
  for (std::uint32_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    const bool present = user_presence(s, m.user.id) != 0;
    if (present) ++out.online;
    if (const Role* top = top_role(m)) {
      // at() finds an entry for any role top_role returns, since the first loop recorded each
      // hoisted role of these same members.
      auto& [on, off] = by_role[place.at(top->id)];
      (present ? on : off).members.push_back(i);
    } else {
      (present ? online : offline).members.push_back(i);
    }
  }
  for (std::size_t i = 0; i < hoisted.size(); ++i) {
    auto& [on, off] = by_role[i];
    on.members.insert(on.members.end(), off.members.begin(), off.members.end());
    // A role can end up without members when its holders all have a higher one: with A at position
    // 1 and B at 2, a member holding both is listed under A alone.
    if (on.members.empty()) continue;
    on.title = hoisted[i]->name;
    out.sections.push_back(std::move(on));
  }
  if (!online.members.empty()) out.sections.push_back(std::move(online));
  if (!offline.members.empty()) out.sections.push_back(std::move(offline));
  for (const Section& section : out.sections) out.listed += section.members.size();
  return out;
}

}  // namespace

std::shared_ptr<const MemberListIndex> member_list_index(const ChatState& s) {
  static Kept<SectionsKey, MemberListIndex> kept;
  if (!s.selected_server) return nullptr;
  auto members = s.server_members.find(*s.selected_server);
  if (members == s.server_members.end()) return nullptr;
  // The values follow the field order of SectionsKey. The three revisions share a type, so
  // swapping two of them would still compile.
  const SectionsKey key{*s.selected_server,    s.server_members.revision(), s.online_users.revision(),
                        s.user_statuses.revision(), s.own_status,          s.own_user.id,
                        i18n::current_language()};
  // Before the first build the kept key is an empty optional, which equals no key.
  if (kept.key == key) return kept.value;
  static std::uint64_t made = 0;
  auto index = std::make_shared<MemberListIndex>(sections_of(s, *s.selected_server, members->second));
  // Counts up before assigning, so the first index gets 1 and the default 0 never marks a finished
  // one.
  index->revision = ++made;
  kept = {key, std::move(index)};
  return kept.value;
}

// With no voice rooms the answer is an empty map, not null. A person found in two rooms keeps the
// name of the first one met, as emplace does not overwrite.
std::shared_ptr<const IdMap<std::string>> voice_room_names(const ChatState& s) {
  static Kept<std::pair<std::uint64_t, std::uint64_t>, IdMap<std::string>> kept;
  const std::pair key{s.server_channels.revision(), s.voice_rooms.revision()};
  if (kept.key == key) return kept.value;
  auto out = std::make_shared<IdMap<std::string>>();
  if (!s.voice_rooms.empty()) {
    // One pass over the channels, the first listing of each room naming it.
    IdMap<const std::string*> names;
    for (const auto& [server, channels] : s.server_channels)
      for (const Channel& c : channels)
        if (s.voice_rooms.contains(c.id)) names.emplace(c.id, &c.name);
    for (const auto& [channel, room] : s.voice_rooms) {
      auto name = names.find(channel);
      // A room whose channel is in no loaded list has no name to show, so its participants are
      // left out.
      if (name == names.end()) continue;
      for (const records::VoiceMember& m : room.participants) out->emplace(m.user.id, *name->second);
    }
  }
  kept = {key, std::move(out)};
  return kept.value;
}

std::shared_ptr<const ChannelIndex> channel_index(const ChatState& s) {
  static Kept<std::uint64_t, ChannelIndex> kept;
  if (kept.key == s.server_channels.revision()) return kept.value;
  auto out = std::make_shared<ChannelIndex>();
  // try_emplace leaves an id already placed as it is, so the first listing stands.
  for (const auto& [server, channels] : s.server_channels)
    for (std::size_t i = 0; i < channels.size(); ++i) out->places.try_emplace(channels[i].id, ChannelIndex::Place{server, i});
  kept = {s.server_channels.revision(), std::move(out)};
  return kept.value;
}

std::optional<std::pair<Id, const Channel*>> server_listing(const ChatState& s, const Id& channel) {
  const std::shared_ptr<const ChannelIndex> index = channel_index(s);
  // An indexed place is used only if the server still has a list, the position is inside it and
  // the same id lies there. The pointer returned leads into the state's own list, so it holds only
  // until that list changes.
  if (auto place = index->places.find(channel); place != index->places.end()) {
    auto list = s.server_channels.find(place->second.server);
    if (list != s.server_channels.end() && place->second.at < list->second.size() &&
        list->second[place->second.at].id == channel)
      return std::pair{place->second.server, &list->second[place->second.at]};
  }
  for (const auto& [server, channels] : s.server_channels)
    for (const Channel& c : channels)
      if (c.id == channel) return std::pair{server, &c};
  return std::nullopt;
}

std::shared_ptr<const std::vector<ChannelTreeRow>> channel_tree(const ChatState& s, const Id& server) {
  static Kept<std::pair<std::uint64_t, Id>, std::vector<ChannelTreeRow>> kept;
  auto list = s.server_channels.find(server);
  if (list == s.server_channels.end()) return nullptr;
  const std::pair key{s.server_channels.revision(), server};
  if (kept.key == key) return kept.value;
  auto rows = std::make_shared<std::vector<ChannelTreeRow>>();
  // Turns the row pointers into positions by subtracting the start of the list, which requires
  // them to point into this same list. Positions, unlike pointers, stay meaningful if the list's
  // storage moves.
  const Channel* first = list->second.data();
  for (const TreeRow& row : sorted_channel_tree(list->second))
    rows->push_back({static_cast<std::size_t>(row.channel - first), row.in_category});
  kept = {key, std::move(rows)};
  return kept.value;
}

}  // namespace tegul::chat
