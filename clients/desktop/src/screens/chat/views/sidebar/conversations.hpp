#pragma once
// The "Conversas" tab of the sidebar: the filter chips, the list of direct
// conversations and groups (pinned, then recent by day) and its rows.

#include "json/time.hpp"
#include "net/records/channel.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// "Todas", "Não lidas", "Privadas", "Grupos", with their unread counts.
Element conversation_filter_chips_view(const ChatState& state);
// The list column; `now` is read once for the whole list.
Element conversation_list_view(const ChatState& state, const json::Time& now);
// One conversation: avatar or group icon, title, time, marks, preview,
// unread pill, selection bar, and the row's menu while it is open.
Element conversation_row_view(const ChatState& state, const records::Channel& conversation, const json::Time& now);

}  // namespace tegul::chat::views
