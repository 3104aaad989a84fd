/*
 * Turns the login form into one request, either a registration or a sign-in, and decodes both
 * answers the same way. Tokens reach the client only after an answer has been decoded.
 */
#include "tasks/sign_in.hpp"

#include "models/unicode.hpp"
#include "net/api/bodies.hpp"
#include "net/api/decode.hpp"

namespace tegul::tasks {
namespace {

using models::trim_white_space;

plat::rt::Task<Authed> sign_in_or_register(net::ApiClient client, SignInForm form) {
  std::string body;
  std::string path;
  if (form.register_account) {
    // The password is the one field passed on untrimmed, here and in the sign-in below, since
    // spaces may belong to it.
    net::RegisterRequest request{std::string(trim_white_space(form.username)), std::string(trim_white_space(form.email)),
                                 form.password, std::string(trim_white_space(form.display_name))};
    net::write_register_body(request, body);
    path = "/api/auth/register";
  } else {
    // Only a sign-in touches this choice; a registration leaves the client's setting as it was.
    net::api_set_persist(client, form.keep_signed_in);
    net::LoginRequest request{std::string(trim_white_space(form.email)), form.password, form.keep_signed_in};
    net::write_login_body(request, body);
    path = "/api/auth/login";
  }
  net::HttpRequest request{"POST", *client.base + path, {{"Content-Type", "application/json"}}, std::move(body)};
  auto answer = co_await send_unauthorised(client, std::move(request));
  if (!answer) co_return tl::unexpected(std::move(answer.error()));
  Authed auth = net::api_decode<records::AuthResponse>(*answer);
  // An answer that cannot be decoded skips this, so the client's tokens stay as they were and the
  // decoding error is returned.
  if (auth) co_await net::api_tokens_set(client, *auth);
  co_return auth;
}

plat::rt::Task<AppMessage> auth_body(net::ApiClient client, SignInForm form) {
  co_return result_message(AppMessageKind::authed, co_await sign_in_or_register(std::move(client), std::move(form)));
}

}  // namespace

AppTask auth_task(net::ApiClient client, SignInForm form) { return launch(auth_body(std::move(client), std::move(form))); }

}  // namespace tegul::tasks
