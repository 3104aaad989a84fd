#pragma once
// A REST client on the fake service, with tasks run on the test's own loop.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "net/api/client.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::net::testing {

using tegul::testing::FakeRequest;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// A session store that remembers what it was told, in order. A deletion may
// run behind the caller: `removed` counts those done, after their change.
class RecordingStore final : public SessionStore {
 public:
  std::optional<std::string> stored;
  std::vector<std::string> calls;
  std::atomic<int> removed{0};
  std::function<void()> on_remove;  // runs first in every deletion
  std::optional<std::string> load() override {
    calls.push_back("load");
    return stored;
  }
  void save(std::string_view token) override {
    calls.push_back("save " + std::string(token));
    stored = std::string(token);
  }
  void remove() override {
    if (on_remove) on_remove();
    calls.push_back("delete");
    stored.reset();
    ++removed;
  }
};

inline std::string auth_body(std::string access, std::string refresh) {
  return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
         R"(","expires_in":900,"user":{"id":"0a1b2c3d-0000-4000-8000-000000000001","username":"ana","display_name":"Ana","avatar_url":null,"status":"online"}})";
}

// Made before any member: sockets and timers need the application object.
struct WithApp {
  WithApp() { plat::rt::testing::app(); }
};

class NetTest : public ::testing::Test, private WithApp {
 protected:
  NetTest() {
    store = std::make_shared<RecordingStore>();
    client = api_client_new(service.base_url() + "/", store);
  }
  template <class T>
  T run(plat::rt::Task<T> task) {
    return plat::rt::testing::run(std::move(task));
  }
  void sign_in(std::string access = "A", std::string refresh = "R", bool persist = false) {
    api_set_persist(client, persist);
    run(api_tokens_set(client, TokenPair{access, refresh}));
    store->calls.clear();
  }

  FakeService service;
  std::shared_ptr<RecordingStore> store;
  ApiClient client;
};

}  // namespace tegul::net::testing
