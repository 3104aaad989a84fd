// Sign-in and registration against the fake service: the bodies as sent, the
// keep-signed-in choice and the stored refresh token, and the failures.

#include "support.hpp"
#include "tasks/sign_in.hpp"

namespace tegul::tasks::testing {
namespace {

class SignIn : public TaskTest {
 protected:
  // The form's values are, in order: email, password, username, display name, whether to register,
  // and whether to stay signed in. The last two are bare booleans, so swapping them would still
  // compile.
  Authed submit(SignInForm form) {
    const AppMessage got = run_one(auth_task(client, std::move(form)));
    EXPECT_EQ(got.kind, AppMessageKind::authed);
    return payload<Authed>(got);
  }
  // Reads the choice from the client's shared token state, under the lock that guards it.
  bool persist() {
    std::lock_guard guard(client.tokens->lock);
    return client.tokens->state.persist;
  }
};

TEST_F(SignIn, SendsTheTrimmedEmailAndTheExactPasswordAndKeepsTheTokensByTheChoice) {
  // Both rounds use one client, so the second login starts while "A2" from the first is still
  // held. The missing Authorization header is thus checked for a signed-in client too.
  for (bool keep : {true, false}) {
    // An old token is put back before each round. Without it, the second round could not tell a
    // removed token from one that was never there.
    store->stored = "antigo";
    store->calls.clear();
    service.queue("POST", "/api/auth/login", FakeResponse::json(200, auth_body("A2", "R2")));
    // The space and the tab around the email must go, while the spaces around the password belong
    // to it and are sent as typed.
    const Authed got = submit({" ana@x.com\t", " s3nha ", "", "", false, keep});
    ASSERT_TRUE(got) << got.error().debug();
    EXPECT_EQ(got->user.username, "ana");
    const FakeRequest sent = service.requests().back();
    EXPECT_FALSE(sent.header("Authorization"));
    EXPECT_FALSE(sent.header("Idempotency-Key"));
    EXPECT_EQ(sent.body, std::string(R"({"email":"ana@x.com","password":" s3nha ","keep_signed_in":)") +
                             (keep ? "true" : "false") + "}");
    EXPECT_EQ(net::api_token_get(client), "A2");
    EXPECT_EQ(persist(), keep);
    if (keep) {
      EXPECT_EQ(store->stored, "R2") << "the new refresh token replaces the stored one";
    } else {
      EXPECT_FALSE(store->stored) << "an earlier stored token goes once new tokens arrive";
    }
  }
}

TEST_F(SignIn, RegistrationSendsEveryFieldTrimmedAndLeavesTheChoiceAlone) {
  // Set to true while the form below says false, so the check further down would notice if
  // registration took over the form's choice.
  net::api_set_persist(client, true);
  service.on("POST", "/api/auth/register", FakeResponse::json(201, auth_body("A", "R")));
  const Authed got = submit({"ana@x.com ", "pw ", "  ana ", "", true, false});
  ASSERT_TRUE(got) << got.error().debug();
  // The username and email lose their outer spaces, but "pw " keeps its own. The empty display
  // name is still sent, and there is no keep_signed_in field.
  EXPECT_EQ(service.requests().at(0).body,
            R"({"username":"ana","email":"ana@x.com","password":"pw ","display_name":""})");
  EXPECT_TRUE(persist());
  EXPECT_EQ(store->stored, "R");
}

TEST_F(SignIn, FailuresKeepTheTokensAndAWrongPasswordRefreshesNothing) {
  // An empty text in a row means the text is not compared. A 401 whose body is not JSON falls back
  // to a sentence with the status, and a 200 with an empty body counts as a server error.
  const struct {
    FakeResponse answer;
    Kind kind;
    std::string text;
  } cases[] = {
      {FakeResponse::json(401, R"({"error":"Senha incorreta."})"), Kind::Server, "Senha incorreta."},
      {FakeResponse::json(401, "nada"), Kind::Server, "Erro 401 do servidor."},
      {{429, {{"Retry-After", "5"}}, "", FakeResponse::Mode::answer}, Kind::RateLimited, ""},
      {FakeResponse::json(200, ""), Kind::Server, ""},
  };
  for (const auto& c : cases) {
    service.queue("POST", "/api/auth/login", c.answer);
    const Authed got = submit({"ana@x.com", "pw", "", "", false, true});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, c.kind) << got.error().debug();
    if (!c.text.empty()) {
      EXPECT_EQ(got.error().text, c.text);
    }
    // The form's choice is already in place when the answer fails, so a refused login does not
    // undo it.
    EXPECT_TRUE(persist()) << "the choice holds whatever the answer";
    EXPECT_FALSE(net::api_token_get(client));
  }
  // A 401 to a login speaks of the password, not of an expired access token, so it must not set
  // off a refresh. Four cases therefore make exactly four requests.
  EXPECT_TRUE(service.requests_to("POST", "/api/auth/refresh").empty());
  EXPECT_EQ(service.requests().size(), 4u);
  // A dropped connection must come out as Network, apart from the answers above, which the service
  // did give.
  service.on("POST", "/api/auth/login", FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  EXPECT_EQ(submit({"ana@x.com", "pw", "", "", false, true}).error().kind, Kind::Network);
}

}  // namespace
}  // namespace tegul::tasks::testing
