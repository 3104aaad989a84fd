/*
 * Gives application tests an App cut off from the desktop it runs on, and drives the tasks its
 * updates return. Before each test, SetUp installs desktop services that write to a locked record,
 * a fixed clock, a measure recorder and a service address on the loopback interface; TearDown puts
 * empty desktop services back, because they are set outside the fixture and would outlast it. The
 * free functions put a task into a small windowless program under a test harness. run hands back
 * the messages without giving them to the App, while settle feeds them to app_update round after
 * round.
 */
#include "app_fixture.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "assets/fonts.hpp"
#include "net/session_store/session_store.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"
#include "vault/vault.hpp"

namespace tegul::app::testing {

namespace {

// The fonts the application registers at start-up, registered once before
// the first test, so that what a test draws and measures does not depend on
// whether a test that registers them ran before it.
class EmbeddedFonts final : public ::testing::Environment {
 public:
  void SetUp() override {
    tk::testing::ensure_application();
    ASSERT_TRUE(assets::register_fonts().has_value());
  }
};

// GoogleTest owns the environment once it is added and deletes it itself. Adding it during static
// initialisation has it in place before the tests start.
[[maybe_unused]] ::testing::Environment* const fonts = ::testing::AddGlobalTestEnvironment(new EmbeddedFonts);

}  // namespace

void ShownOnDesktop::record_into(DesktopServices& services) const {
  // Each callback holds its own share of the record, so a job that outlives the fixture still
  // writes to live memory. The lock is needed because jobs may write while the test reads.
  services.toast = [shown = shown_](const notify::ToastRequest& request) {
    std::lock_guard hold(shown->lock);
    shown->toasts.push_back(request);
  };
  services.taskbar_badge = [shown = shown_](std::uint32_t count, bool muted) {
    std::lock_guard hold(shown->lock);
    shown->badges.emplace_back(count, muted);
  };
}

std::vector<notify::ToastRequest> ShownOnDesktop::toasts() const {
  std::lock_guard hold(shown_->lock);
  return shown_->toasts;
}

std::vector<std::pair<std::uint32_t, bool>> ShownOnDesktop::badges() const {
  std::lock_guard hold(shown_->lock);
  return shown_->badges;
}

AppTest::AppTest() { tk::testing::ensure_application(); }

void AppTest::SetUp() {
  DesktopServices desktop;
  desktop_shown.record_into(desktop);
  set_desktop_services(std::move(desktop));
  measures().clear();
  app.clock = &clock;
  app.measure = &tegul::testing::record_measure;
  // Whatever the test machine's idle time, nobody is set away by it.
  app.idle_time = [] { return std::optional<std::chrono::milliseconds>(); };
  auto store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  app.api = net::api_client_new("http://127.0.0.1:9", std::move(store));
}

void AppTest::TearDown() { set_desktop_services({}); }

void AppTest::connect(const std::string& base_url) {
  auto store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  app.api = net::api_client_new(base_url, std::move(store));
  app.api.tokens->state.access_token = "acesso";
}

void AppTest::record_requests() {
  tk::testing::ensure_application();
  recorder.emplace();
  connect(recorder->base_url());
}

std::vector<std::string> AppTest::requests_made() const {
  std::vector<std::string> made;
  if (recorder) {
    for (const auto& r : recorder->requests()) made.push_back(r.method + " " + r.path());
  }
  return made;
}

chat::ChatState& AppTest::sign_in(int conversations) {
  ++app.chat_generation;
  app.screen = screen::Chat{std::make_shared<chat::ChatState>(chat::testing::signed_in(conversations))};
  // The reference is into the state the new screen holds, so it must not be used after app.screen
  // is replaced, as a second sign_in does.
  return chat();
}

namespace {
// A window-less program whose boot runs the task and that drops what comes back.
tk::detail::Program program_running(tk::Task<AppMessage> task) {
  tk::Application<int, AppMessage> program;
  program.boot = [task] { return std::pair{0, task}; };
  program.update = [](int&, AppMessage) { return tk::Task<AppMessage>(); };
  program.view = [](int&, tk::WindowId) { return tk::Element<AppMessage>(tk::text("")); };
  return program.erase();
}
}  // namespace

std::vector<AppMessage> run(tk::Task<AppMessage> task) {
  tk::testing::Harness h(program_running(std::move(task)));
  h.settle();
  return h.take<AppMessage>();
}

void settle(App& app, tk::Task<AppMessage> work) {
  // The bound stops work that keeps renewing itself, such as a timer that starts the next one;
  // what is left after the eighth round is dropped unrun. If a round gives two messages, both go
  // through app_update in order and their tasks run together as the next round's batch.
  for (int round = 0; round < 8; ++round) {
    std::vector<tk::Task<AppMessage>> next;
    for (AppMessage& m : run(std::move(work))) next.push_back(app_update(app, std::move(m)));
    if (next.empty()) return;
    work = tk::Task<AppMessage>::batch(std::move(next));
  }
}

bool ends_program(tk::Task<AppMessage> task, std::chrono::milliseconds later) {
  tk::testing::Harness h(program_running(std::move(task)));
  h.settle();
  if (later.count() > 0) h.advance(later);
  return h.exited();
}

std::vector<tk::window::Command::Op> window_ops(const tk::Task<AppMessage>& task) {
  std::vector<tk::window::Command::Op> ops;
  for (const tk::Action* a : task.actions()) {
    if (const auto* w = std::get_if<std::shared_ptr<const tk::window::Command>>(a)) ops.push_back((*w)->op);
  }
  return ops;
}

records::AuthResponse session_for(std::uint8_t n) {
  records::AuthResponse r;
  r.access_token = "acesso";
  r.refresh_token = "renovar";
  r.user = user(n, "Eu");
  return r;
}

}  // namespace tegul::app::testing
