#pragma once
// What the task tests share: a REST client on the fake service, a session
// store that remembers what it was told, and a runner that starts a toolkit
// task the way the toolkit would and collects what it delivers.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "json/uuid.hpp"
#include "net/api/client.hpp"
#include "runtime/tests/support.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks::testing {

using tegul::testing::FakeRequest;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;
using Kind = net::ServiceError::Kind;

class RecordingStore final : public net::SessionStore {
 public:
  std::optional<std::string> stored;
  std::vector<std::string> calls;
  std::optional<std::string> load() override {
    calls.push_back("load");
    return stored;
  }
  void save(std::string_view token) override {
    calls.push_back("save " + std::string(token));
    stored = std::string(token);
  }
  void remove() override {
    calls.push_back("delete");
    stored.reset();
  }
};

// What a toolkit task gave when run: its messages, and the delays it asked
// the runtime for on the way.
struct Ran {
  std::vector<AppMessage> messages;
  std::vector<std::chrono::nanoseconds> delays;
};

// A task started the way the toolkit starts it, left running; pump the event
// loop until it has ended.
class Started {
 public:
  bool finished() const;
  std::vector<AppMessage> messages() const;
  struct State;
  std::shared_ptr<State> state;
};
Started start_task(const AppTask& task);

// Runs every part of the task (delays answer at once) until it has ended.
Ran run_all(const AppTask& task);
// The one message of a task; fails the test when there is not exactly one.
AppMessage run_one(const AppTask& task);

// A copy of the payload a message boxes (so it outlives the message), or a
// test failure.
template <class T>
T payload(const AppMessage& message) {
  const T* value = message.boxed_as<T>();
  if (!value) {
    ADD_FAILURE() << "the message carries another payload";
    return T{};
  }
  return *value;
}

std::string auth_body(std::string access, std::string refresh);
// Ids the tests use, as text.
inline const std::string server_id = "11111111-1111-4111-8111-111111111111";
inline const std::string channel_id = "22222222-2222-4222-8222-222222222222";
inline const std::string other_id = "33333333-3333-4333-8333-333333333333";
inline const std::string nonce_id = "44444444-4444-4444-8444-444444444444";

// Records as the service writes them.
std::string user_json(std::string_view id = "0a1b2c3d-0000-4000-8000-000000000001");
std::string channel_json(std::string_view id, std::string_view name = "geral");
std::string message_json(std::uint64_t id, std::string_view channel, std::string_view content = "oi");
std::string guild_json(std::string_view id, std::string_view name = "Casa");
std::string role_json(std::string_view id, std::string_view name = "mod");
std::string member_json(std::string_view title = "");
std::string self_json(std::string_view bio = "");
std::string relationship_json(std::string_view kind = "friend");
std::string attachment_json(std::string_view id);

// One task of a table: the request it must send and the message it ends in.
struct RequestCase {
  std::function<AppTask()> task;
  std::string method;
  std::string target;  // path and query
  std::string body;    // as sent; empty for none
  std::string answer;  // the service's 200 answer
  AppMessageKind kind;
};
json::Uuid uuid(std::string_view text);

// Made before any member: sockets and timers need the application object.
struct WithApp {
  WithApp() { plat::rt::testing::app(); }
};

class TaskTest : public ::testing::Test, private WithApp {
 protected:
  TaskTest();
  void sign_in(std::string access = "A", std::string refresh = "R", bool persist = false);
  std::vector<FakeRequest> requests() const { return service.requests(); }
  // Runs each case: exactly one request as described, with the bearer token,
  // and one message of the kind.
  void expect_requests(const std::vector<RequestCase>& cases);

  FakeService service;
  std::shared_ptr<RecordingStore> store;
  net::ApiClient client;
};

}  // namespace tegul::tasks::testing
