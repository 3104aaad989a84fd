// Signing up on the fake service: POST "/api/auth/register" makes an account
// that starts with nothing (no servers, conversations or people until it
// makes or joins them) and refuses what a service refuses: a field missing,
// an e-mail or user name already taken, a password outside 10 to 128
// characters. GET "/api/auth/username-check" tells whether a name is free.
// The new account signs in again with its e-mail and password.
#include <algorithm>
#include <string>
#include <utility>

#include "fake_people.hpp"
#include "fake_routes.hpp"
#include "fake_tegul.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "models/unicode.hpp"

namespace tegul::testing {

namespace {

constexpr std::size_t shortest_password = 10;
constexpr std::size_t longest_password = 128;
constexpr std::uint8_t first_newcomer_id = 220;

// The decoded value of `name=` in the request's query.
std::string query_text(const std::string& target, std::string_view name) {
  std::string value(query_value(target, name).value_or(""));
  std::replace(value.begin(), value.end(), '+', ' ');
  return percent_decoded(value);
}

}  // namespace

bool FakeTegul::newcomer(const json::Uuid& id) const {
  return std::any_of(newcomers_.begin(), newcomers_.end(), [&](const Newcomer& n) { return n.user.id == id; });
}

const records::UserProfile* FakeTegul::find_account(const json::Uuid& id) const {
  if (id == user_.id) return &user_;
  if (id == friend_.id) return &friend_;
  for (const Newcomer& n : newcomers_)
    if (n.user.id == id) return &n.user;
  return nullptr;
}

const records::UserProfile* FakeTegul::find_account(const std::string& username) const {
  if (username == user_.username) return &user_;
  if (username == friend_.username) return &friend_;
  for (const Newcomer& n : newcomers_)
    if (n.user.username == username) return &n.user;
  return nullptr;
}

const records::UserProfile& FakeTegul::account(const json::Uuid& id) const {
  const records::UserProfile* found = find_account(id);
  return found ? *found : user_;
}

records::UserProfile& FakeTegul::account(const json::Uuid& id) {
  return const_cast<records::UserProfile&>(std::as_const(*this).account(id));
}

const records::UserProfile* FakeTegul::newcomer_signing_in(const std::string& email, const std::string& password) const {
  for (const Newcomer& n : newcomers_)
    if (n.email == models::ascii_lower(models::trim_white_space(email)) && n.password == password) return &n.user;
  return nullptr;
}

bool FakeTegul::username_taken(const std::string& name) const { return find_account(name) != nullptr; }

void FakeTegul::serve_sign_up() {
  service_.on("POST", "/api/auth/register", [this](const FakeRequest& r) {
    const std::string email = models::ascii_lower(models::trim_white_space(text_member(r.body, "email").value_or("")));
    const std::string name = std::string(models::trim_white_space(text_member(r.body, "username").value_or("")));
    const std::string display = std::string(models::trim_white_space(text_member(r.body, "display_name").value_or("")));
    const std::string secret = text_member(r.body, "password").value_or("");
    if (email.empty() || name.empty() || display.empty() || secret.empty())
      return FakeResponse::json(400, R"({"error":"Preencha todos os campos."})");
    const bool email_taken = email == models::ascii_lower(FakeTegul::email) || email == models::ascii_lower(friend_email) ||
                             std::any_of(newcomers_.begin(), newcomers_.end(), [&](const Newcomer& n) { return n.email == email; });
    if (email_taken) return FakeResponse::json(409, R"({"error":"Já existe uma conta com esse e-mail."})");
    if (username_taken(name)) return FakeResponse::json(409, R"({"error":"Esse nome de usuário já está em uso."})");
    if (characters(secret) < shortest_password || characters(secret) > longest_password)
      return FakeResponse::json(422, R"({"error":"A senha precisa ter de 10 a 128 caracteres."})");
    // Ids past the last byte would come round to the fixture's people.
    if (first_newcomer_id + newcomers_.size() > 0xFF) return FakeResponse::json(503, R"({"error":"Tente de novo mais tarde."})");
    Newcomer made;
    made.user = fake_person(static_cast<std::uint8_t>(first_newcomer_id + newcomers_.size()), name, display);
    made.email = email;
    made.password = secret;
    newcomers_.push_back(std::move(made));
    return session_answer(newcomers_.back().user);
  });
  service_.on("GET", "/api/auth/username-check", [this](const FakeRequest& r) {
    const std::string name = query_text(r.target, "username");
    json::Object answer;
    answer.insert("available", json::Value(!username_taken(name)));
    answer.insert("username", name);
    answer.insert("valid", json::Value(true));
    answer.insert("problem", json::Value());
    answer.insert("suggestions", json::Value(json::Array{}));
    return FakeResponse::json(200, json::write(json::Value(std::move(answer))));
  });
}

}  // namespace tegul::testing
