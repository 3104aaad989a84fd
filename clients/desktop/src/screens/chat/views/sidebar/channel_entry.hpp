#pragma once
// One entry of a server's channel list: a category header, a text channel or
// a voice room with the people in it; with its hover, selection, unread
// pill, drag markers and small edit buttons.

#include "net/records/channel.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// `manager`: whether the user may manage the selected server's channels,
// read once for the whole list.
Element channel_entry_view(const ChatState& state, const records::Channel& channel, bool is_child, bool manager);
// The key of an entry kept from frame to frame: everything it shows. None
// for an entry that reads more (its menu open, a drag under way, people in
// its room), which is built every time.
std::optional<std::uint64_t> channel_entry_key(const ChatState& state, const records::Channel& channel, bool is_child,
                                               bool manager);
// The key of a server's whole channel list, made without looking at each
// channel: the revisions of the fields its entries read, what is selected
// and hovered, and what the people in its voice rooms show. None while a
// channel's menu is open or a drag is under way, when the list reads more.
// The hovered channel counts unless told otherwise, for a key of what
// holds the list, which is told of the hover by a touch.
std::optional<std::uint64_t> channel_list_key(const ChatState& state, const Id& server, bool manager,
                                              bool with_hover = true);

}  // namespace tegul::chat::views
