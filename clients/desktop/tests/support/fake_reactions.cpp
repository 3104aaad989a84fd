// The fake service's reactions: a PUT on
// "/api/channels/{id}/messages/{message}/reactions/{key}" adds the asker's
// reaction to a message it holds (in its own channels and in those made on
// it), a DELETE takes it away, and every session is told after the answer,
// as the service tells its gateway sessions. A message's count is of the
// people who reacted with that key; its "me" is the user's as the fake
// stores it, and the asker's in a page of messages. A DELETE of "/api/channels/{id}/messages/{message}" itself is
// its author's delete.

#include <algorithm>
#include <charconv>

#include <QByteArray>

#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "net/records/gateway.hpp"

namespace tegul::testing {

void FakeTegul::serve_reactions() {
  for (const records::Channel* channel : {&text_channel_, &second_channel_, &direct_}) serve_reactions_in(*channel);
}

void FakeTegul::serve_reactions_in(const records::Channel& channel) {
  const std::string prefix = "/api/channels/" + channel.id.to_string() + "/messages/";
  for (const bool add : {true, false}) {
    service_.on_prefix(add ? "PUT" : "DELETE", prefix, [this, channel, prefix, add](const FakeRequest& r) {
      const std::string rest = r.path().substr(prefix.size());
      if (const auto id = ordered_number(rest); !add && id) return delete_message(r, channel, *id);
      return react(r, channel, rest, add);
    });
  }
}

// `rest` is "{message}/reactions/{key}", the key percent-encoded.
FakeResponse FakeTegul::react(const FakeRequest& request, const records::Channel& channel, std::string_view rest, bool add) {
  const FakeResponse unknown = FakeResponse::json(404, R"({"error":"Mensagem não encontrada."})");
  constexpr std::string_view middle = "/reactions/";
  const std::size_t slash = rest.find(middle);
  std::uint64_t id = 0;
  if (slash == std::string_view::npos || slash + middle.size() == rest.size() ||
      std::from_chars(rest.data(), rest.data() + slash, id).ptr != rest.data() + slash) {
    return unknown;
  }
  const std::string_view encoded = rest.substr(slash + middle.size());
  const std::string key = QByteArray::fromPercentEncoding(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()))).toStdString();
  FakeResponse answer = authorised(request, {});
  if (answer.status != 200) return answer;
  auto message = std::find_if(history_.begin(), history_.end(),
                              [&](const records::Message& m) { return m.id == id && m.channel_id == channel.id; });
  if (message == history_.end()) return unknown;
  const json::Uuid reactor = signed_in(request)->id;
  std::set<json::Uuid>& people = reactors_[{id, key}];
  if (add == people.contains(reactor)) return answer;  // nothing changes
  if (add) {
    people.insert(reactor);
  } else {
    people.erase(reactor);
  }
  auto reaction = std::find_if(message->reactions.begin(), message->reactions.end(),
                               [&](const records::Reaction& r) { return r.emoji == key; });
  if (people.empty()) {
    message->reactions.erase(reaction);
  } else {
    if (reaction == message->reactions.end()) reaction = message->reactions.insert(reaction, {key, 0, false});
    reaction->count = static_cast<std::uint32_t>(people.size());
    reaction->me = people.contains(user_.id);
  }
  const std::string payload = json::write(records::ReactionPayload{channel.id, id, reactor, key});
  const char* event = add ? "MESSAGE_REACTION_ADD" : "MESSAGE_REACTION_REMOVE";
  tell_everyone_after_answer(event, payload);
  return answer;
}

}  // namespace tegul::testing
