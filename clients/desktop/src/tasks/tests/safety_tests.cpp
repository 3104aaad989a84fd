// Blocking, privacy switches and reports.

#include "support.hpp"
#include "tasks/safety.hpp"

namespace tegul::tasks::testing {
namespace {

// These tests cover blocking, the two privacy switches and reports. A table checks the request and
// final message of the tasks one by one, with no block asked for alongside a report. A second test
// follows a report that also asks for a block, where the report goes first and the block comes
// after it is accepted. The outcome keeps the two apart: the result speaks for the report, and
// block_failed for the block.
class Safety : public TaskTest {};

TEST_F(Safety, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid user = uuid(other_id);
  // Two rules show in the bodies. The privacy switches share one address, so each sends just its
  // own field and leaves the other switch as it was. A report leaves out details, message and
  // channel when they are empty, and names them when given, as in the last row.
  expect_requests({
      {[&] { return load_blocks_task(client); }, "GET", "/api/users/@me/blocks", "", "[]", AppMessageKind::blocks_loaded},
      {[&] { return block_user_task(client, user); }, "PUT", "/api/users/@me/blocks/" + other_id, "", "",
       AppMessageKind::action_done},
      {[&] { return unblock_user_task(client, user); }, "DELETE", "/api/users/@me/blocks/" + other_id, "", "",
       AppMessageKind::action_done},
      {[&] { return set_friends_only_dms_task(client, true); }, "PUT", "/api/users/@me/privacy",
       R"({"friends_only_dms":true})", self_json(), AppMessageKind::self_loaded},
      {[&] { return set_read_receipts_task(client, false); }, "PUT", "/api/users/@me/privacy",
       R"({"read_receipts":false})", self_json(), AppMessageKind::self_loaded},
      {[&] { return report_user_task(client, {user, net::ReportReason::harassment, {}, {}, {}}, false, 1); }, "POST",
       "/api/reports", R"({"reason":"harassment","user_id":")" + other_id + R"("})", "", AppMessageKind::report_sent},
      {[&] { return report_user_task(client, {user, net::ReportReason::other, "ofensa", 42, uuid(channel_id)}, false, 2); },
       "POST", "/api/reports",
       R"({"channel_id":")" + channel_id + R"(","details":"ofensa","message_id":42,"reason":"other","user_id":")" +
           other_id + R"("})",
       "", AppMessageKind::report_sent},
  });
}

TEST_F(Safety, AReportAcceptedBeforeAFailedBlockIsStillSent) {
  sign_in();
  const net::ReportRequest report{uuid(other_id), net::ReportReason::spam, {}, {}, {}};
  // Queued for the first report, which is refused, so the block must not be tried: blocking would
  // suggest that the report had gone through.
  service.queue("POST", "/api/reports", FakeResponse::json(500, R"({"error":"fora do ar"})"));
  const auto refused = payload<ReportSent>(run_one(report_user_task(client, report, true, 7)));
  EXPECT_EQ(refused.result.error(), "fora do ar");
  EXPECT_EQ(refused.form, 7u) << "the answer names the dialog that asked";
  EXPECT_TRUE(service.requests_to("PUT", "/api/users/@me/blocks/" + other_id).empty()) << "no block after a refusal";

  service.on("POST", "/api/reports", FakeResponse::json(204, ""));
  // Now the report is accepted with a 204 and the block fails, the case where one task has two
  // different outcomes.
  service.on("PUT", "/api/users/@me/blocks/" + other_id, FakeResponse::json(500, R"({"error":"não bloqueou"})"));
  const auto half = payload<ReportSent>(run_one(report_user_task(client, report, true, 8)));
  EXPECT_TRUE(half.result) << "the report was accepted; sending it again would report twice";
  // The block's error has its own field, so the dialog can mention it without offering to send the
  // report again.
  EXPECT_EQ(half.block_failed, "não bloqueou");
  EXPECT_EQ(half.form, 8u);

  // The new answer takes the place of the failing one for this address, so the third run succeeds
  // in both steps and block_failed stays empty.
  service.on("PUT", "/api/users/@me/blocks/" + other_id, FakeResponse::json(204, ""));
  const auto both = payload<ReportSent>(run_one(report_user_task(client, report, true, 9)));
  EXPECT_TRUE(both.result);
  EXPECT_FALSE(both.block_failed);
}

}  // namespace
}  // namespace tegul::tasks::testing
