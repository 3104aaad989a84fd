// Call signalling and the voice rooms' policies and state.

#include "support.hpp"
#include "tasks/calls.hpp"
#include "tasks/voice.hpp"

namespace tegul::tasks::testing {
namespace {

// Runs the call and voice room tasks against a scripted HTTP service and checks both ends of each:
// the request that goes out and the message that comes back. Two table tests give, row by row, a
// task, the method, path and body it must send, the answer it gets and the kind of the resulting
// message. Answers scripted one at a time then reach into the payloads for generations, error
// texts and tasks that have nothing to ask. Each test signs in first, and session_json and
// join_json build answers around the same ids the tasks are given.
std::string session_json(std::string_view state = "ringing") {
  return R"({"id":")" + nonce_id + R"(","channel_id":")" + channel_id + R"(","caller":)" + user_json() +
         R"(,"video":false,"state":")" + std::string(state) +
         R"(","version":1,"expires_at":"2024-05-01T12:00:00Z","participants":[]})";
}

// Adds no state of its own; join_json sits here because it needs the address of the fixture's
// service.
class Calls : public TaskTest {
 protected:
  // The room name is tied to the ids: "tegul-" plus the channel, and with a call also "-" plus the
  // call's id, which is then repeated as call_id. Passing a call the task did not ask for
  // therefore makes a well-formed answer for the wrong room.
  std::string join_json(std::optional<std::string> call) const {
    const std::string room = "tegul-" + channel_id + (call ? "-" + *call : "");
    std::string host = service.base_url().substr(std::string("http://").size());
    return R"({"channel_id":")" + channel_id + R"(","url":"ws://)" + host + R"(/rtc","token":"segredo","room":")" +
           room + R"(")" + (call ? R"(,"call_id":")" + *call + R"(")" : std::string()) + "}";
  }
};

// The body strings fix how absent values are written: joining a room without a call sends
// "call_id":null rather than leaving the key out. Leaving depends on what is known: a session is
// left by POST under /api/calls, while a channel alone is left by DELETE on the channel's call.
TEST_F(Calls, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid channel = uuid(channel_id), session = uuid(nonce_id);
  // The first three rows separate starting from accepting. Without a session a new call is posted
  // to the channel; with a session and a false fourth argument that session is accepted with an
  // empty object; with a true fourth argument a new call is posted even though a session is given.
  expect_requests({
      {[&] { return call_session_start_task(client, channel, true, false, std::nullopt, 4); }, "POST",
       "/api/channels/" + channel_id + "/calls", R"({"video":true})", session_json(), AppMessageKind::call_signaled},
      {[&] { return call_session_start_task(client, channel, false, false, session, 4); }, "POST",
       "/api/calls/" + nonce_id + "/accept", "{}", session_json("active"), AppMessageKind::call_signaled},
      {[&] { return call_session_start_task(client, channel, false, true, session, 4); }, "POST",
       "/api/channels/" + channel_id + "/calls", R"({"video":false})", session_json(), AppMessageKind::call_signaled},
      {[&] { return join_room_task(client, channel, false, 5); }, "POST", "/api/channels/" + channel_id + "/call",
       R"({"call_id":null,"ring":false,"video":false})", join_json(std::nullopt), AppMessageKind::call_authorized},
      {[&] { return join_session_task(client, session, channel, true, 5); }, "POST",
       "/api/channels/" + channel_id + "/call", R"({"call_id":")" + nonce_id + R"(","ring":false,"video":true})",
       join_json(nonce_id), AppMessageKind::call_authorized},
      {[&] { return leave_call_task(client, session, channel); }, "POST", "/api/calls/" + nonce_id + "/leave", "{}",
       session_json("active"), AppMessageKind::action_done},
      {[&] { return leave_call_task(client, std::nullopt, channel); }, "DELETE", "/api/channels/" + channel_id + "/call",
       "", "", AppMessageKind::action_done},
      {[&] { return decline_call_task(client, session); }, "POST", "/api/calls/" + nonce_id + "/decline", "{}",
       session_json("ringing"), AppMessageKind::action_done},
      {[&] { return leave_stale_session_task(client, session); }, "POST", "/api/calls/" + nonce_id + "/leave", "{}",
       session_json("active"), AppMessageKind::action_done},
      {[&] { return call_state_report_task(client, channel, true); }, "PUT",
       "/api/channels/" + channel_id + "/call/state", R"({"deafened":true})", "", AppMessageKind::action_done},
      {[&] { return recover_calls_task(client); }, "GET", "/api/users/@me/calls", "", "[" + session_json() + "]",
       AppMessageKind::calls_recovered},
  });
}

