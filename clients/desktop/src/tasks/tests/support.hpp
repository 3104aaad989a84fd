#pragma once
// What the task tests share: a REST client on the fake service, a session
// store that remembers what it was told, and a runner that starts a toolkit
// task the way the toolkit would and collects what it delivers.

#include <any>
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

// Runs every part of the task (delays answer at once) until it has ended.
Ran run_all(const AppTask& task);
// The one message of a task; fails the test when there is not exactly one.
AppMessage run_one(const AppTask& task);

// The payload a message boxes, or a test failure.
template <class T>
const T& payload(const AppMessage& message) {
  const T* value = message.boxed_as<T>();
  if (!value) {
    ADD_FAILURE() << "the message carries another payload";
    static const T empty{};
    return empty;
  }
  return *value;
}

std::string auth_body(std::string access, std::string refresh);
// Records as the service writes them.
std::string user_json(std::string_view id = "0a1b2c3d-0000-4000-8000-000000000001");
std::string channel_json(std::string_view id, std::string_view name = "geral");
std::string message_json(std::uint64_t id, std::string_view channel, std::string_view content = "oi");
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

  FakeService service;
  std::shared_ptr<RecordingStore> store;
  net::ApiClient client;
};

}  // namespace tegul::tasks::testing
