#pragma once
// Answers that the client parses into a value first and then reads as two
// records: the record a call changed and the banner or icon it now has. The
// first record is read from a copy, the second from the answer itself. A
// read error is the caller's invalid-answer error, like any other.

#include "net/records/channel.hpp"
#include "net/records/common.hpp"
#include "net/records/guild.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

struct GuildBannerAnswer {
  Guild guild;
  GuildBanner banner;
};

struct ChannelIconAnswer {
  Channel channel;
  ChannelIcon icon;
};

struct SelfProfileAnswer {
  SelfProfile profile;
  ProfileBanner banner;  // from the answer's "user" member
};

// Setting or removing a server's banner.
Read<GuildBannerAnswer> decode_guild(json::Value answer);
// Uploading a conversation's icon.
Read<ChannelIconAnswer> parse_channel_icon_answer(json::Value answer);
// The own profile and the own banner calls. An answer without a "user"
// member fails: the banner is read from null.
Read<SelfProfileAnswer> decode_self_profile(json::Value answer);
// Another user's profile. Its banner fields come from the "user" member;
// when that member is absent or holds no banner they stay none, silently.
Read<PublicProfile> decode_public_profile(json::Value answer);

}  // namespace tegul::records
