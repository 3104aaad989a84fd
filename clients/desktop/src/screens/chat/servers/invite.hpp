#pragma once
// The invite dialog of a server: makes an invitation code with the chosen
// lifetime and use limit, copies its link and sends it to friends.

#include <cstdint>
#include <string>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

struct InviteMessage {
  enum class Kind : std::uint8_t {
    code_created = 0,  // text, server and request
    failed = 1,        // text, server and request
    open = 2,          // server
    expiry = 3,        // choice
    uses = 4,          // choice
    regenerate = 5,
    copy = 6,
    invite_friend = 7,  // user
    close = 8,
  };
  Kind kind = Kind::close;
  std::string text;
  Id id;                     // the server (open, and the answers), or the friend
  std::uint8_t choice = 0;
  std::uint64_t request = 0;  // the answers: the number of the request answered
};

ChatAction invite_dialog_update(ChatState& state, InviteMessage message);

// "https://{site}/convite/{code}".
std::string invite_link(std::string_view code);

}  // namespace tegul::chat
