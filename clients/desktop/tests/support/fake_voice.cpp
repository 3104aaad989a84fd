/*
 * Plays a voice room over REST: the routes set up by the constructor find the caller by access
 * token, change or read the one room record kept here, and answer. A change to who is present or
 * deafened goes through tell, which sends the whole room rather than the difference. The routes
 * hold a pointer to this object, and it holds a reference to the fake, so both must outlive the
 * requests served.
 */
#include "fake_voice.hpp"

#include <algorithm>
#include <utility>

#include "json/json.hpp"
#include "json/value.hpp"

namespace tegul::testing {

FakeVoiceRoom::FakeVoiceRoom(FakeTegul& fake, std::uint16_t media_port, TokenFor token_for)
    : fake_(fake), token_for_(std::move(token_for)) {
  room_.channel_id = fake.voice_channel().id;
  room_.permissions = records::room_permission::all;
  fake.service().forward("/rtc", media_port);
  const std::string call = "/api/channels/" + room_.channel_id.to_string() + "/call";
  fake.service().on("POST", call, [this](const FakeRequest& r) { return join(r); });
  fake.service().on("DELETE", call, [this](const FakeRequest& r) { return leave(r); });
  fake.service().on("PUT", call + "/state", [this](const FakeRequest& r) { return report(r); });
  fake.service().on("GET", "/api/guilds/" + fake.server().id.to_string() + "/voice-state", [this](const FakeRequest& r) {
    if (!fake_.signed_in(r)) return FakeResponse::json(401, R"({"error":"Sessão inválida."})");
    records::VoiceSnapshot snapshot;
    snapshot.guild_id = fake_.server().id;
    snapshot.revision = room_.revision;
    snapshot.rooms = {room_};
    return FakeResponse::json(200, json::write(snapshot));
  });
}

// Someone already present is neither added twice nor told again, so a repeated join leaves the
// revision as it was.
void FakeVoiceRoom::enter(const records::UserProfile& person) {
  const bool present = std::any_of(room_.participants.begin(), room_.participants.end(),
                                   [&](const records::VoiceMember& m) { return m.user.id == person.id; });
  if (present) return;
  room_.participants.push_back({person});
  tell();
}

FakeResponse FakeVoiceRoom::join(const FakeRequest& request) {
  const records::UserProfile* who = fake_.signed_in(request);
  if (!who) return FakeResponse::json(401, R"({"error":"Sessão inválida."})");
  // Entering comes first, so the sessions are told before the reply is made.
  enter(*who);
  records::CallJoin answer;
  answer.channel_id = room_.channel_id;
  answer.url = "ws://127.0.0.1:" + std::to_string(fake_.port());
  answer.token = token_for_(who->id.to_string(), who->display_name);
  answer.room = "tegul-" + room_.channel_id.to_string();
  return FakeResponse::json(200, json::write(answer));
}

FakeResponse FakeVoiceRoom::leave(const FakeRequest& request) {
  const records::UserProfile* who = fake_.signed_in(request);
  if (!who) return FakeResponse::json(401, R"({"error":"Sessão inválida."})");
  // Leaving without being in the room still answers 200, but sends no event.
  if (std::erase_if(room_.participants, [&](const records::VoiceMember& m) { return m.user.id == who->id; }) > 0) tell();
  return FakeResponse::json(200, "null");
}

// A member tells whether it hears the room.
FakeResponse FakeVoiceRoom::report(const FakeRequest& request) {
  const records::UserProfile* who = fake_.signed_in(request);
  if (!who) return FakeResponse::json(401, R"({"error":"Sessão inválida."})");
  const auto body = json::parse_value(request.body);
  const json::Value* deafened = body && body->as_object() ? body->as_object()->find("deafened") : nullptr;
  // Asks whether the field holds a boolean, not whether it is true: {"deafened": false} passes, a
  // missing field gets 400.
  if (!deafened || !deafened->as_bool()) return FakeResponse::json(400, R"({"error":"Estado ilegível."})");
  for (records::VoiceMember& m : room_.participants) {
    if (m.user.id != who->id || m.deafened == *deafened->as_bool()) continue;
    m.deafened = *deafened->as_bool();
    tell();
  }
  return FakeResponse::json(200, "null");
}

// The revision goes up before the record is written: after 4, the event carries 5, and so does the
// voice state until the next change.
void FakeVoiceRoom::tell() {
  ++room_.revision;
  fake_.tell_everyone("VOICE_STATE_UPDATE", json::write(room_));
}

}  // namespace tegul::testing
