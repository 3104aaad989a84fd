// The mutes of each account: "PUT /api/channels/{id}/mute" and
// "PUT /api/guilds/{id}/mute" ({"duration", "hide_unread"}) keep one, answered
// as the mute; "DELETE" on the same path lifts it. Each change is told to the
// account's sessions as MUTE_UPDATE, and the mutes still running come with
// every READY of that account.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {
namespace {

// The end of a mute of that length from now, or none for good; nothing
// when the length is not one of the four.
std::optional<std::optional<json::Time>> mute_end(const std::string& duration, json::Time now) {
  std::int64_t seconds = 0;
  if (duration == "one_hour") seconds = 3600;
  else if (duration == "eight_hours") seconds = 28800;
  else if (duration == "one_week") seconds = 604800;
  else if (duration == "forever") return std::optional<json::Time>{};
  else return std::nullopt;
  now.seconds += seconds;
  return std::optional<json::Time>{now};
}

}  // namespace

void FakeTegul::serve_mutes() {
  std::vector<std::pair<std::string, records::Mute>> targets;
  for (const records::Channel* c : {&text_channel_, &second_channel_, &direct_, &voice_channel_})
    targets.push_back({"/api/channels/" + c->id.to_string() + "/mute", {c->id, records::MuteTargetType::channel}});
  for (const records::Guild* g : {&server_, &second_server_})
    targets.push_back({"/api/guilds/" + g->id.to_string() + "/mute", {g->id, records::MuteTargetType::guild}});
  for (const auto& [path, target] : targets) {
    service_.on("PUT", path, [this, target](const FakeRequest& r) {
      FakeResponse answer = authorised(r, {});
      if (answer.status != 200) return answer;
      const std::optional<std::string> duration = text_member(r.body, "duration");
      const std::optional<json::Value> hide = body_member(r.body, "hide_unread");
      const auto end = duration ? mute_end(*duration, now_utc()) : std::nullopt;
      if (!end || !hide || !hide->as_bool()) return refusal("Silêncio ilegível.");
      records::Mute mute = target;
      mute.until = *end;
      mute.hide_unread = *hide->as_bool();
      const json::Uuid person = signed_in(r)->id;
      mutes_[{person, target.target_id}] = mute;
      tell_after_answer(person, "MUTE_UPDATE",
                        json::write(records::MuteUpdate{mute.target_id, mute.target_type, true, mute.until,
                                                        mute.hide_unread}),
                        true);
      return FakeResponse::json(200, json::write(mute));
    });
    service_.on("DELETE", path, [this, target](const FakeRequest& r) {
      FakeResponse answer = authorised(r, "{}");
      if (answer.status != 200) return answer;
      const json::Uuid person = signed_in(r)->id;
      mutes_.erase({person, target.target_id});
      tell_after_answer(person, "MUTE_UPDATE",
                        json::write(records::MuteUpdate{target.target_id, target.target_type, false}), true);
      return answer;
    });
  }
}

std::string FakeTegul::mutes_of(const json::Uuid& person) const {
  const json::Time at = now_utc();
  std::vector<records::Mute> running;
  for (const auto& [key, mute] : mutes_) {
    if (key.first != person) continue;
    if (mute.until && !(at < *mute.until)) continue;
    running.push_back(mute);
  }
  return list_of(running);
}

}  // namespace tegul::testing
