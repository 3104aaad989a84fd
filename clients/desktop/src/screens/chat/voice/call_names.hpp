#pragma once
// How the call names its people and streams: a participant's display name
// (the call record's, the user's own, the voice room's, then the media
// room's) and the caption of a stream ("Sua tela", "Câmera de Ana").

#include <optional>
#include <string>

#include "calls/records.hpp"

namespace tegul::chat {

struct ChatState;

// None without a call or when nobody of the call has that identity.
std::optional<std::string> call_participant_name(const ChatState& state, const std::string& identity);
std::string call_tile_caption(const ChatState& state, const calls::StreamKey& key);

}  // namespace tegul::chat
