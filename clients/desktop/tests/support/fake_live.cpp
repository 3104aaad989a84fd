// What one account does in a conversation that the other account's session
// sees at once: a typing notice is told to every session as TYPING_START of
// whoever sent it, and a pin ("PUT" or "DELETE"
// "/api/channels/{id}/pins/{message}") marks a held message, lists it on
// "GET .../pins" and is told as MESSAGE_PIN.

#include <algorithm>


#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {

FakeResponse FakeTegul::typed(const FakeRequest& request, const records::Channel& channel) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  tell_everyone_after_answer("TYPING_START", json::write(records::TypingPayload{channel.id, signed_in(request)->id}));
  return answer;
}

void FakeTegul::serve_pins(const records::Channel& channel) {
  const json::Uuid id = channel.id;
  const std::string path = "/api/channels/" + id.to_string() + "/pins";
  service_.on("GET", path, [this, id](const FakeRequest& r) {
    std::string body = "[";
    for (const records::Message& m : history_) {
      if (m.channel_id == id && m.pinned) body += (body.size() > 1 ? "," : "") + json::write(m);
    }
    return authorised(r, body + "]");
  });
  for (const bool pin : {true, false}) {
    service_.on_prefix(pin ? "PUT" : "DELETE", path + "/", [this, id, path, pin](const FakeRequest& r) {
      FakeResponse answer = authorised(r, {});
      if (answer.status != 200) return answer;
      const std::optional<std::uint64_t> message = ordered_number(r.path().substr(path.size() + 1));
      const auto held = std::find_if(history_.begin(), history_.end(), [&](const records::Message& m) {
        return message && m.id == *message && m.channel_id == id;
      });
      if (held == history_.end()) return FakeResponse::json(404, R"({"error":"Mensagem não encontrada."})");
      if (held->pinned == pin) return answer;
      held->pinned = pin;
      tell_everyone_after_answer("MESSAGE_PIN", json::write(records::PinPayload{id, *message, pin}));
      return answer;
    });
  }
}

}  // namespace tegul::testing
