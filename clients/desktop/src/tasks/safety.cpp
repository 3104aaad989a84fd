/*
 * Turns safety actions into service requests whose outcomes come back as app messages. The task
 * functions wrap a coroutine with launch; the coroutine awaits the request and packs success or
 * failure into one message. Simple requests reuse the shared bodies, while a report may chain a
 * second request that runs after the first is accepted.
 */
#include "tasks/safety.hpp"

#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

constexpr std::string_view blocks_path = "/api/users/@me/blocks";

plat::rt::Task<AppMessage> block_body(net::ApiClient client, json::Uuid user) {
  co_return action_done(co_await net::block_user(std::move(client), user));
}

// An empty optional marks the switch the caller is not changing, so turning on read receipts
// passes friends_only_dms as nullopt instead of guessing its value.
plat::rt::Task<AppMessage> privacy_body(net::ApiClient client, std::optional<bool> friends_only_dms,
                                        std::optional<bool> read_receipts) {
  co_return result_message(AppMessageKind::self_loaded,
                           co_await net::update_privacy(std::move(client), friends_only_dms, read_receipts));
}

plat::rt::Task<AppMessage> report_body(net::ApiClient client, net::ReportRequest report, bool also_block,
                                       std::uint64_t form) {
  const json::Uuid user = report.user_id;
  json::Value body = net::write_report_body(report);
  // The client is passed as a copy because the block below may still need it.
  auto reported = co_await net::api_request_empty(client, "POST", "/api/reports", std::move(body));
  // A rejected report ends here even when also_block is set, so nobody is blocked on a failed
  // report and block_failed stays empty.
  if (!reported || !also_block) {
    co_return result_message(AppMessageKind::report_sent,
                             ReportSent{with_error_text(std::move(reported)), std::nullopt, form});
  }
  auto blocked = co_await net::block_user(std::move(client), user);
  std::optional<std::string> block_failed;
  // The report is already accepted, so a block error goes beside a successful result, not into it.
  if (!blocked) block_failed = net::api_error_text(blocked.error());
  co_return result_message(AppMessageKind::report_sent, ReportSent{{}, std::move(block_failed), form});
}

}  // namespace

AppTask load_blocks_task(net::ApiClient client) {
  return launch(answer_body<std::vector<records::UserProfile>>(std::move(client), AppMessageKind::blocks_loaded, "GET",
                                                               std::string(blocks_path)));
}

AppTask block_user_task(net::ApiClient client, json::Uuid user) { return launch(block_body(std::move(client), user)); }

AppTask unblock_user_task(net::ApiClient client, json::Uuid user) {
  // id_part brings its own slash, giving "/api/users/@me/blocks/" followed by the id.
  return launch(done_body(std::move(client), "DELETE", std::string(blocks_path) + id_part(user)));
}

AppTask set_friends_only_dms_task(net::ApiClient client, bool on) {
  return launch(privacy_body(std::move(client), on, std::nullopt));
}

AppTask set_read_receipts_task(net::ApiClient client, bool on) {
  return launch(privacy_body(std::move(client), std::nullopt, on));
}

AppTask report_user_task(net::ApiClient client, net::ReportRequest report, bool also_block, std::uint64_t form) {
  return launch(report_body(std::move(client), std::move(report), also_block, form));
}

}  // namespace tegul::tasks
