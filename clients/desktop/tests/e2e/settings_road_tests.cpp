// The settings through the real program's window, as a person goes through
// them: the user menu from the own avatar, "Não perturbe", the settings from
// the menu, English chosen in Idioma (the window's texts change at once and
// are still English after the program starts again), high contrast switched
// on, the password changed through its dialog, and the sign-out through its
// confirmation back to the login screen. Each step is clicked where the
// in-process twin, driven the same way, draws it; the fake's record shows the
// requests and screenshots go to the build folder.
#include <any>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"

namespace tegul::e2e {
namespace {

class SettingsRoad : public Program {
 protected:
  // The twin runs in this process: what it changes for the whole process
  // (the language, high contrast) is put back for the tests after it.
  void TearDown() override {
    i18n::set_current_language(settings::Language::pt_br);
    settings::display_settings().appearance.store(appearance_);
    Program::TearDown();
  }

  // Where the twin shows the text (a Portuguese key, with its context or not).
  std::optional<tk::Rect> twin_text(const std::string& portuguese) {
    twin->harness->frame();
    return twin->harness->find_text(i18n::tr_with_context(portuguese));
  }

  // Clicks a point in the twin and then in the window, once the window shows
  // the point as the twin does, and lets the twin settle.
  void click_both(tk::Point at) {
    ASSERT_TRUE(shows_as_twin(at));
    twin->harness->click(at);
    ASSERT_TRUE(screen::click(window, at));
    twin->harness->settle(20ms);
  }
  // The same on the text the twin shows (a Portuguese text in its translation).
  void click_text_both(const std::string& portuguese) {
    const auto at = twin_text(portuguese);
    ASSERT_TRUE(at) << "the twin shows no \"" << i18n::tr_with_context(portuguese) << "\"";
    ASSERT_TRUE(shows_area_as_twin(inside(*at))) << portuguese;
    click_both(at->center());
  }
  void click_id_both(const std::string& id) {
    twin->harness->frame();
    const auto at = twin->harness->find_id(id);
    ASSERT_TRUE(at) << "the twin shows no " << id;
    click_both(at->center());
  }
  void key_both(tk::Named key, const std::string& x_name) {
    twin->harness->press_key(tk::Key::named(key));
    twin->harness->release_key(tk::Key::named(key));
    ASSERT_TRUE(screen::key(x_name));
    twin->harness->settle(20ms);
  }
  // Types into the field of the id in both, and waits until the window
  // shows what the twin shows.
  void type_both(const std::string& id, const std::string& text) {
    ASSERT_NO_FATAL_FAILURE(click_id_both(id));
    twin->harness->type_text(text);
    ASSERT_TRUE(screen::type(text));
    const auto field = twin->harness->find_id(id);
    ASSERT_TRUE(field);
    ASSERT_TRUE(shows_typed_as_twin(field->x));
  }
  // The settings row's switch, at the row's right end, level with the middle
  // of its title and description.
  void click_switch_both(const std::string& title, const std::string& description) {
    const auto t = twin_text(title);
    const auto d = twin_text(description);
    const auto page = twin->harness->find_id("settings-page");
    ASSERT_TRUE(t && d && page) << title;
    click_both({page->x + page->width - 28 - 16 - 20, (t->y + d->y + d->height) / 2});
  }
  // The button of a settings row whose label other rows share: the one
  // level with the row's title.
  void click_row_button_both(const std::string& title, const std::string& button) {
    const auto row = twin_text(title);
    ASSERT_TRUE(row) << title;
    struct Find final : tk::Operation {
      explicit Find(std::string wanted) : wanted(std::move(wanted)) {}
      void text(const std::string*, tk::Rect bounds, const std::string& content) override {
        if (content == wanted) found.push_back(bounds);
      }
      std::any finish() override { return {}; }
      std::string wanted;
      std::vector<tk::Rect> found;
    } find(i18n::tr(button));
    twin->harness->operate(find);
    for (const tk::Rect& r : find.found) {
      if (std::abs(r.center().y - row->bottom()) < 24) return click_both(r.center());
    }
    FAIL() << "no " << button << " beside " << title;
  }
  void save(const std::string& name) { EXPECT_TRUE(screen::save(tk::testing::output_path(name))); }

