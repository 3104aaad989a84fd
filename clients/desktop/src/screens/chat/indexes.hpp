#pragma once
// What the screen derives from the large fields of the chat state (the
// members of a server, the presence, the channel lists, the voice rooms),
// kept under the revisions of the fields it was derived from (counted.hpp)
// and made again only when one of them moves: a server's members are put
// in their sections once per change of the members or of the presence, not
// on every view. Each answer is shared, so a view may keep it while the
// state moves on.
//
// Only the user-interface thread asks for them, and only where no update is
// under way that holds a reference into those fields (the views, the
// passes after an update); the channel index, which updates use as well,
// is checked against the lists on every use (server_listing).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/chat/state.hpp"

namespace tegul::chat {

// An answer kept until its key moves (the views' own derived lists keep
// theirs the same way).
template <class Key, class Value>
struct Kept {
  std::optional<Key> key;
  std::shared_ptr<const Value> value;
};

// The member list of the selected server in its sections (each hoisted
// role, highest first, its present members before the others; then
// everyone else present; then everyone else), as positions in the server's
// list of members.
struct MemberListIndex {
  struct Section {
    std::string title;
    std::vector<std::uint32_t> members;
  };
  Id server;
  std::vector<Section> sections;
  std::size_t listed = 0;   // the members in all the sections
  std::uint32_t online = 0; // of them, those shown present
  std::uint64_t revision = 0;  // changes whenever the sections may have
};
// None while no server is selected or its members are not loaded.
std::shared_ptr<const MemberListIndex> member_list_index(const ChatState& state);

// The voice room each person sits in, by name, for the rooms whose channel
// a loaded server lists (the first listing of each room naming it).
std::shared_ptr<const IdMap<std::string>> voice_room_names(const ChatState& state);

// Where each server channel lies: its server, and its place in the
// server's list (the first listing of an id, in the order of the map).
struct ChannelIndex {
  struct Place {
    Id server;
    std::size_t at = 0;
  };
  IdMap<Place> places;
};
std::shared_ptr<const ChannelIndex> channel_index(const ChatState& state);
// The server whose list holds the channel, and the channel in it: through
// the index, checked against the list, else by looking through the lists
// (a channel added by an update that still holds the list). None when no
// server lists it.
std::optional<std::pair<Id, const Channel*>> server_listing(const ChatState& state, const Id& channel);

// A server's channels in channel-list order (sorted_channel_tree), each as
// its place in the server's list and whether it is shown in a category;
// none when the server has no list.
struct ChannelTreeRow {
  std::size_t at = 0;
  bool in_category = false;
};
std::shared_ptr<const std::vector<ChannelTreeRow>> channel_tree(const ChatState& state, const Id& server);

}  // namespace tegul::chat
