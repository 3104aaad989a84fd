#include "net/records/answers.hpp"

#include <utility>

#include "json/json.hpp"

namespace tegul::records {

namespace {

// A copy of the member under `key`; null when the answer is no object or
// lacks it.
json::Value member_copy(const json::Value& answer, std::string_view key) {
  const json::Object* o = answer.as_object();
  const json::Value* m = o ? o->find(key) : nullptr;
  return m ? *m : json::Value();
}

}  // namespace

Read<GuildBannerAnswer> decode_guild(json::Value answer) {
  auto guild = json::from_value<Guild>(json::Value(answer));
  if (!guild) return tl::unexpected(std::move(guild.error()));
  auto banner = json::from_value<GuildBanner>(std::move(answer));
  if (!banner) return tl::unexpected(std::move(banner.error()));
  return GuildBannerAnswer{std::move(*guild), std::move(*banner)};
}

Read<ChannelIconAnswer> parse_channel_icon_answer(json::Value answer) {
  auto channel = json::from_value<Channel>(json::Value(answer));
  if (!channel) return tl::unexpected(std::move(channel.error()));
  auto icon = json::from_value<ChannelIcon>(std::move(answer));
  if (!icon) return tl::unexpected(std::move(icon.error()));
  return ChannelIconAnswer{std::move(*channel), std::move(*icon)};
}

Read<SelfProfileAnswer> decode_self_profile(json::Value answer) {
  json::Value user = member_copy(answer, "user");
  auto profile = json::from_value<SelfProfile>(std::move(answer));
  if (!profile) return tl::unexpected(std::move(profile.error()));
  auto banner = json::from_value<ProfileBanner>(std::move(user));
  if (!banner) return tl::unexpected(std::move(banner.error()));
  return SelfProfileAnswer{std::move(*profile), std::move(*banner)};
}

Read<PublicProfile> decode_public_profile(json::Value answer) {
  json::Value user = member_copy(answer, "user");
  auto profile = json::from_value<PublicProfile>(std::move(answer));
  if (!profile) return profile;
  if (auto banner = json::from_value<ProfileBanner>(std::move(user))) {
    profile->banner_color = std::move(banner->banner_color);
    profile->banner_url = std::move(banner->banner_url);
  }
  return profile;
}

}  // namespace tegul::records
