/*
 * Runs the login form's logic without a window, a clock or a service. Each test sends messages to
 * login_update, which changes the LoginState in place and returns a LoginCommand saying what the
 * caller has to start, if anything. The tests stand in for that caller: they send the end of a
 * typing pause or the service's answer themselves, in an order of their choosing, late ones
 * included. Where a state would take many messages to reach, they write the field directly.
 */
#include <gtest/gtest.h>

#include "screens/login/login.hpp"

namespace tegul::login {
namespace {

using namespace message;

// The pointer leads into the command itself. A test that reads the name therefore keeps the
// command in a variable; a mere check for null can take the temporary from login_update. The two
// helpers below work the same way.
const std::string* check_later(const LoginCommand& c) {
  const auto* later = std::get_if<command::CheckLater>(&c);
  return later ? &later->name : nullptr;
}
const std::string* check_now(const LoginCommand& c) {
  const auto* now = std::get_if<command::CheckNow>(&c);
  return now ? &now->name : nullptr;
}
const LoginSubmission* submitted(const LoginCommand& c) {
  const auto* s = std::get_if<command::Submit>(&c);
  return s ? &s->submission : nullptr;
}
// An empty command means the caller has nothing to start; the form may still have changed, for
// example by gaining an error.
bool nothing(const LoginCommand& c) { return std::holds_alternative<std::monostate>(c); }

records::UsernameCheck free_answer(std::string name) { return {std::move(name), true, true, std::nullopt, {}}; }

TEST(Login, AFreshFormSignsInAndKeepsTheUserSignedIn) {
  const LoginState s = login_state_fresh();
  EXPECT_FALSE(s.register_);
  EXPECT_TRUE(s.keep_signed_in);
  EXPECT_FALSE(s.busy);
  EXPECT_FALSE(s.show_password);
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.username.status, UsernameStatus::Idle);
  // The text passed in becomes the form's first error, so a form can open with a reason already on
  // it.
  EXPECT_EQ(login_state_fresh("Sessão expirada. Entre novamente.").error, "Sessão expirada. Entre novamente.");
}

TEST(Login, AUsernameIsCheckedOnlyOnceTypingPauses) {
  LoginState s = login_state_fresh();
  // Two characters are too few, which the form can tell by itself: the problem shows at once and
  // no check is asked for.
  EXPECT_TRUE(nothing(login_update(s, UsernameChanged{"ab"})));
  EXPECT_EQ(s.username.status, UsernameStatus::Problem);
  EXPECT_TRUE(s.username_edited);

  // Each change returns its own delayed check and none is cancelled. The name carried along
  // decides later whether a pause or an answer still belongs to the field.
  ASSERT_TRUE(check_later(login_update(s, UsernameChanged{"ana"})));
  ASSERT_TRUE(check_later(login_update(s, UsernameChanged{"anab"})));
  EXPECT_EQ(s.username.status, UsernameStatus::Checking);
  // The first pause finds another name in the field and is dropped.
  EXPECT_TRUE(nothing(login_update(s, UsernameCheckDue{"ana"})));
  const LoginCommand now = login_update(s, UsernameCheckDue{"anab"});
  ASSERT_TRUE(check_now(now));
  EXPECT_EQ(*check_now(now), "anab");

  // A late answer for the older name changes nothing; the current one applies.
  login_update(s, UsernameChecked{"ana", free_answer("ana")});
  EXPECT_EQ(s.username.status, UsernameStatus::Checking);
  login_update(s, UsernameChecked{"anab", free_answer("anab")});
  EXPECT_EQ(s.username.status, UsernameStatus::Free);
  // A pause that arrives after the answer asks nothing more.
  EXPECT_TRUE(nothing(login_update(s, UsernameCheckDue{"anab"})));

  // A picked suggestion is complete, so it skips the pause and asks for the check at once.
  const LoginCommand picked = login_update(s, UsernameSuggestionPicked{"ana.b"});
  ASSERT_TRUE(check_now(picked));
  EXPECT_EQ(*check_now(picked), "ana.b");
}

TEST(Login, TheDisplayNameProposesAUsernameUntilOneIsTyped) {
  LoginState s = login_state_fresh();
  s.register_ = true;
  const LoginCommand first = login_update(s, DisplayNameChanged{"Ana Souza"});
  ASSERT_TRUE(check_later(first));
  // The proposed name goes through the same delayed check as a typed one.
  EXPECT_EQ(*check_later(first), "ana.souza");
  EXPECT_EQ(s.display_name, "Ana Souza");

  // Emptying the display name also empties the proposal. The status goes back to Idle, not to
  // Problem as for a typed name that is too short.
  EXPECT_TRUE(nothing(login_update(s, DisplayNameChanged{""})));
  EXPECT_EQ(s.username.value, "");
  EXPECT_EQ(s.username.status, UsernameStatus::Idle);

  // From here on the username belongs to the user: a new display name neither replaces it nor
  // starts another check.
  login_update(s, UsernameChanged{"minha"});
  EXPECT_TRUE(nothing(login_update(s, DisplayNameChanged{"Outra Pessoa"})));
  EXPECT_EQ(s.username.value, "minha");
  EXPECT_EQ(s.display_name, "Outra Pessoa");
}

TEST(Login, SigningInChecksOnlyTheEmailAndThePassword) {
  LoginState s = login_state_fresh();
  EXPECT_TRUE(nothing(login_update(s, Submit{})));
  EXPECT_EQ(s.error, "Preencha todos os campos.");

  // Spaces alone count as an empty e-mail, though a filled-in one is passed on untrimmed below.
  login_update(s, EmailChanged{"   "});
  login_update(s, PasswordChanged{"segredo"});
  login_update(s, Submit{});
  EXPECT_EQ(s.error, "Preencha todos os campos.");
  EXPECT_FALSE(s.busy);

  // Spaces make a password; the e-mail goes as typed (the task trims it).
  login_update(s, EmailChanged{" ana@exemplo.com "});
  login_update(s, PasswordChanged{"   "});
  login_update(s, KeepSignedInSet{false});
  const LoginCommand c = login_update(s, Submit{});
  ASSERT_TRUE(submitted(c));
  EXPECT_EQ(submitted(c)->email, " ana@exemplo.com ");
  EXPECT_EQ(submitted(c)->password, "   ");
  EXPECT_FALSE(submitted(c)->register_);
  EXPECT_FALSE(submitted(c)->keep_signed_in);
  EXPECT_TRUE(s.busy);
  EXPECT_FALSE(s.error);

  // A second submission while the first runs changes nothing at all.
  s.error = "antes";
  // The planted text shows that a busy form turns the message away before touching the error,
  // which an accepted submission clears.
  EXPECT_TRUE(nothing(login_update(s, Submit{})));
  EXPECT_EQ(s.error, "antes");
}

TEST(Login, CreatingAnAccountNeedsANameAndAUsernameThatMayBeFree) {
  LoginState s = login_state_fresh();
  login_update(s, ModeToggled{});
  login_update(s, EmailChanged{"ana@exemplo.com"});
  login_update(s, PasswordChanged{"segredo"});
  login_update(s, Submit{});
  EXPECT_EQ(s.error, "Preencha todos os campos.");

  struct Case {
    const char* display;
    const char* expected;
  };
  // With the username free and the other fields filled, only the display name can be the reason
  // for the refusals below.
  login_update(s, UsernameChanged{"ana"});
  login_update(s, UsernameChecked{"ana", free_answer("ana")});
  // " A " has three characters but only one once trimmed; the second name has 26 letters and 7
  // digits, 33 in all, one over the limit.
  const Case names[] = {
      {" A ", "O nome exibido deve ter de 2 a 32 caracteres."},
      {"abcdefghijklmnopqrstuvwxyz0123456", "O nome exibido deve ter de 2 a 32 caracteres."},
  };
  for (const Case& c : names) {
    s.display_name = c.display;
    EXPECT_TRUE(nothing(login_update(s, Submit{}))) << c.display;
    EXPECT_EQ(s.error, c.expected) << c.display;
  }

  s.display_name = "abcdefghijklmnopqrstuvwxyz012345";  // 32 characters
  const std::pair<UsernameStatus, const char*> statuses[] = {
      {UsernameStatus::Checking, "Conferindo…"},
      {UsernameStatus::Idle, "Escolha um nome de usuário livre."},
      {UsernameStatus::Taken, "@ana já está em uso."},
  };
  for (const auto& [status, text] : statuses) {
    // Setting the status by hand leaves the rest of the form valid, so each text comes from the
    // status alone. Even Idle refuses, although a name is in the field.
    s.username.status = status;
    EXPECT_TRUE(nothing(login_update(s, Submit{}))) << text;
    EXPECT_EQ(s.error, text);
  }

  // The new password follows the rule of a changed one: refused over 128
  // characters, never cut; the sign-in form takes any password whole.
  s.username.status = UsernameStatus::Free;
  s.password = std::string(129, 'p');
  EXPECT_TRUE(nothing(login_update(s, Submit{})));
  EXPECT_EQ(s.error, "A senha pode ter até 128 caracteres.");
  EXPECT_EQ(s.password.size(), 129u);
  // The same 129 characters that were just refused must pass unchanged once the form signs in.
  login_update(s, ModeToggled{});
  const LoginCommand signing_in = login_update(s, Submit{});
  ASSERT_TRUE(submitted(signing_in));
  EXPECT_EQ(submitted(signing_in)->password, std::string(129, 'p'));
  // The accepted submission left the form busy, and clearing that is the caller's part. Without
  // this line the last Submit would be ignored.
  s.busy = false;
  login_update(s, ModeToggled{});
  s.password.clear();
  // Each of these characters takes two bytes in UTF-8, so the password is 256 bytes long. It
  // passes only if the limit counts characters.
  for (int i = 0; i < 128; ++i) s.password += "\u00e7";  // 128 characters

  // A check that could not be made does not stop the account: the service decides.
  s.username.status = UsernameStatus::CheckFailed;
  s.display_name = "  Ana  ";
  const LoginCommand c = login_update(s, Submit{});
  ASSERT_TRUE(submitted(c));
  EXPECT_TRUE(submitted(c)->register_);
  // The display name is sent trimmed, unlike the e-mail and the password.
  EXPECT_EQ(submitted(c)->display_name, "Ana");
  EXPECT_EQ(submitted(c)->username, "ana");
}

TEST(Login, SwitchingModeClearsTheErrorAndKeepsWhatWasTyped) {
  LoginState s = login_state_fresh("erro");
  login_update(s, EmailChanged{"ana@exemplo.com"});
  login_update(s, PasswordChanged{"segredo"});
  login_update(s, ShowPasswordToggled{});
  login_update(s, ModeToggled{});
  EXPECT_TRUE(s.register_);
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.email, "ana@exemplo.com");
  EXPECT_EQ(s.password, "segredo");
  // The choice to show the password survives the switch too; of what is checked here, only the
  // mode and the error change.
  EXPECT_TRUE(s.show_password);
  login_update(s, ModeToggled{});
  EXPECT_FALSE(s.register_);
}

}  // namespace
}  // namespace tegul::login
