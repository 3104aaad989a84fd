// The account dialogs of the settings in process, from the window to the
// fake service and back: a password change the service refuses, then one it
// takes, and the sign-out from the user menu to a fresh login screen with
// nothing left in the vault.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "road.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

// Drives the program in process through Road's harness by clicks, typed text and keys, waits for
// the screen to answer, then checks the requests the fake service got. The test holds the vault
// together with Road, so it can read what signing in and out leaves there.
class SettingsApp : public ::testing::Test {
 protected:
  // Declared before the road, whose initializer takes it; members are built in this order, and the
  // reference to the fake needs the road built first.
  std::shared_ptr<plat::vault::MemoryVault> vault = std::make_shared<plat::vault::MemoryVault>();
  Road road{vault};
  FakeTegul& fake = road.fake;

  // Counts from the start of the test, refused requests included, so expected numbers add up
  // across steps.
  std::size_t asked(const std::string& method, const std::string& path) {
    return fake.service().requests_to(method, path).size();
  }
  // The click puts the focus in the field the text is meant for. A failed assertion here only
  // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop too.
  void type_into(const std::string& id, const std::string& text) {
    ASSERT_TRUE(road.harness->click_id(id)) << id;
    road.harness->type_text(text);
  }
  // The password dialog filled in and sent with Enter.
  void change_password(const std::string& current, const std::string& next) {
    // The new password and its repeat are the same text, so only the current one can be wrong.
    ASSERT_NO_FATAL_FAILURE(type_into("current-password", current));
    ASSERT_NO_FATAL_FAILURE(type_into("new-password", next));
    ASSERT_NO_FATAL_FAILURE(type_into("repeat-password", next));
    road.press_enter();
  }
};

TEST_F(SettingsApp, ChangesThePasswordAtTheServiceAndSignsOutToAFreshLoginScreen) {
  road.start();
  road.sign_in_by_typing(true);
  ASSERT_TRUE(road.ready());
  // Without a token here, the empty vault at the end would prove nothing.
  ASSERT_TRUE(vault->read("tegul", "refresh_token")) << "kept signed in";
  ASSERT_TRUE(road.harness->click_id("own-avatar"));
  ASSERT_TRUE(road.harness->click_text("Configurações"));
  ASSERT_TRUE(road.harness->click_text("Conta"));
  ASSERT_TRUE(road.harness->click_text("Alterar"));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_id("current-password"); }));

  const std::string path = "/api/users/@me/password";
  const std::string next = "uma frase longa de senha nova";
  ASSERT_NO_FATAL_FAILURE(change_password("senha-que-nao-e", next));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_text("A senha atual não confere."); })) << "the service's refusal";
  EXPECT_EQ(asked("PUT", path), 1u);
  EXPECT_TRUE(road.shows_id("current-password")) << "the dialog stays for another try";

  road.harness->press_key(tk::Key::named(tk::Named::Escape));
  road.harness->settle(std::chrono::milliseconds(20));
  const chat::AccountDialogs& dialogs = road.chat()->account_dialogs;
  EXPECT_TRUE(dialogs.current_password.empty() && dialogs.new_password.empty() && dialogs.repeat_password.empty())
      << "closing the dialog forgets what was typed";
  ASSERT_TRUE(road.harness->click_text("Alterar"));
  // The reopened fields start empty, so this text is not added to the refused attempt's.
  ASSERT_NO_FATAL_FAILURE(change_password(FakeTegul::password, next));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_text("Senha trocada. As outras sessões foram encerradas."); }));
  // One refused request and one accepted: 1 + 1 = 2.
  EXPECT_EQ(asked("PUT", path), 2u);
  EXPECT_FALSE(road.shows_id("current-password"));
  EXPECT_TRUE(road.chat()->account_dialogs.new_password.empty());

  // The dialog is already gone, so this Escape leaves the settings and makes the avatar reachable.
  road.harness->press_key(tk::Key::named(tk::Named::Escape));
  road.harness->settle(std::chrono::milliseconds(20));
  ASSERT_TRUE(road.harness->click_id("own-avatar"));
  ASSERT_TRUE(road.harness->click_text("Sair da conta"));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_text("Sair da conta?"); }));
  EXPECT_EQ(asked("POST", "/api/users/@me/logout"), 0u) << "nothing before the confirmation";
  ASSERT_TRUE(road.harness->click_text("Sair"));
  ASSERT_TRUE(road.wait_for([&] { return road.shows_id("login-view"); }));
  // Waited for, since the login screen may show before the request is recorded.
  EXPECT_TRUE(road.wait_for([&] { return asked("POST", "/api/users/@me/logout") == 1; }));
  EXPECT_TRUE(road.shows_text("voce@exemplo.com")) << "an empty login form";
  EXPECT_FALSE(vault->read("tegul", "refresh_token")) << "nothing left in the vault";
}

}  // namespace
}  // namespace tegul::e2e
