#pragma once
// The application core's tests: an App on a clock that stands still, with
// its measures recorded, and builders of the messages tasks would deliver.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/core.hpp"
#include "app/desktop_services.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "fake_service.hpp"
#include "fixture.hpp"  // the chat tests' builders
#include "measures.hpp"
#include "notify/toast.hpp"
#include "screens/chat/state.hpp"
#include "tk/window.hpp"

namespace tegul::app::testing {

using namespace std::chrono_literals;
using chat::testing::id;
using chat::testing::message;
using chat::testing::user;

struct FixedClock final : tk::Clock {
  tk::Instant at = tk::Instant{} + 10h;
  tk::Instant now() const override { return at; }
};

// What the App's measure sink received, in order.
using tegul::testing::Measure;
using tegul::testing::measured;
using tegul::testing::measures;

// What tasks showed on the desktop, recorded by the blocking jobs that show
// toasts and set the taskbar's count.
class ShownOnDesktop {
 public:
  // Points the services' toast and badge at this record.
  void record_into(DesktopServices& services) const;
  std::vector<notify::ToastRequest> toasts() const;
  std::vector<std::pair<std::uint32_t, bool>> badges() const;

 private:
  struct Shown {
    mutable std::mutex lock;
    std::vector<notify::ToastRequest> toasts;
    std::vector<std::pair<std::uint32_t, bool>> badges;
  };
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
};

class AppTest : public ::testing::Test {
 protected:
  // The application comes first: a fake service a fixture holds listens on
  // its event loop, whichever test of the program runs first.
  AppTest();

  FixedClock clock;
  App app;
  ShownOnDesktop desktop_shown;

  // The desktop services record what they show (see desktop_shown).
  void SetUp() override;
  void TearDown() override;
  // Requests go to the service at that address, signed in with a token.
  void connect(const std::string& base_url);
  // Requests go to a fake service of the test's own that records them (and
  // answers every one with 404); the requests it received, "GET /api/...".
  void record_requests();
  std::vector<std::string> requests_made() const;
  std::optional<tegul::testing::FakeService> recorder;
  // The chat screen of user 1 with direct conversations 10.. (the first open).
  chat::ChatState& sign_in(int conversations = 1);
  chat::ChatState& chat() { return *chat_screen(app); }
  tk::Task<AppMessage> deliver(AppMessage message) { return app_update_match(app, std::move(message)); }
  tk::Task<AppMessage> gateway(records::GatewayEvent event) { return deliver(gateway_message(std::move(event))); }
};

// Runs one task to its end in a window-less program and gives its messages.
std::vector<AppMessage> run(tk::Task<AppMessage> task);

// Runs the work, hands every message it gives to the program's update (the
// passes after it included), and so on for the work that brings, for a few
// rounds.
void settle(App& app, tk::Task<AppMessage> work);

// Runs the task in a window-less program until nothing is left to do, then
// lets `later` pass on the program's clock: whether the program ended.
bool ends_program(tk::Task<AppMessage> task, std::chrono::milliseconds later = std::chrono::milliseconds(0));

// A session answer for user `n`.
records::AuthResponse session_for(std::uint8_t n);

// The window operations a task issues before any output, in order.
std::vector<tk::window::Command::Op> window_ops(const tk::Task<AppMessage>& task);

// The commands a task issues before any output, of type T.
template <class T>
std::size_t count_actions(const tk::Task<AppMessage>& task) {
  std::size_t n = 0;
  for (const tk::Action* a : task.actions()) n += std::holds_alternative<T>(*a) ? 1 : 0;
  return n;
}

}  // namespace tegul::app::testing
