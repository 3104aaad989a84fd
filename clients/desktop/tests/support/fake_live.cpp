// What one account does in a conversation that the other account's session
// sees at once: a typing notice is told to every session as TYPING_START of
// whoever sent it, and a pin ("PUT" or "DELETE"
// "/api/channels/{id}/pins/{message}") marks a held message, lists it on
// "GET .../pins" and is told as MESSAGE_PIN.

#include <algorithm>
#include <charconv>

#include <QObject>
#include <QTimer>

#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {

FakeResponse FakeTegul::typed(const FakeRequest& request, const records::Channel& channel) {
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  const std::string payload = json::write(records::TypingPayload{channel.id, signed_in(request)->id});
  QTimer::singleShot(0, context_.get(), [this, payload] { tell_everyone("TYPING_START", payload); });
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
      const std::string text = r.path().substr(path.size() + 1);
      std::uint64_t message = 0;
      const auto read = std::from_chars(text.data(), text.data() + text.size(), message);
      const auto held = std::find_if(history_.begin(), history_.end(),
                                     [&](const records::Message& m) { return m.id == message && m.channel_id == id; });
      if (text.empty() || read.ptr != text.data() + text.size() || held == history_.end())
        return FakeResponse::json(404, R"({"error":"Mensagem não encontrada."})");
      if (held->pinned == pin) return answer;
      held->pinned = pin;
      const std::string payload = json::write(records::PinPayload{id, message, pin});
      QTimer::singleShot(0, context_.get(), [this, payload] { tell_everyone("MESSAGE_PIN", payload); });
      return answer;
    });
  }
}

}  // namespace tegul::testing
