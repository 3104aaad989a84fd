// The account pages: sessions, the password, the data export and deletion.

#include "desktop/dialogs.hpp"
#include "env.hpp"
#include "support.hpp"
#include "tasks/account.hpp"

namespace tegul::tasks::testing {
namespace {

namespace fs = std::filesystem;

// One session as the service lists it, used both for the plain listing and for the list read again
// after a revocation.
const std::string session_json = R"({"id":")" + other_id +
                                 R"(","started_at":"2024-05-01T12:00:00Z","last_used_at":"2024-05-02T12:00:00Z","current":false})";

class Account : public TaskTest {};

TEST_F(Account, EachTaskSendsItsRequest) {
  sign_in();
  // Each row gives the task, the method and path it must use, the body it must send, the service's
  // answer and the kind of message expected. The passwords have spaces at their ends to prove that
  // they are sent untrimmed.
  expect_requests({
      {[&] { return load_sessions_task(client); }, "GET", "/api/users/@me/sessions", "", "[" + session_json + "]",
       AppMessageKind::sessions_loaded},
      {[&] { return change_password_task(client, " velha ", "nova "); }, "PUT", "/api/users/@me/password",
       R"({"current_password":" velha ","new_password":"nova "})", "", AppMessageKind::password_changed},
      {[&] { return delete_account_task(client, " s "); }, "DELETE", "/api/users/@me", R"({"password":" s "})", "",
       AppMessageKind::account_deleted},
  });
  // The service's own error text must reach the result unchanged.
  service.on("PUT", "/api/users/@me/password", FakeResponse::json(403, R"({"error":"Senha atual errada."})"));
  EXPECT_EQ(payload<PasswordChanged>(run_one(change_password_task(client, "a", "b"))).error(), "Senha atual errada.");
}

TEST_F(Account, EndingASessionReadsTheListAgainOnlyWhenItWorked) {
  sign_in();
  const std::string one = "/api/users/@me/sessions/" + other_id;
  // Queued for one call only, so that the same path can answer differently the second time.
  service.queue("DELETE", one, FakeResponse::json(404, R"({"error":"Sessão não encontrada."})"));
  EXPECT_EQ(payload<SessionsLoaded>(run_one(revoke_session_task(client, uuid(other_id)))).error().text,
            "Sessão não encontrada.");
  // Just the DELETE was sent: a refused revocation does not read the list.
  EXPECT_EQ(service.requests().size(), 1u);
  service.queue("DELETE", one, FakeResponse::json(204, ""));
  service.on("GET", "/api/users/@me/sessions", FakeResponse::json(200, "[" + session_json + "]"));
  // Here the DELETE succeeds, and the result is the list from the GET that follows it.
  const SessionsLoaded left = payload<SessionsLoaded>(run_one(revoke_session_task(client, uuid(other_id))));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 1u);
  EXPECT_EQ(service.requests().back().method, "GET");
}

TEST_F(Account, TheExportIsSavedByteForByteWhereTheUserChose) {
  sign_in();
  tegul::testing::TempDir dir;
  auto dialogs = std::make_shared<plat::desktop::ScriptedFileDialogs>();
  // Not valid JSON, and with a raw line break, so a task that parsed or reformatted the export
  // would fail or change the bytes.
  const std::string exported = "{\"a\" : [1,2]\n  não é bem json";
  service.on("GET", "/api/users/@me/export", FakeResponse{200, {}, exported, FakeResponse::Mode::answer});
  // The existing file is longer than the export; without truncation its tail would remain and the
  // comparison below would fail.
  tegul::testing::write_file(dir / "meus.json", "conteúdo antigo e bem mais longo que o novo, para sobrar");
  dialogs->answer_save(dir / "meus.json");
  const auto saved = payload<ExportFinished>(run_one(export_data_task(client, dialogs)));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, (dir / "meus.json").string());
  EXPECT_EQ(tegul::testing::read_file(dir / "meus.json"), exported);
  ASSERT_EQ(dialogs->save_requests().size(), 1u);
  EXPECT_EQ(dialogs->save_requests()[0].title, "Salvar meus dados");
  EXPECT_EQ(dialogs->save_requests()[0].proposed_name, "tegul-meus-dados.json");
  EXPECT_EQ(dialogs->save_requests()[0].filters.at(0).extensions, std::vector<std::string>{"json"});

  const auto closed = payload<ExportFinished>(run_one(export_data_task(client, dialogs)));  // no answer: cancelled
  // Cancelling is a success that holds no path, not an error.
  ASSERT_TRUE(closed);
  EXPECT_FALSE(*closed);

  // The folder does not exist, so the download works and only the writing fails.
  dialogs->answer_save(dir / "nao-existe" / "x.json");
  EXPECT_EQ(payload<ExportFinished>(run_one(export_data_task(client, dialogs))).error(),
            "Não consegui salvar o arquivo nesse lugar.");

  service.on("GET", "/api/users/@me/export", FakeResponse::json(500, R"({"error":"quebrou"})"));
  // Earlier calls have already left requests in this list, so the count is compared before and
  // after. An equal count shows that the download comes before the dialog.
  const std::size_t asked = dialogs->save_requests().size();
  EXPECT_EQ(payload<ExportFinished>(run_one(export_data_task(client, dialogs))).error(), "quebrou");
  EXPECT_EQ(dialogs->save_requests().size(), asked) << "a failed download shows no dialog";
}

}  // namespace
}  // namespace tegul::tasks::testing
