// The whole application in process against the fake service: the login
// screen, a sign-in typed into its fields, the gateway's READY that fills the
// chat screen, an expired session, and the offline screen's way back.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app_message/results.hpp"
#include "app/shell.hpp"
#include "env.hpp"
#include "fake_tegul.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/state.hpp"
#include "tk/testing.hpp"
#include "vault/vault.hpp"

namespace tegul::app {
namespace {

using namespace std::chrono_literals;
using tegul::testing::FakeTegul;

class Session : public ::testing::Test {
 protected:
  Session()
      : env({{"TEGUL_API_URL", fake.api_url()},
             {"TEGUL_GATEWAY_URL", fake.gateway_url()},
             {"TEGUL_CONFIG_DIR", config.path().string()},
             {"TEGUL_PERF", "off"}}) {}

  void start() {
    BootOptions options;
    options.main_window.size = {1280, 800};
    options.session_store = std::make_shared<net::VaultSessionStore>(vault);
    options.probe_url = fake.api_url() + "/";
    tk::Application<App, AppMessage> a = application(std::move(options));
    auto view = a.view;
    a.view = [this, view](App& app, tk::WindowId window) {
      state = &app;
      return view(app, window);
    };
    harness.emplace(a);
    harness->settle();
  }

  // Clicks the empty field showing this placeholder, types into it and
  // gives back where the field is.
  std::optional<tk::Rect> type_into(const std::string& placeholder, const std::string& text) {
    std::optional<tk::Rect> field = harness->find_text(placeholder);
    if (!field) return std::nullopt;
    harness->click(field->center());
    harness->type_text(text);
    harness->settle();
    return field;
  }
  // Types over what the field at this point holds.
  void retype(tk::Point field, const std::string& text) {
    harness->click(field);
    tk::Modifiers ctrl;
    ctrl.ctrl = true;
    harness->press_key(tk::Key::character("a"), ctrl);
    harness->press_key(tk::Key::named(tk::Named::Backspace));
    harness->type_text(text);
    harness->settle();
  }
  void enter() {
    harness->press_key(tk::Key::named(tk::Named::Enter));
    harness->settle();
  }

  // Lets the service, the gateway and the program talk until `done` holds.
  bool wait_for(const std::function<bool()>& done) {
    for (auto limit = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < limit;) {
      harness->settle(20ms);
      if (done()) return true;
    }
    return false;
  }
  bool shows(const std::string& id) { return harness->find_id(id).has_value(); }
  const chat::ChatState* chat() { return chat_screen(*state); }

  // Signed in, connected and resynchronised by READY.
  bool ready() {
    return wait_for([&] { return chat() && chat()->connection_state == 1 && !chat()->servers.empty(); });
  }

