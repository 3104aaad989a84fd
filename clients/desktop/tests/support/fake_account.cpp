// What the fake service answers to the settings screen: the own status,
// which READY and the own profile then carry; the password change, which
// needs the account's password and a new one of at least eight characters;
// and the one signed-in session, the caller's.
#include <chrono>

#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "net/records/account.hpp"
#include "net/records/user.hpp"

namespace tegul::testing {

namespace {

constexpr std::size_t shortest_password = 8;

// A member of a JSON object text, if the text reads.
std::optional<json::Value> member_of(std::string_view text, std::string_view key) {
  auto value = json::parse_value(text);
  if (!value || !value->as_object()) return std::nullopt;
  const json::Value* v = value->as_object()->find(key);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> text_member(std::string_view text, std::string_view key) {
  auto v = member_of(text, key);
  if (!v || !v->as_string()) return std::nullopt;
  return std::string(*v->as_string());
}

FakeResponse problem(std::string text) {
  json::Value body;
  body.make_object().insert("error", std::move(text));
  return FakeResponse::json(400, json::write(body));
}

json::Time started() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return {std::chrono::duration_cast<std::chrono::seconds>(since).count() - 3600, 0};
}

}  // namespace

void FakeTegul::serve_account_settings() {
  service_.on("PUT", "/api/users/@me/status", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    if (answer.status != 200) return answer;
    auto status = member_of(r.body, "status");
    if (!status) return problem("Status desconhecido.");
    auto read = records::user_status_from_value(std::move(*status));
    if (!read) return problem("Status desconhecido.");
    user_.status = *read;
    records::SelfProfile self;
    self.user = user_;
    answer.body = json::write(self);
    return answer;
  });
  service_.on("PUT", "/api/users/@me/password", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    if (answer.status != 200) return answer;
    if (text_member(r.body, "current_password") != password) return problem("A senha atual não confere.");
    const auto next = text_member(r.body, "new_password");
    if (!next || next->size() < shortest_password) return problem("A nova senha é curta demais.");
    return answer;
  });
  service_.on("GET", "/api/users/@me/sessions", [this](const FakeRequest& r) {
    records::SessionInfo own;
    own.id = json::Uuid::parse("00000000-0000-4000-8000-0000000000a0").value();
    own.device = "Tegul Desktop 0.1.0 (Linux)";
    own.started_at = started();
    own.last_used_at = own.started_at;
    own.current = true;
    return authorised(r, "[" + json::write(own) + "]");
  });
}

}  // namespace tegul::testing
