/*
 * Turns each form message into a change of LoginState and at most one command, which the caller
 * carries out; nothing is started here. Username edits pass through username_input_changed, and
 * the name it may return becomes a delayed or an immediate check, whose outcome comes back as a
 * further message. A submission is checked first, then either fills the error box or sets busy and
 * hands out a copy of the form. Apart from that, two atomics shared by all BackdropHold objects
 * count the live ones and keep the function to call when the last is destroyed.
 */
#include "screens/login/login.hpp"

#include <atomic>
#include <utility>

#include "i18n/tr.hpp"
#include "models/limits.hpp"
#include "models/unicode.hpp"

namespace tegul::login {

namespace {

using i18n::tr;
using username::username_input_changed;

// Joins the lambdas into one visitor whose overloads are chosen by message type; a message type
// that no lambda accepts fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

LoginCommand check_later(std::optional<std::string> name) {
  if (!name) return {};
  return command::CheckLater{std::move(*name)};
}

LoginCommand check_now(std::optional<std::string> name) {
  if (!name) return {};
  return command::CheckNow{std::move(*name)};
}

// The first check a submission fails, as the error box words it.
std::optional<std::string> submit_problem(const LoginState& s) {
  const std::string fill_all = tr("Preencha todos os campos.");
  if (models::trim_white_space(s.email).empty() || s.password.empty()) return fill_all;
  // Signing in stops here, so a bad display name or username left over from create-account mode
  // cannot block it.
  if (!s.register_) return std::nullopt;
  if (models::trim_white_space(s.display_name).empty() || s.username.value.empty()) return fill_all;
  if (auto problem = display_name_problem(s.display_name)) return problem;
  const UsernameStatus status = s.username.status;
  // A check that failed does not hold up the registration, but one still running does.
  if (status != UsernameStatus::Free && status != UsernameStatus::CheckFailed) {
    std::string line = username::username_status_text(s.username);
    return line.empty() ? free_username_hint() : line;
  }
  // The new account's password follows the same upper bound as a changed
  // one; the service judges the rest.
  if (models::scalar_count(s.password) > models::password_max_chars) return tr("A senha pode ter até 128 caracteres.");
  return std::nullopt;
}

LoginCommand submit(LoginState& s) {
  if (s.busy) return {};
  if (auto problem = submit_problem(s)) {
    s.error = std::move(problem);
    return {};
  }
  // Makes further Submit messages do nothing; no message handled here clears it again.
  s.busy = true;
  s.error.reset();
  return command::Submit{LoginSubmission{s.username.value, std::string(models::trim_white_space(s.display_name)),
                                         s.email, s.password, s.register_, s.keep_signed_in}};
}

std::atomic<int> backdrop_holds{0};
std::atomic<void (*)()> backdrop_release{nullptr};

}  // namespace

BackdropHold::BackdropHold() { ++backdrop_holds; }
// A copy must count itself, since its destructor will count down: one hold and its copy go 2, 1,
// 0, and only the 0 releases.
BackdropHold::BackdropHold(const BackdropHold&) { ++backdrop_holds; }

BackdropHold::~BackdropHold() {
  // Counting down and testing the result is one atomic step, so two holds destroyed at once cannot
  // both see 0.
  if (--backdrop_holds > 0) return;
  if (auto release = backdrop_release.load()) release();
}

void BackdropHold::on_last_release(void (*release)()) { backdrop_release.store(release); }

LoginState login_state_fresh(std::optional<std::string> error) {
  LoginState state;
  state.error = std::move(error);
  return state;
}

std::optional<std::string> display_name_problem(std::string_view text) {
  // Measured after trimming, so " A " counts as 1 and is refused.
  const std::size_t chars = models::scalar_count(models::trim_white_space(text));
  if (chars >= 2 && chars <= 32) return std::nullopt;
  return tr("O nome exibido deve ter de 2 a 32 caracteres.");
}

std::string free_username_hint() { return tr("Escolha um nome de usuário livre."); }

LoginCommand login_update(LoginState& s, LoginMessage message) {
  return std::visit(
      Overloaded{
          [&](message::DisplayNameChanged& m) -> LoginCommand {
            LoginCommand command;
            if (!s.username_edited) {
              // Must run before the text is moved into the state below, which would leave m.text
              // unspecified.
              command = check_later(username_input_changed(s.username, username::suggest_username(m.text)));
            }
            s.display_name = std::move(m.text);
            return command;
          },
          [&](message::UsernameChanged& m) -> LoginCommand {
            s.username_edited = true;
            return check_later(username_input_changed(s.username, m.text));
          },
          [&](message::UsernameCheckDue& m) -> LoginCommand {
            // Earlier pauses are not called off, so stale ones are dropped here: after "ana" and a
            // quick "anab", the message for "ana" no longer matches and only "anab" is checked.
            if (m.name != s.username.value || s.username.status != UsernameStatus::Checking) return {};
            return command::CheckNow{std::move(m.name)};
          },
          [&](message::UsernameChecked& m) -> LoginCommand {
            username::username_check_apply(s.username, m.name, m.result);
            return {};
          },
          [&](message::UsernameSuggestionPicked& m) -> LoginCommand {
            s.username_edited = true;
            return check_now(username_input_changed(s.username, m.name));
          },
          [&](message::EmailChanged& m) -> LoginCommand {
            s.email = std::move(m.text);
            return {};
          },
          [&](message::PasswordChanged& m) -> LoginCommand {
            s.password = std::move(m.text);
            return {};
          },
          [&](message::KeepSignedInSet& m) -> LoginCommand {
            s.keep_signed_in = m.on;
            return {};
          },
          [&](message::ShowPasswordToggled&) -> LoginCommand {
            s.show_password = !s.show_password;
            return {};
          },
          [&](message::ModeToggled&) -> LoginCommand {
            s.register_ = !s.register_;
            s.error.reset();
            return {};
          },
          [&](message::Submit&) -> LoginCommand { return submit(s); },
      },
      message);
}

}  // namespace tegul::login
