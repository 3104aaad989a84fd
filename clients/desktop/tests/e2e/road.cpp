/*
 * Runs the whole program inside the headless harness against the fake service and drives it with
 * clicks, typed text and keys. The constructor points the environment at the fake, then start()
 * builds the application and fills `harness`, which is empty until then, so start() comes before
 * any call that drives or searches the screen. The waits let the harness settle and test a
 * condition in turn, reading the program through `state`.
 */
#include "road.hpp"

#include <any>
#include <utility>

#include "app/shell.hpp"
#include "assets/fonts.hpp"
#include "main/boot.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/state.hpp"
#include "tk/widgets.hpp"

namespace tegul::e2e {

Road::ApplicationFirst::ApplicationFirst() {
  tk::testing::ensure_application();
  // A function-local static, so fonts are registered once per process and later Roads reuse the
  // result.
  static const bool fonts = assets::register_fonts().has_value();
  EXPECT_TRUE(fonts);
}

Road::Road(std::shared_ptr<plat::vault::Vault> vault)
    : env({{"TEGUL_API_URL", fake.api_url()},
           {"TEGUL_GATEWAY_URL", fake.gateway_url()},
           {"TEGUL_CONFIG_DIR", config.path().string()},
           {"TEGUL_PERF", "off"}}),
      vault(std::move(vault)) {
  // The measures outlive a Road, so those of an earlier test would otherwise be counted in this
  // one.
  measures().clear();
}

Road::~Road() = default;

void Road::start(tk::Size window) {
  // The default font the program's start sets (the standard reading font),
  // so text is drawn as in the real program's window.
  tk::set_default_font(tk::Font::named(std::string(assets::family_instrument_sans)), startup::default_text_size);
  app::BootOptions options;
  options.main_window.size = window;
  options.session_store = std::make_shared<net::VaultSessionStore>(vault);
  options.probe_url = fake.api_url() + "/";
  options.measure = &tegul::testing::record_measure;
  tk::Application<app::App, app::AppMessage> a = app::application(std::move(options));
  auto view = a.view;
  // The view is wrapped to catch the address of the app the harness runs. Until the first view is
  // built `state` is null, and chat() returns null with it.
  a.view = [this, view](app::App& app, tk::WindowId window) {
    state = &app;
    return view(app, window);
  };
  harness.emplace(a);
  harness->settle();
}

bool Road::wait_for(const std::function<bool()>& done, std::chrono::seconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    // Settling comes before the test, so `done` sees the effects of work that was pending.
    harness->settle(20ms);
    if (done()) return true;
  }
  return false;
}

std::size_t Road::count_text(const std::string& text) {
  struct Count final : tk::Operation {
    explicit Count(const std::string& wanted) : wanted(wanted) {}
    // Only the whole text counts: "geral" does not match "geral 2". Each match adds 1.
    void text(const std::string*, tk::Rect, const std::string& content) override { found += content == wanted; }
    std::any finish() override { return found; }
    const std::string& wanted;
    std::size_t found = 0;
  } count(text);
  harness->operate(count);
  return count.found;
}

void Road::type_into(const std::string& placeholder, const std::string& text) {
  ASSERT_TRUE(harness->click_text(placeholder)) << "no field shows \"" << placeholder << "\"";
  harness->type_text(text);
  harness->settle(20ms);
}

void Road::press_enter() {
  harness->press_key(tk::Key::named(tk::Named::Enter));
  harness->release_key(tk::Key::named(tk::Named::Enter));
  harness->settle(20ms);
}

void Road::sign_in_by_typing(bool keep_signed_in) {
  ASSERT_TRUE(wait_for([&] { return shows_id("login-view"); }));
  type_into("voce@exemplo.com", FakeTegul::email);
  // The box starts ticked, so a click is needed only to clear it.
  if (!keep_signed_in) ASSERT_TRUE(harness->click_text("Manter conectado neste computador"));
  type_into("Sua senha", FakeTegul::password);
  press_enter();
}

bool Road::ready() {
  // The null test comes first because the chat screen may not exist yet.
  return wait_for([&] { return chat() && chat()->connection_state == 1 && !chat()->servers.empty(); });
}

const chat::ChatState* Road::chat() const { return state ? app::chat_screen(*state) : nullptr; }

void Road::save_png(const std::string& file_name) {
  // Draws a fresh frame, so that the picture shows the current state.
  harness->frame();
  harness->save_png(harness->main(), tk::testing::output_path(file_name));
}

}  // namespace tegul::e2e
