#pragma once
// The own custom emojis and stickers, sending a sticker, fetch back-off for
// art images, and the server's emoji and sticker manager.

#include <optional>
#include <string>
#include <string_view>

#include "media/art_file.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::themes {
enum class ArtKind : std::uint8_t;
}

namespace tegul::chat {

inline constexpr std::size_t server_emoji_limit = 50;
inline constexpr std::size_t server_sticker_limit = 15;

ChatAction art_update(ChatState& state, ArtMessage message, Instant now);
// Starts loading the own emoji and sticker lists unless they are loaded or
// being loaded.
ChatAction load_own_art_unless_known(ChatState& state);
ChatAction apply_guild_emojis_changed(ChatState& state);
// Keeps 0-9, _ and a-z, at most `limit` characters.
std::string art_name_sanitize(std::string_view text, std::size_t limit);
// The name proposed for a picked file.
using media::art_name_from_file_name;
bool art_name_taken(const ChatState& state, const Id& server, ArtKind kind, std::string_view name,
                    std::optional<Id> except);
std::optional<std::string> art_name_error(const ChatState& state);
// 15 s, 120 s and 600 s after the first three failures, then never again.
void record_fetch_failure(FetchFailures& entry, Instant now);
// Whether a failed address must not be fetched yet (or ever again).
bool waiting_to_retry(const FetchFailures& entry, Instant now);
// The shared image cache's kind for an art kind.
themes::ArtKind art_cache_kind(ArtKind kind);

}  // namespace tegul::chat
