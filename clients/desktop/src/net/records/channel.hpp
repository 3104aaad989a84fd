#pragma once
// A place where people talk: a server's text channel, voice room or
// category, a direct conversation or a group; with its newest message.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

enum class ChannelType : std::uint8_t { text = 0, voice = 1, category = 2, direct = 3, group = 4 };

struct LastMessage {
  std::uint64_t id = 0;
  Uuid author_id;
  std::string content;
  Time created_at;
  bool has_attachment = false;
  bool has_sticker = false;
  friend bool operator==(const LastMessage&, const LastMessage&) = default;
};

struct Channel {
  Uuid id;
  std::optional<Uuid> guild_id;
  std::string name;
  ChannelType channel_type = ChannelType::text;
  std::int32_t position = 0;
  std::optional<Uuid> parent_id;
  std::optional<std::string> topic;
  Time created_at;
  std::vector<UserProfile> recipients;
  std::optional<Uuid> owner_id;
  std::optional<LastMessage> last_message;
  std::uint8_t voice_permissions = 31;  // a room permission set; all five by default
  std::optional<std::string> icon_url;
  friend bool operator==(const Channel&, const Channel&) = default;
};

// The icon in the answer of uploading a conversation's icon.
struct ChannelIcon {
  std::optional<std::string> icon_url;
  friend bool operator==(const ChannelIcon&, const ChannelIcon&) = default;
};

TEGUL_RECORD_READERS(LastMessage, last_message);
TEGUL_RECORD_READERS(Channel, channel);
Read<ChannelIcon> channel_icon_from_value(json::Value value);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::ChannelType);
TEGUL_RECORD_CODEC(records::LastMessage);
TEGUL_RECORD_CODEC(records::Channel);
TEGUL_RECORD_CODEC(records::ChannelIcon);
}  // namespace tegul::json
