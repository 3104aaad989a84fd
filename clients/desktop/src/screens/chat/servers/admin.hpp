#pragma once
// Server administration editors kept in the chat state: the ownership
// transfer and invite list of the server settings, and the room permissions
// editor of a voice channel.

#include <string>

#include <tl/expected.hpp>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

ChatAction server_transfer_update(ChatState& state, TransferMessage message);
ChatAction voice_policy_update(ChatState& state, VoiceRuleMessage message);
// The answer to a room permissions request, applied while the editor is open
// for that channel. A failed load leaves the editor unable to save, so the
// defaults it starts with never overwrite the channel's real rules.
void apply_voice_policy_result(ChatState& state, const Id& channel, bool was_save,
                               tl::expected<records::VoicePolicy, std::string> result);

}  // namespace tegul::chat