  // The application object first: the fake's sockets need its event loop.
  struct Application {
    Application() {
      tk::testing::ensure_application();
    }
  } application_first;
  FakeTegul fake;
  tegul::testing::TempDir config;
  tegul::testing::ScopedEnv env;
  std::shared_ptr<plat::vault::MemoryVault> vault = std::make_shared<plat::vault::MemoryVault>();
  std::optional<tk::testing::Harness> harness;
  App* state = nullptr;
};

TEST_F(Session, SigningInReachesTheChatScreenAndAnExpiredSessionReturnsToALoginForm) {
  start();
  ASSERT_TRUE(wait_for([&] { return shows("login-view"); }));

  ASSERT_TRUE(type_into("voce@exemplo.com", FakeTegul::email));
  const std::optional<tk::Rect> label = harness->find_text("Senha");
  const std::optional<tk::Rect> password = type_into("Sua senha", "errada");
  ASSERT_TRUE(label && password);
  EXPECT_EQ(login_screen(*state)->email, FakeTegul::email);
  enter();
  ASSERT_TRUE(wait_for([&] { return harness->find_text("E-mail ou senha incorretos.").has_value(); }));
  EXPECT_FALSE(login_screen(*state)->busy);

  // The error line moved the form; the field keeps its place under its label.
  const std::optional<tk::Rect> moved = harness->find_text("Senha");
  ASSERT_TRUE(moved);
  retype({password->center().x, moved->y + (password->center().y - label->y)}, FakeTegul::password);
  EXPECT_EQ(login_screen(*state)->password, FakeTegul::password);
  ASSERT_TRUE(harness->click_text("Entrar"));
  ASSERT_TRUE(ready());
  EXPECT_TRUE(shows("chat-view"));
  EXPECT_EQ(fake.readies(), 1u);
  EXPECT_EQ(chat()->own_user.id, fake.user().id);
  EXPECT_EQ(chat()->servers.front().id, fake.server().id);
  EXPECT_EQ(chat()->conversations.front().id, fake.direct().id);
  // READY opened the first server, which loads its channels.
  EXPECT_TRUE(wait_for([&] { return chat()->server_channels.contains(fake.server().id); }));
  EXPECT_FALSE(fake.service().requests_to("POST", "/api/auth/login").empty());
  EXPECT_EQ(vault->size(), 1u) << "kept signed in: the refresh token is stored";

  fake.expire_sessions();
  ASSERT_TRUE(wait_for([&] { return login_screen(*state) != nullptr; }));
  EXPECT_TRUE(shows("login-view"));
  EXPECT_TRUE(harness->find_text("Sessão expirada. Entre novamente.").has_value());
  EXPECT_TRUE(harness->find_text("voce@exemplo.com").has_value()) << "a fresh, empty form";
  EXPECT_TRUE(harness->find_text("Sua senha").has_value());
  EXPECT_TRUE(wait_for([&] { return vault->size() == 0; })) << "nothing is left to restore";
}

TEST_F(Session, AStoredSessionIsRestoredWithoutTheLoginScreen) {
  ASSERT_TRUE(vault->write("tegul", "refresh_token", fake.issue_refresh_token()));
  start();
  ASSERT_TRUE(ready());
  EXPECT_TRUE(fake.service().requests_to("POST", "/api/auth/login").empty());
}

TEST_F(Session, AServiceThatDoesNotAnswerShowsTheOfflineScreenUntilItComesBack) {
  ASSERT_TRUE(vault->write("tegul", "refresh_token", fake.issue_refresh_token()));
  fake.set_down(true);
  start();
  ASSERT_TRUE(wait_for([&] { return shows("offline-view"); }));
  EXPECT_TRUE(harness->find_text("Caiu a conexão").has_value());
  EXPECT_TRUE(harness->find_text("Tentando de novo em 4 s · tentativa 1").has_value());
  harness->advance(1s);
  EXPECT_TRUE(harness->find_text("Tentando de novo em 3 s · tentativa 1").has_value());
  harness->save_png(harness->main(), tk::testing::output_path("app_offline_screen.png"));

  // The fourth second tries again; the service is still down, so the pause grows.
  harness->advance(3s);
  ASSERT_TRUE(wait_for([&] { return harness->find_text("Tentando de novo em 8 s · tentativa 2").has_value(); }));

  fake.set_down(false);
  ASSERT_TRUE(harness->click_text("Tentar agora")) << "no need to wait for the countdown";
  ASSERT_TRUE(ready());
  EXPECT_TRUE(shows("chat-view"));
}

// Without "keep me signed in", a session that the service forgets while the
// gateway is away ends as any expired one does: the refused refresh on the
// way back leads to the login screen, not to a chat screen left without a
// gateway.
TEST_F(Session, ASessionForgottenWhileTheGatewayIsAwayEndsOnTheLoginScreen) {
  start();
  ASSERT_TRUE(wait_for([&] { return shows("login-view"); }));
  ASSERT_TRUE(type_into("voce@exemplo.com", FakeTegul::email));
  ASSERT_TRUE(type_into("Sua senha", FakeTegul::password));
  ASSERT_TRUE(harness->click_text("Manter conectado neste computador"));
  harness->settle();
  ASSERT_FALSE(login_screen(*state)->keep_signed_in);
  ASSERT_TRUE(harness->click_text("Entrar"));
  ASSERT_TRUE(ready());
  EXPECT_EQ(vault->size(), 0u) << "nothing is stored";

  fake.gateway().last().drop();
  ASSERT_TRUE(wait_for([&] { return chat()->connection_state == 2; })) << "the gateway is reconnecting";
  fake.expire_sessions();
  ASSERT_TRUE(wait_for([&] { return login_screen(*state) != nullptr; }));
  EXPECT_TRUE(harness->find_text("Sessão expirada. Entre novamente.").has_value());
}

// What was being written when the service ended the session is back in the
// composer when the same person signs in again and opens the conversation it
// was written in; never in another conversation, nor for someone else
// signing in on this machine.
TEST_F(Session, AnExpiredSessionKeepsItsDraftForTheSamePersonAndConversation) {
  start();
  const auto sign_in = [&](const char* email, const char* password) {
    ASSERT_TRUE(wait_for([&] { return shows("login-view"); }));
    ASSERT_TRUE(type_into("voce@exemplo.com", email));
    ASSERT_TRUE(type_into("Sua senha", password));
    enter();
    ASSERT_TRUE(ready());
    ASSERT_TRUE(wait_for([&] { return chat()->open_conversation == fake.text_channel().id; }));
  };
  const auto write = [&](const std::string& text) {
    ASSERT_TRUE(harness->find_id("composer-input"));
    harness->click(harness->find_id("composer-input")->center());
    harness->type_text(text);
    harness->settle();
    ASSERT_EQ(chat()->draft, text);
  };
  const auto open_direct = [&] {
    harness->press_key(tk::Key::named(tk::Named::ArrowDown), tk::Modifiers{false, false, true, false, false});
    harness->settle(20ms);
    ASSERT_EQ(chat()->open_conversation, fake.direct().id);
  };

  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::email, FakeTegul::password));
  ASSERT_NO_FATAL_FAILURE(write("rascunho da Ana"));
  fake.expire_sessions();
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  EXPECT_EQ(chat()->draft, "") << "another person never sees it, in the same channel";

