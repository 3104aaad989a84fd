// What the fake service answers to the settings screen: the own status,
// which READY and the own profile then carry; the password change, which
// needs the account's password and a new one of at least eight characters;
// and the one signed-in session, the caller's.
#include <chrono>

#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "net/records/account.hpp"
#include "net/records/user.hpp"

namespace tegul::testing {

namespace {

constexpr std::size_t shortest_password = 8;

json::Time started() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return {std::chrono::duration_cast<std::chrono::seconds>(since).count() - 3600, 0};
}

}  // namespace

void FakeTegul::serve_account_settings() {
  service_.on("PUT", "/api/users/@me/status", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    if (answer.status != 200) return answer;
    auto status = body_member(r.body, "status");
    if (!status) return refusal("Status desconhecido.");
    auto read = records::user_status_from_value(std::move(*status));
    if (!read) return refusal("Status desconhecido.");
    // Each account's own status: the one whose token asks.
    records::UserProfile& who = account(signed_in(r)->id);
    who.status = *read;
    records::SelfProfile self;
    self.user = who;
    answer.body = json::write(self);
    return answer;
  });
  service_.on("PUT", "/api/users/@me/password", [this](const FakeRequest& r) {
    FakeResponse answer = authorised(r, {});
    if (answer.status != 200) return answer;
    if (text_member(r.body, "current_password") != password) return refusal("A senha atual não confere.");
    const auto next = text_member(r.body, "new_password");
    if (!next || next->size() < shortest_password) return refusal("A nova senha é curta demais.");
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
