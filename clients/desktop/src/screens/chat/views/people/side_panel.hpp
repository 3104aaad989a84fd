#pragma once
// The side panel beside the conversation: one panel at a time, chosen by
// the situation (a server's members, a group's members, the details of a
// direct conversation, the people or the conversation of a docked call, the
// voice rooms friends are in), and the pieces of the details panel.

#include <cstddef>
#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The panel for the situation at `width`, or none: no panel is wanted, or
// nothing is there to show.
std::optional<Element> members_panel_view(const ChatState& state, float width);

// The members of an open group, present first, with the group's actions.
Element group_member_list_view(const ChatState& state, const Channel& group, float width);
// "Agora": the friends sitting in open voice rooms, each with a join button.
Element friends_voice_rooms_view(const ChatState& state, float width);
// The people of the docked call and what each is doing, then the group's
// members who stayed out of it.
Element call_participants_panel_view(const ChatState& state, float width);
// The conversation of a call laid out on the side.
Element call_conversation_panel_view(const ChatState& state, float width);

// The other person of a direct conversation: banner, names, friendship,
// actions, the three tabs and the block and report buttons.
Element details_panel_view(const ChatState& state, const Channel& conversation, float width);
// What the details panel shows under its tabs for the tab in `details_tab`.
Element details_tab_content(const ChatState& state, const Id& conversation, const UserProfile& person, float width);
// The newest pictures of a conversation already on the device, at most
// `limit`, as 78 px tiles three to a row at most; none when there is none.
std::optional<Element> details_media_grid(const ChatState& state, const Id& conversation, float width,
                                          std::size_t limit);

}  // namespace tegul::chat::views