  ASSERT_NO_FATAL_FAILURE(open_direct());
  ASSERT_NO_FATAL_FAILURE(write("rascunho do Bruno"));
  fake.expire_sessions();
  ASSERT_NO_FATAL_FAILURE(sign_in(FakeTegul::friend_email, FakeTegul::friend_password));
  EXPECT_EQ(chat()->draft, "") << "not in the channel that opens first";
  ASSERT_NO_FATAL_FAILURE(open_direct());
  EXPECT_EQ(chat()->draft, "rascunho do Bruno") << "back where it was written";
}

// The chat screen's keys reach it from the window, whatever has the focus:
// the shortcut list, the quick switcher and Escape, stepping through the
// conversations and picking a server of the dock by its place.
TEST_F(Session, TheChatScreensShortcutsWorkFromTheWindow) {
  ASSERT_TRUE(vault->write("tegul", "refresh_token", fake.issue_refresh_token()));
  start();
  ASSERT_TRUE(ready());
  const tk::Modifiers ctrl{false, true, false, false, false};
  const tk::Modifiers alt{false, false, true, false, false};
  const auto press = [&](tk::Key key, tk::Modifiers mods) {
    harness->press_key(key, mods);
    harness->release_key(key, mods);
    harness->settle(20ms);
  };
  const auto escape = [&] { press(tk::Key::named(tk::Named::Escape), {}); };

  press(tk::Key::character("/"), ctrl);
  EXPECT_TRUE(chat()->shortcut_list_open);
  escape();
  EXPECT_FALSE(chat()->shortcut_list_open);

  press(tk::Key::character("K"), ctrl);
  EXPECT_TRUE(chat()->switcher.has_value()) << "Ctrl K with Caps Lock";
  escape();
  EXPECT_FALSE(chat()->switcher.has_value());

  press(tk::Key::named(tk::Named::ArrowDown), alt);
  ASSERT_TRUE(chat()->open_conversation.has_value());
  EXPECT_EQ(*chat()->open_conversation, fake.direct().id) << "down from a server opens the first conversation";
  EXPECT_TRUE(chat()->home_selected);

  press(tk::Key::character("1"), ctrl);
  EXPECT_FALSE(chat()->home_selected);
  ASSERT_TRUE(chat()->selected_server.has_value());
  EXPECT_EQ(*chat()->selected_server, fake.server().id);
  EXPECT_TRUE(harness->find_text(fake.server().name).has_value()) << "its header is drawn";
  press(tk::Key::character("2"), ctrl);
  EXPECT_EQ(*chat()->selected_server, fake.second_server().id);
  EXPECT_TRUE(harness->find_text(fake.second_server().name).has_value()) << "its header is drawn";
  press(tk::Key::character("3"), ctrl);
  EXPECT_EQ(*chat()->selected_server, fake.second_server().id) << "no third server: nothing changes";
}

}  // namespace
}  // namespace tegul::app
