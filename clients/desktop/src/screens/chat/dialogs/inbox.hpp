#pragma once
// The notifications inbox: the bell's panel over the activity entries, and
// the buttons of the friend-accepted notice that share its messages.

#include <cstdint>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

struct InboxMessage {
  enum class Kind : std::uint8_t {
    toggle = 0,         // the bell
    close = 1,          // the backdrop
    filter = 2,         // byte
    mark_all_read = 3,
    open_entry = 4,     // position
    accept_friend = 5,  // user
    decline_friend = 6, // user
    write_friend = 7,   // user
    call_back = 8,      // conversation
    dismiss_notice = 9,
    notice_profile = 10,
    settings = 11,
  };
  Kind kind = Kind::toggle;
  std::uint8_t filter = 0;
  std::uint64_t position = 0;
  Id id;  // the user or conversation
};

ChatAction inbox_update(ChatState& state, InboxMessage message);

// A new message that mentions the user, unless it is the user's own, comes
// from a blocked user or is read as it arrives (window focused on that
// conversation).
void record_mention(ChatState& state, const Message& message, Instant at);
// Mentions recorded before their channel's server list was loaded get the
// channel's name from that list.
void name_mention_places(ChatState& state, const std::vector<Channel>& channels);
// A call the user missed, unless the user made it, the caller is blocked or
// missed calls are switched off.
void record_missed_call(ChatState& state, const records::CallSession& call, Instant at);

// Opens the conversation and scrolls to the message when it is loaded;
// otherwise the conversation's own opening action.
ChatAction jump_to_message(ChatState& state, const Id& conversation, MessageId message);

}  // namespace tegul::chat