// A generation is the number the caller passes in, and it must come back unchanged whether the
// join worked or not.
TEST_F(Calls, ResultsCarryTheirGenerationAndNothingToDoIsASuccess) {
  sign_in();
  service.on("POST", "/api/channels/" + channel_id + "/call", FakeResponse::json(200, join_json(std::nullopt)));
  const auto joined = payload<CallAuthorized>(run_one(join_room_task(client, uuid(channel_id), false, 9)));
  EXPECT_EQ(joined.generation, 9u);
  ASSERT_TRUE(joined.result) << joined.result.error().debug();
  EXPECT_EQ(joined.result->room, "tegul-" + channel_id);

  // Scripting the same route again replaces the earlier answer. This one names a call while the
  // task asks for the channel's plain room, so the task must refuse it even though the status is
  // 200, and still return generation 10.
  service.on("POST", "/api/channels/" + channel_id + "/call", FakeResponse::json(200, join_json(other_id)));
  const auto wrong = payload<CallAuthorized>(run_one(join_room_task(client, uuid(channel_id), false, 10)));
  EXPECT_EQ(wrong.result.error().text, "O servidor devolveu uma sala de chamada inválida.");
  EXPECT_EQ(wrong.generation, 10u);

  // The joins above have already reached the service, so the count is compared with this starting
  // value and not with zero. Neither task below has an id to act on; each must succeed without
  // sending anything.
  const std::size_t asked = service.requests().size();
  EXPECT_TRUE(payload<Done>(run_one(leave_call_task(client, std::nullopt, std::nullopt))));
  EXPECT_TRUE(payload<Done>(run_one(decline_call_task(client, std::nullopt))));
  EXPECT_EQ(service.requests().size(), asked);
}

// The policy path holds both the server and the channel, and loading and saving share it and the
// message kind. A rule is written as target, is_role, allow, deny, so {other_id, true, 4, 8} must
// appear in the body as allow 4 and deny 8; swapping the two numbers would fail the third row.
TEST_F(Calls, VoiceRoomsLoadAndSaveTheirPolicyForTheirChannel) {
  sign_in();
  const json::Uuid server = uuid(server_id), channel = uuid(channel_id);
  const std::string policy = "/api/guilds/" + server_id + "/channels/" + channel_id + "/voice-permissions";
  expect_requests({
      {[&] { return load_voice_policy_task(client, server, channel); }, "GET", policy, "",
       R"({"base_permissions":31,"rules":[]})", AppMessageKind::voice_policy_loaded},
      {[&] { return save_voice_policy_task(client, server, channel, {7, {}}); }, "PUT", policy,
       R"({"base_permissions":7,"rules":[]})", R"({"base_permissions":7,"rules":[]})", AppMessageKind::voice_policy_loaded},
      {[&] { return save_voice_policy_task(client, server, channel, {7, {{uuid(other_id), true, 4, 8}}}); }, "PUT",
       policy, R"({"base_permissions":7,"rules":[{"allow":4,"deny":8,"is_role":true,"target_id":")" + other_id + R"("}]})",
       R"({"base_permissions":7,"rules":[]})", AppMessageKind::voice_policy_loaded},
      {[&] { return load_policy_roles_task(client, server); }, "GET", "/api/guilds/" + server_id + "/roles", "", "[]",
       AppMessageKind::roles_loaded},
      {[&] { return load_policy_members_task(client, server); }, "GET",
       "/api/guilds/" + server_id + "/members?limit=200", "", "[]", AppMessageKind::members_loaded},
      {[&] { return voice_state_task(client, server); }, "GET", "/api/guilds/" + server_id + "/voice-state", "",
       R"({"guild_id":")" + server_id + R"(","revision":3,"rooms":[]})", AppMessageKind::voice_loaded},
  });
  // Replaces the PUT answer used by the table, so it has to come after it. The refusal must still
  // carry the channel's id, and its text is the server's own "error" field.
  service.on("PUT", policy, FakeResponse::json(403, R"({"error":"Sem permissão."})"));
  const auto refused = payload<VoicePolicyLoaded>(run_one(save_voice_policy_task(client, server, channel, {})));
  EXPECT_EQ(refused.id, channel);
  EXPECT_EQ(refused.result.error().text, "Sem permissão.");
}

}  // namespace
}  // namespace tegul::tasks::testing
