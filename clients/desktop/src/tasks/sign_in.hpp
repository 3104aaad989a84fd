#pragma once
// The login screen's work: signing in or registering, and the user-name
// check with its pause after typing. These speak to the service without a
// bearer token, never refresh and are not timed.

#include <string>

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// What the login form hands over when it is sent.
struct SignInForm {
  std::string email;
  std::string password;  // never logged; sent as typed
  std::string username;
  std::string display_name;
  bool register_account = false;
  bool keep_signed_in = false;
};

// `authed`: ApiResult<records::AuthResponse>.
using Authed = ApiResult<records::AuthResponse>;

// Sign-in (POST "/api/auth/login") or registration (POST "/api/auth/register").
// A sign-in sets the keep-signed-in choice before anything is sent; a success
// hands the new tokens to the client, which stores or deletes the refresh
// token by that choice.
AppTask auth_task(net::ApiClient client, SignInForm form);

}  // namespace tegul::tasks
