#pragma once
// The whole program in process, driven as a person would: the application
// with its real views in the headless harness, against the in-project fake
// service on loopback, with the refresh token kept in a vault of the test's
// choosing.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/state.hpp"
#include "env.hpp"
#include "fake_tegul.hpp"
#include "measures.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::e2e {

using namespace std::chrono_literals;
using tegul::testing::FakeTegul;

// The named measures the program recorded, in order.
using tegul::testing::measured;
using tegul::testing::measures;

class Road {
 public:
  // The application object first: the fake's sockets need its event loop.
  explicit Road(std::shared_ptr<plat::vault::Vault> vault = std::make_shared<plat::vault::MemoryVault>());
  ~Road();

  // Boots the program in a window of the given size and lets it settle on
  // its first screen.
  void start(tk::Size window = {1280, 800});

  // Lets the service, the gateway and the program talk until `done` holds
  // (a hung step fails the test; it is not a timing check).
  bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit = 20s);
  bool shows_id(const std::string& id) const { return harness->find_id(id).has_value(); }
  bool shows_text(const std::string& text) const { return harness->find_text(text).has_value(); }
  // How many texts of the windows read exactly so.
  std::size_t count_text(const std::string& text);

  // Clicks the field found by its placeholder and types into it.
  void type_into(const std::string& placeholder, const std::string& text);
  void press_enter();
  // Signs in through the login form, keeping the session or not.
  void sign_in_by_typing(bool keep_signed_in = true);
  // Signed in, connected and filled by READY.
  bool ready();

  app::App& app() { return *state; }
  const chat::ChatState* chat() const;
  void save_png(const std::string& file_name);

  struct ApplicationFirst {
    ApplicationFirst();
  } application_first;
  FakeTegul fake;
  tegul::testing::TempDir config;
  tegul::testing::ScopedEnv env;
  std::shared_ptr<plat::vault::Vault> vault;
  std::optional<tk::testing::Harness> harness;
  app::App* state = nullptr;
};

}  // namespace tegul::e2e
