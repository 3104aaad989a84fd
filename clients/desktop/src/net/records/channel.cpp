#include "net/records/channel.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

auto json_description(tag<LastMessage>) {
  using R = LastMessage;
  return record<R>("LastMessage", required("id", &R::id), required("author_id", &R::author_id),
                   required("content", &R::content), required("created_at", &R::created_at),
                   defaulted("has_attachment", &R::has_attachment, false),
                   defaulted("has_sticker", &R::has_sticker, false));
}

auto json_description(tag<Channel>) {
  using R = Channel;
  return record<R>("Channel", required("id", &R::id), optional("guild_id", &R::guild_id), required("name", &R::name),
                   required("channel_type", &R::channel_type), required("position", &R::position),
                   optional("parent_id", &R::parent_id), optional("topic", &R::topic),
                   required("created_at", &R::created_at), defaulted("recipients", &R::recipients),
                   optional_default_none("owner_id", &R::owner_id),
                   optional_default_none("last_message", &R::last_message),
                   defaulted("voice_permissions", &R::voice_permissions, std::uint8_t{31}),
                   optional_default_none("icon_url", &R::icon_url));
}

auto json_description(tag<ChannelIcon>) {
  return record<ChannelIcon>("ChannelIcon", optional_default_none("icon_url", &ChannelIcon::icon_url));
}

TEGUL_RECORD_READERS_DEFINE(LastMessage, last_message)
TEGUL_RECORD_READERS_DEFINE(Channel, channel)
Read<ChannelIcon> channel_icon_from_value(json::Value value) { return json::from_value<ChannelIcon>(std::move(value)); }

}  // namespace tegul::records

namespace tegul::json {
TEGUL_KIND_CODEC_DEFINE(records::ChannelType, 5)
TEGUL_RECORD_CODEC_DEFINE(records::LastMessage)
TEGUL_RECORD_CODEC_DEFINE(records::Channel)
TEGUL_RECORD_CODEC_DEFINE(records::ChannelIcon)
}  // namespace tegul::json
