/*
 * Runs the account requests as coroutines. Each task function prepares its path and any body, then
 * hands a coroutine to `launch`; the outcome comes back as one AppMessage whose kind names the
 * action. Failures travel in that same message, as an error inside the result. The export goes
 * further: it downloads, asks for a place, then writes the file through `write_whole_file`.
 */
#include "tasks/account.hpp"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include "desktop/dialogs.hpp"
#include "net/api/bodies.hpp"
#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

constexpr std::string_view sessions_path = "/api/users/@me/sessions";

// Both outcomes use `sessions_loaded`, so a refused DELETE reaches the receiver as a failed list
// load. The list is fetched only after the DELETE succeeded, so that it reflects the ended
// session.
plat::rt::Task<AppMessage> revoke_body(net::ApiClient client, json::Uuid session) {
  std::string path = std::string(sessions_path) + id_part(session);
  // The client is copied here because the fetch below still needs it; only that last use may move
  // it.
  auto ended = co_await net::api_request_empty(client, "DELETE", std::move(path));
  if (!ended) co_return result_message(AppMessageKind::sessions_loaded, SessionsLoaded(tl::unexpected(ended.error())));
  co_return result_message(AppMessageKind::sessions_loaded, co_await net::fetch_sessions(std::move(client)));
}

// Shared by the actions whose answer carries no data. `kind` must be one whose payload is a
// `TextResult<void>`, as for the password change and the account deletion.
plat::rt::Task<AppMessage> text_done_body(net::ApiClient client, AppMessageKind kind, std::string method,
                                          std::string path, json::Value body) {
  auto done = co_await net::api_request_empty(std::move(client), std::move(method), std::move(path), std::move(body));
  co_return result_message(kind, with_error_text(std::move(done)));
}

// A whole account's data, as the service writes it.
constexpr std::uint64_t export_max_bytes = 256ull * 1024 * 1024;

// The download comes before the dialog, so a failed one ends with its error text and never asks
// for a place. The bytes stay in memory while the dialog is open. `dialogs` must not be null.
plat::rt::Task<ExportFinished> export_data(net::ApiClient client, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  auto bytes = co_await net::fetch_api_file(std::move(client), "/api/users/@me/export", export_max_bytes);
  if (!bytes) co_return tl::unexpected(net::api_error_text(bytes.error()));
  plat::desktop::SaveRequest request{i18n::tr("Salvar meus dados"), std::string(export_file_name), {{"JSON", {"json"}}}};
  auto chosen = co_await dialogs->save(std::move(request));
  // A closed dialog is a success holding no path, which keeps it apart from an error.
  if (!chosen) co_return std::optional<std::string>();
  // The closure owns its path and the bytes, so the job depends on no local of this coroutine.
  auto write = [path = *chosen, bytes = std::move(*bytes)]() -> TextResult<std::string> {
    if (!write_whole_file(path, bytes)) return tl::unexpected(i18n::tr("Não consegui salvar o arquivo nesse lugar."));
    return path.string();
  };
  auto written = co_await job_or(std::move(write), "Não consegui salvar o arquivo nesse lugar.");
  if (!written) co_return tl::unexpected(std::move(written.error()));
  co_return std::optional<std::string>(std::move(*written));
}

plat::rt::Task<AppMessage> export_body(net::ApiClient client, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  co_return result_message(AppMessageKind::export_finished, co_await export_data(std::move(client), std::move(dialogs)));
}

}  // namespace

bool write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  // Written beside the target and put in its place only once whole, so a
  // write that fails (a full disk) leaves the file that was there; where the
  // folder takes no new file, the target itself is written.
  QSaveFile out(QFile::decodeName(QByteArray::fromStdString(path.string())));
  out.setDirectWriteFallback(true);
  // Unbuffered: each write is told at once, a short one included.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  // An error gives -1 and a short write a smaller count; both differ from the size. Empty `bytes`
  // compare 0 with 0 and go on to commit an empty file.
  if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    out.cancelWriting();
    return false;
  }
  // The target is replaced only at this point, so success cannot be told before commit's own
  // result.
  return out.commit();
}

AppTask load_sessions_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::SessionInfo>>(std::move(client), AppMessageKind::sessions_loaded, "GET",
                                                               std::string(sessions_path)));
}

AppTask revoke_session_task(net::ApiClient client, json::Uuid session) {
  return launch(revoke_body(std::move(client), session));
}

AppTask change_password_task(net::ApiClient client, std::string current, std::string next) {
  json::Value body = net::write_password_change_body({std::move(current), std::move(next)});
  return launch(text_done_body(std::move(client), AppMessageKind::password_changed, "PUT", "/api/users/@me/password",
                               std::move(body)));
}

AppTask export_data_task(net::ApiClient client, std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  return launch(export_body(std::move(client), std::move(dialogs)));
}

AppTask delete_account_task(net::ApiClient client, std::string password) {
  json::Value body = net::write_account_delete_body({std::move(password)});
  return launch(text_done_body(std::move(client), AppMessageKind::account_deleted, "DELETE", "/api/users/@me",
                               std::move(body)));
}

}  // namespace tegul::tasks
