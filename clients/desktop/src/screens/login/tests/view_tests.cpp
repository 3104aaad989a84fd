// The login screen driven as a person would: fields found by their labels
// and placeholders, typing, Enter, clicks; the username check waits for the
// typing to pause on the harness clock, and the service's answers are
// delivered by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "screens/login/view.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace tegul::login {
namespace {

using namespace std::chrono_literals;

// The service's answers: to a username check, and a failed sign-in (the
// core then clears busy and shows the error's text).
struct Checked {
  std::string name;
  UsernameCheckResult result;
};
struct SignInFailed {
  std::string text;
};
using Msg = std::variant<LoginMessage, Checked, SignInFailed>;

// What the program started, and its form after the last update.
struct Seen {
  std::vector<std::string> checks;
  std::vector<LoginSubmission> submissions;
  LoginState form;
};

tk::Application<LoginState, Msg> login_program(tk::Size size, std::shared_ptr<Seen> seen) {
  tk::Application<LoginState, Msg> app;
  app.boot = [size] {
    tk::window::Settings s;
    s.size = size;
    return std::pair{login_state_fresh(), tk::window::open(s).discard<Msg>()};
  };
  app.update = [seen](LoginState& form, Msg m) -> tk::Task<Msg> {
    tk::Task<Msg> task;
    if (auto* failed = std::get_if<SignInFailed>(&m)) {
      form.busy = false;
      form.error = failed->text;
    } else {
      LoginMessage message =
          std::holds_alternative<Checked>(m)
              ? LoginMessage{message::UsernameChecked{std::get<Checked>(m).name, std::get<Checked>(m).result}}
              : std::get<LoginMessage>(std::move(m));
      LoginCommand command = login_update(form, std::move(message));
      if (auto* later = std::get_if<command::CheckLater>(&command)) {
        task = tk::time::delay(350ms).map(
            [name = later->name](tk::Instant) { return Msg{LoginMessage{message::UsernameCheckDue{name}}}; });
      }
      if (auto* now = std::get_if<command::CheckNow>(&command)) seen->checks.push_back(now->name);
      if (auto* submit = std::get_if<command::Submit>(&command)) seen->submissions.push_back(submit->submission);
    }
    seen->form = form;
    return task;
  };
  app.view = [](LoginState& form, tk::WindowId) -> tk::Element<Msg> {
    return tk::responsive<Msg>([form](tk::Size s) {
      return login_view(form, s.width, s.height).map([](LoginMessage m) { return Msg{std::move(m)}; });
    });
  };
  return app;
}

records::UsernameCheck answer(std::string name, bool available) {
  records::UsernameCheck check;
  check.username = std::move(name);
  check.valid = true;
  check.available = available;
  if (!available) check.suggestions = {"ana.b", "ana_2"};
  return check;
}

class LoginScreen : public ::testing::Test {
 protected:
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  tk::testing::Harness h{login_program({1280, 800}, seen)};

