#pragma once
// The login screen's state and update: one form that signs in to an
// existing account or creates a new one. The update changes the form and
// says what the application should start: a delayed or an immediate username
// check, or the sign-in or registration itself. No toolkit here; the view
// reads the state and sends the messages below.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "screens/username/username.hpp"

namespace tegul::login {

using username::UsernameCheckResult;
using username::UsernameField;
using username::UsernameStatus;

// Keeps the window-size picture behind the login screen while a login form
// exists: when the last form goes (the login screen is left), the picture is
// let go, and the view makes it again if a login screen comes back. Copies
// hold too, and all holds are alike.
class BackdropHold {
 public:
  BackdropHold();
  BackdropHold(const BackdropHold&);
  BackdropHold& operator=(const BackdropHold&) { return *this; }  // both hold already
  ~BackdropHold();
  friend bool operator==(const BackdropHold&, const BackdropHold&) { return true; }

  // What letting go means, set by the view that makes the picture.
  static void on_last_release(void (*release)());
};

struct LoginState {
  std::string display_name;  // as typed; create-account mode only
  UsernameField username;
  bool username_edited = false;  // typed or picked: display-name edits no longer propose one
  std::string email;             // as typed
  std::string password;          // as typed, never trimmed, never logged
  std::optional<std::string> error;
  bool register_ = false;  // create-account mode; false signs in
  bool keep_signed_in = true;
  bool show_password = false;
  bool busy = false;  // a submission is under way
  BackdropHold backdrop;
};

// A fresh form, with the error box showing `error` when given.
LoginState login_state_fresh(std::optional<std::string> error = std::nullopt);

// The form's messages, in their fixed order.
namespace message {
struct DisplayNameChanged {
  std::string text;
};
struct UsernameChanged {
  std::string text;
};
// The 350 ms pause after a keystroke has passed for this name.
struct UsernameCheckDue {
  std::string name;
};
struct UsernameChecked {
  std::string name;
  UsernameCheckResult result;
};
struct UsernameSuggestionPicked {
  std::string name;
};
struct EmailChanged {
  std::string text;
};
struct PasswordChanged {
  std::string text;
};
struct KeepSignedInSet {
  bool on = true;
};
struct ShowPasswordToggled {};
struct ModeToggled {};
struct Submit {};
}  // namespace message

using LoginMessage =
    std::variant<message::DisplayNameChanged, message::UsernameChanged, message::UsernameCheckDue,
                 message::UsernameChecked, message::UsernameSuggestionPicked, message::EmailChanged,
                 message::PasswordChanged, message::KeepSignedInSet, message::ShowPasswordToggled,
                 message::ModeToggled, message::Submit>;

// What a submission sends; the sign-in or registration task trims the
// username, e-mail and display name again and uses only what its request
// carries. Holds the password: never logged.
struct LoginSubmission {
  std::string username;
  std::string display_name;  // trimmed
  std::string email;
  std::string password;
  bool register_ = false;
  bool keep_signed_in = true;
};

// What the application starts after an update.
namespace command {
struct CheckLater {  // wait 350 ms, then deliver UsernameCheckDue with the name
  std::string name;
};
struct CheckNow {  // ask the service, then deliver UsernameChecked
  std::string name;
};
struct Submit {  // sign in or create the account; the answer arrives as `authed`
  LoginSubmission submission;
};
}  // namespace command
using LoginCommand = std::variant<std::monostate, command::CheckLater, command::CheckNow, command::Submit>;

LoginCommand login_update(LoginState& state, LoginMessage message);

// Nothing for a display name of 2 to 32 characters once trimmed, else
// "O nome exibido deve ter de 2 a 32 caracteres.".
std::optional<std::string> display_name_problem(std::string_view text);

// "Escolha um nome de usuário livre."
std::string free_username_hint();

}  // namespace tegul::login
