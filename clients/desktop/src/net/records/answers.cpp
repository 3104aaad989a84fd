/*
 * Splits one parsed answer into two records by reading it twice. Reading takes its value by move,
 * so each decoder first copies what the second read needs and only then gives the answer away.
 * Three decoders go through read_both and fail when either read fails; decode_public_profile fails
 * on the profile alone and treats the banner as an extra.
 */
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

// Reads A from one value and then B from another; the first error wins.
template <class Answer, class A, class B>
Read<Answer> read_both(json::Value for_a, json::Value for_b) {
  auto a = json::from_value<A>(std::move(for_a));
  if (!a) return tl::unexpected(std::move(a.error()));
  auto b = json::from_value<B>(std::move(for_b));
  if (!b) return tl::unexpected(std::move(b.error()));
  // Filled by position, so the first member of Answer must be the A record and the second the B
  // record.
  return Answer{std::move(*a), std::move(*b)};
}

}  // namespace

Read<GuildBannerAnswer> decode_guild(json::Value answer) {
  json::Value copy = answer;
  return read_both<GuildBannerAnswer, Guild, GuildBanner>(std::move(copy), std::move(answer));
}

Read<ChannelIconAnswer> parse_channel_icon_answer(json::Value answer) {
  json::Value copy = answer;
  return read_both<ChannelIconAnswer, Channel, ChannelIcon>(std::move(copy), std::move(answer));
}

Read<SelfProfileAnswer> decode_self_profile(json::Value answer) {
  // Copied in a statement of its own, before `answer` is moved. Written as an argument of the call
  // below, the copy could run after the move, since the order of arguments is not fixed.
  json::Value user = member_copy(answer, "user");
  return read_both<SelfProfileAnswer, SelfProfile, ProfileBanner>(std::move(answer), std::move(user));
}

Read<PublicProfile> decode_public_profile(json::Value answer) {
  json::Value user = member_copy(answer, "user");
  auto profile = json::from_value<PublicProfile>(std::move(answer));
  if (!profile) return profile;
  // A failed banner read is dropped here, and both fields keep what the profile read gave them.
  if (auto banner = json::from_value<ProfileBanner>(std::move(user))) {
    profile->banner_color = std::move(banner->banner_color);
    profile->banner_url = std::move(banner->banner_url);
  }
  return profile;
}

}  // namespace tegul::records