  // Clicks the field under a label and types into it, replacing its value.
  void type_under_label(const std::string& label, const std::string& text) {
    auto at = h.find_text(label);
    ASSERT_TRUE(at) << label;
    h.click({at->x + 30, at->bottom() + 6 + 21});  // 6 px under the label, the middle of the field
    replace_with(text);
  }
  // Clicks the field with this placeholder and types into it.
  void type_into(const std::string& placeholder, const std::string& text) {
    ASSERT_TRUE(h.click_text(placeholder)) << placeholder;
    replace_with(text);
  }
  void replace_with(const std::string& text) {
    tk::Modifiers ctrl;
    ctrl.ctrl = true;
    h.press_key(tk::Key::character("a"), ctrl);
    h.press_key(tk::Key::named(tk::Named::Backspace));
    h.type_text(text);
  }
  void enter() { h.press_key(tk::Key::named(tk::Named::Enter)); }
  bool shows(const std::string& text) { return h.find_text(text).has_value(); }
  const LoginState& form() { return seen->form; }
  void to_registration() { ASSERT_TRUE(h.click_text("Criar conta")); }
  // A complete, valid registration form waiting for its name check.
  void fill_registration(const std::string& username = "ana.lima") {
    to_registration();
    type_under_label("Nome exibido", "Ana Lima");
    type_into("seu.nome", username);
    type_into("voce@exemplo.com", "ana@example.com");
    type_into("Sua senha", "uma frase bem longa");
  }
};

TEST_F(LoginScreen, SignInTypesIntoEachFieldAndSubmitsWithTheButton) {
  EXPECT_TRUE(shows("Chega mais."));
  EXPECT_TRUE(shows("Manter conectado neste computador"));
  EXPECT_FALSE(shows("Nome exibido"));
  type_under_label("E-mail", "ana@example.com");
  type_under_label("Senha", "segredo");
  EXPECT_EQ(form().email, "ana@example.com");
  EXPECT_EQ(form().password, "segredo");
  ASSERT_TRUE(h.click_text("Manter conectado neste computador"));  // ticked in a fresh form
  EXPECT_FALSE(form().keep_signed_in);
  ASSERT_TRUE(h.click_text("Entrar"));
  ASSERT_EQ(seen->submissions.size(), 1u);
  const LoginSubmission& sent = seen->submissions[0];
  EXPECT_EQ(sent.email, "ana@example.com");
  EXPECT_EQ(sent.password, "segredo");
  EXPECT_FALSE(sent.register_);
  EXPECT_FALSE(sent.keep_signed_in);
}

TEST_F(LoginScreen, EnterInEitherSignInFieldSubmits) {
  for (const char* placeholder : {"voce@exemplo.com", "Sua senha"}) {
    type_into("voce@exemplo.com", "ana@example.com");
    type_into("Sua senha", "segredo");
    ASSERT_TRUE(h.click_text(placeholder));
    const std::size_t before = seen->submissions.size();
    enter();
    EXPECT_EQ(seen->submissions.size(), before + 1) << placeholder;
    h.deliver(Msg{SignInFailed{"E-mail ou senha incorretos."}});  // ready again
  }
}

TEST_F(LoginScreen, SwitchingModesKeepsWhatWasTyped) {
  type_into("voce@exemplo.com", "ana@example.com");
  type_into("Sua senha", "segredo");
  to_registration();
  EXPECT_TRUE(shows("Vem pra tegul."));
  EXPECT_TRUE(shows("Nome exibido"));
  EXPECT_TRUE(shows("10 a 128 caracteres. Frases longas são as mais fortes."));
  EXPECT_TRUE(shows("Ao criar a conta, você aceita os Termos de uso e a Política de privacidade."));
  EXPECT_FALSE(shows("Manter conectado neste computador"));
  EXPECT_TRUE(shows("Já tem conta?"));
  type_under_label("Nome exibido", "Ana Lima");
  EXPECT_EQ(form().username.value, "ana.lima");  // proposed from the display name
  ASSERT_TRUE(h.click_text("Entrar"));           // the link back
  EXPECT_TRUE(shows("Chega mais."));
  EXPECT_EQ(form().email, "ana@example.com");
  EXPECT_EQ(form().password, "segredo");
  EXPECT_EQ(form().display_name, "Ana Lima");
}

TEST_F(LoginScreen, EveryFieldCheckShowsItsText) {
  ASSERT_TRUE(h.click_text("Entrar"));
  EXPECT_TRUE(shows("Preencha todos os campos."));
  EXPECT_TRUE(seen->submissions.empty());

  to_registration();
  EXPECT_FALSE(shows("Preencha todos os campos."));  // switching clears the error
  type_into("voce@exemplo.com", "ana@example.com");
  type_into("Sua senha", "uma frase bem longa");
  type_under_label("Nome exibido", " A ");
  type_into("seu.nome", "ab");
  EXPECT_TRUE(shows("Use de 3 a 20 caracteres."));  // the username's own line, at once
  ASSERT_TRUE(h.click_text("Criar conta"));
  EXPECT_TRUE(shows("O nome exibido deve ter de 2 a 32 caracteres."));

  type_under_label("Nome exibido", "Ana Lima");
  ASSERT_TRUE(h.click_text("Criar conta"));
  EXPECT_EQ(form().error, "Use de 3 a 20 caracteres.");

  type_into("seu.nome", "ana.lima");
  ASSERT_TRUE(h.click_text("Criar conta"));
  EXPECT_EQ(form().error, "Conferindo…");  // still being checked

  h.advance(350ms);
  h.deliver(Msg{Checked{"ana.lima", answer("ana.lima", false)}});
  EXPECT_TRUE(shows("@ana.lima já está em uso."));
  ASSERT_TRUE(h.click_text("Criar conta"));
  EXPECT_EQ(form().error, "@ana.lima já está em uso.");

  type_into("seu.nome", "");
  ASSERT_TRUE(h.click_text("Criar conta"));
  EXPECT_EQ(form().error, "Preencha todos os campos.");
  EXPECT_TRUE(seen->submissions.empty());
}

TEST_F(LoginScreen, TheNameIsCheckedOnlyOnceTypingPausesAndStaleAnswersAreDropped) {
  to_registration();
  type_into("seu.nome", "ana");
  h.advance(200ms);
  h.type_text("b");  // "anab" before the pause ends
  h.advance(200ms);
  EXPECT_TRUE(seen->checks.empty());  // the first pause found another name
  EXPECT_TRUE(shows("Conferindo…"));
  h.advance(150ms);
  EXPECT_EQ(seen->checks, (std::vector<std::string>{"anab"}));

  h.deliver(Msg{Checked{"ana", answer("ana", true)}});  // late, for a name no longer there
  EXPECT_TRUE(shows("Conferindo…"));
  h.deliver(Msg{Checked{"anab", answer("anab", false)}});
  EXPECT_TRUE(shows("@anab já está em uso."));
  EXPECT_TRUE(shows("Que tal:"));
  // A suggestion is checked at once, without the pause.
  ASSERT_TRUE(h.click_text("@ana.b"));
  EXPECT_EQ(seen->checks, (std::vector<std::string>{"anab", "ana.b"}));
  EXPECT_EQ(form().username.value, "ana.b");
}

TEST_F(LoginScreen, RegistrationSubmitsOnceTheNameIsFreeFromEveryField) {
  fill_registration();
  h.advance(350ms);
  h.deliver(Msg{Checked{"ana.lima", answer("ana.lima", true)}});
  EXPECT_TRUE(shows("@ana.lima está livre."));
  for (const char* placeholder : {"Como aparece nas conversas", "seu.nome", "voce@exemplo.com", "Sua senha"}) {
    ASSERT_TRUE(h.click_text(placeholder));
    const std::size_t before = seen->submissions.size();
    enter();
    ASSERT_EQ(seen->submissions.size(), before + 1) << placeholder;
    EXPECT_TRUE(shows("Aguarde…"));
    h.deliver(Msg{SignInFailed{"Sem conexão com o servidor."}});
    if (std::string(placeholder) == "seu.nome") {
      // Touching the name field typed nothing: the name stays free.
      EXPECT_EQ(form().username.status, UsernameStatus::Free);
    }
  }
  const LoginSubmission& sent = seen->submissions.back();
  EXPECT_TRUE(sent.register_);
  EXPECT_EQ(sent.username, "ana.lima");
  EXPECT_EQ(sent.display_name, "Ana Lima");
  EXPECT_EQ(sent.email, "ana@example.com");
}

TEST_F(LoginScreen, WhileBusyNothingStartsAndAServiceErrorShowsItsLine) {
  type_into("voce@exemplo.com", "ana@example.com");
  type_into("Sua senha", "segredo");
  enter();
  ASSERT_EQ(seen->submissions.size(), 1u);
  EXPECT_TRUE(shows("Aguarde…"));
  EXPECT_FALSE(shows("Entrar"));
  ASSERT_TRUE(h.click_text("Aguarde…"));  // a disabled button
  enter();
  EXPECT_EQ(seen->submissions.size(), 1u);

  h.deliver(Msg{SignInFailed{"E-mail ou senha incorretos."}});
  EXPECT_TRUE(shows("E-mail ou senha incorretos."));
  EXPECT_TRUE(shows("Entrar"));
  // The error box stands between the password and the checkbox.
  EXPECT_GT(h.find_text("E-mail ou senha incorretos.")->y, h.find_text("Senha")->y);
  EXPECT_LT(h.find_text("E-mail ou senha incorretos.")->y, h.find_text("Manter conectado neste computador")->y);
  ASSERT_TRUE(h.click_text("Entrar"));
  EXPECT_EQ(seen->submissions.size(), 2u);
}

TEST_F(LoginScreen, TabStepsFromTheEmailToThePasswordWithNoFieldFocusedBefore) {
  h.type_text("x");
  EXPECT_EQ(form().email, "") << "no field takes the keys before a click";
  type_into("voce@exemplo.com", "ana@example.com");
  h.press_key(tk::Key::named(tk::Named::Tab));
  h.type_text("segredo");
  EXPECT_EQ(form().email, "ana@example.com");
  EXPECT_EQ(form().password, "segredo") << "Tab went on to the password";
  h.press_key(tk::Key::named(tk::Named::Tab));
  h.type_text("!");
  EXPECT_EQ(form().email, "ana@example.com!") << "and from the last field back to the first";
  enter();
  EXPECT_EQ(seen->submissions.size(), 1u);
}

TEST_F(LoginScreen, TheEyeShowsAndHidesThePassword) {
  // Whether the password field, focused, tells the input method it is one.
  const auto masked = [&]() -> std::optional<bool> {
    if (!h.click_text("Sua senha")) return std::nullopt;
    h.frame();
    const auto im = h.input_method(h.main());
    return im ? std::optional(im->secure) : std::nullopt;
  };
  type_into("Sua senha", "segredo");
  EXPECT_FALSE(form().show_password);
  EXPECT_EQ(masked(), true);
  const auto field = h.find_text("Sua senha");
  ASSERT_TRUE(field);
  h.click({field->right() - 20, field->center().y});  // the eye at the field's right end
  EXPECT_TRUE(form().show_password);
  EXPECT_EQ(form().password, "segredo");
  EXPECT_EQ(masked(), false);
  h.click({field->right() - 20, field->center().y});
  EXPECT_FALSE(form().show_password);
  EXPECT_EQ(masked(), true);
}

TEST(LoginLayout, TheCardStandsRightOnWideWindowsAndScrollsOnLowOnes) {
  struct Case {
    tk::Size window;
    bool at_right;
  };
  for (const Case& c : {Case{{960, 700}, true}, Case{{959, 700}, false}, Case{{1280, 640}, true}}) {
    auto seen = std::make_shared<Seen>();
    tk::testing::Harness h(login_program(c.window, seen));
    const auto title = h.find_text("Chega mais.");
    ASSERT_TRUE(title);
    // The card is 440 wide with 38 px of padding; its left edge is 38 px left of the title.
    const float card_left = title->x - 38;
    if (c.at_right)
      EXPECT_FLOAT_EQ(card_left + 440, c.window.width - 96) << c.window.width;
    else
      EXPECT_NEAR(card_left, (c.window.width - 440) / 2, 1) << c.window.width;
  }
  // From 640 pixels of height the card is centred in the window; below, the
  // form starts 24 px from the top (plus the card's own 34 px).
  auto title_y = [](float height) {
    auto seen = std::make_shared<Seen>();
    tk::testing::Harness h(login_program({1280, height}, seen));
    return h.find_text("Chega mais.")->y;
  };
  EXPECT_FLOAT_EQ(title_y(800) - title_y(640), 80);
  EXPECT_FLOAT_EQ(title_y(639), 24 + 34);
  // Below 640 pixels of height the form scrolls: its end can be brought into view.
  auto seen = std::make_shared<Seen>();
  tk::testing::Harness low(login_program({1280, 400}, seen));
  const auto link = low.find_text("Criar conta");
  ASSERT_TRUE(link);
  EXPECT_GT(link->y, 400);
  low.scroll({640, 200}, tk::ScrollDelta{tk::ScrollDelta::Unit::Pixels, 0, -400});
  EXPECT_LT(low.find_text("Criar conta")->bottom(), 400);
}

}  // namespace
}  // namespace tegul::login