 private:
  std::uint8_t appearance_ = settings::display_settings().appearance.load();
};

TEST_F(SettingsRoad, ChangesTheStatusLanguageContrastAndPasswordThenSignsOut) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "the program starts again on the session kept in the keyring";
  sign_in_through_the_window(true);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));

  // The own avatar opens the user menu; "Não perturbe" is asked of the service.
  ASSERT_NO_FATAL_FAILURE(click_id_both("own-avatar"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("user-menu"); }));
  ASSERT_NO_FATAL_FAILURE(click_text_both("Não perturbe"));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.to("PUT", "/api/users/@me/status").size() == 1; }));
  EXPECT_EQ(twin->chat()->own_status, chat::OwnStatus::do_not_disturb);
  save("e2e_settings_user_menu.png");

  // The settings from the menu, then Idioma and English: every text of the
  // window changes at once.
  ASSERT_NO_FATAL_FAILURE(click_text_both("Configurações"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("settings-screen"); }));
  ASSERT_NO_FATAL_FAILURE(click_text_both("Idioma"));
  ASSERT_NO_FATAL_FAILURE(click_text_both("English"));
  ASSERT_EQ(i18n::current_language(), static_cast<std::uint8_t>(settings::Language::en));
  for (const char* changed : {"Idioma", "Buscar ou ir para uma conversa", "Aparência"}) {
    const auto at = twin_text(changed);
    ASSERT_TRUE(at) << changed;
    EXPECT_TRUE(shows_area_as_twin(inside(*at))) << changed << " in English";
  }
  save("e2e_settings_english.png");

  // Started again, the program shows the chat in English.
  program->stop();
  start_program();
  ASSERT_TRUE(chat_shown(2));
  ASSERT_NO_FATAL_FAILURE(key_both(tk::Named::Escape, "Escape"));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_id("settings-screen"); }));
  const auto search = twin_text("Buscar ou ir para uma conversa");
  ASSERT_TRUE(search);
  EXPECT_TRUE(shows_area_as_twin(inside(*search))) << "still English after the start";
  save("e2e_settings_restarted.png");

  // High contrast, from Acessibilidade.
  ASSERT_NO_FATAL_FAILURE(click_id_both("own-avatar"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("user-menu"); }));
  ASSERT_NO_FATAL_FAILURE(click_text_both("Configurações"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("settings-screen"); }));
  ASSERT_NO_FATAL_FAILURE(click_text_both("Acessibilidade"));
  ASSERT_NO_FATAL_FAILURE(click_switch_both("Alto contraste", "Bordas e textos fracos ficam mais fortes"));
  ASSERT_TRUE(twin->chat()->prefs.high_contrast);
  const auto heading = twin_text("Alto contraste");
  ASSERT_TRUE(heading);
  EXPECT_TRUE(shows_area_as_twin(inside(*heading))) << "drawn in high contrast";
  save("e2e_settings_high_contrast.png");

  // The password, through its dialog in Conta.
  const std::string new_password = "uma frase bem longa de senha";
  ASSERT_NO_FATAL_FAILURE(click_text_both("Conta"));
  ASSERT_NO_FATAL_FAILURE(click_row_button_both("Senha", "Alterar"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("current-password"); }));
  ASSERT_NO_FATAL_FAILURE(type_both("current-password", FakeTegul::password));
  ASSERT_NO_FATAL_FAILURE(type_both("new-password", new_password));
  ASSERT_NO_FATAL_FAILURE(type_both("repeat-password", new_password));
  save("e2e_settings_password_dialog.png");
  ASSERT_NO_FATAL_FAILURE(key_both(tk::Named::Enter, "Return"));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.to("PUT", "/api/users/@me/password").size() == 1; }));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_id("current-password"); }));
  const auto notice = twin_text("Senha trocada. As outras sessões foram encerradas.");
  ASSERT_TRUE(notice) << "the service took the change";
  EXPECT_TRUE(shows_area_as_twin(inside(*notice)));
  EXPECT_TRUE(twin->chat()->account_dialogs.new_password.empty());
  save("e2e_settings_password_changed.png");

  // The sign-out, from the user menu through its confirmation.
  ASSERT_NO_FATAL_FAILURE(key_both(tk::Named::Escape, "Escape"));
  ASSERT_TRUE(twin->wait_for([&] { return !twin->shows_id("settings-screen"); }));
  ASSERT_NO_FATAL_FAILURE(click_id_both("own-avatar"));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("user-menu"); }));
  ASSERT_NO_FATAL_FAILURE(click_text_both("Sair da conta"));
  ASSERT_TRUE(twin_text("Sair da conta?"));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("POST", "/api/users/@me/logout").empty()) << "nothing before the confirmation";
  save("e2e_settings_sign_out.png");
  ASSERT_NO_FATAL_FAILURE(click_text_both("conta|Sair"));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.to("POST", "/api/users/@me/logout").size() == 1; }));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  const auto email = twin_text("voce@exemplo.com");
  ASSERT_TRUE(email);
  EXPECT_TRUE(shows_area_as_twin(inside(*email))) << "a fresh login screen";
  save("e2e_settings_signed_out.png");

  record = record_of(port);
  ASSERT_TRUE(record);
  for (const char* path : {"/api/users/@me/status", "/api/users/@me/password", "/api/users/@me/logout"}) {
    for (const Asked& a : record->requests)
      if (a.path == path) EXPECT_TRUE(a.bearer) << path;
  }
  EXPECT_FALSE(stored_session()) << "signed out: nothing left in the vault";
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record, {new_password});
}

}  // namespace
}  // namespace tegul::e2e
