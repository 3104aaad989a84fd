#pragma once
// Blocking, the two privacy switches kept by the service, and reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/api/bodies.hpp"
#include "net/api/client.hpp"
#include "net/records/user.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using BlocksLoaded = ApiResult<std::vector<records::UserProfile>>;  // blocks_loaded
// report_sent: success, or the text; a report that was accepted while the
// block asked with it failed is a success with the block's text beside it.
struct ReportSent {
  TextResult<void> result;
  std::optional<std::string> block_failed;
  std::uint64_t form = 0;  // the dialog opening that sent it
};

// GET "/api/users/@me/blocks".
AppTask load_blocks_task(net::ApiClient client);
// PUT "/api/users/@me/blocks/{user}".
AppTask block_user_task(net::ApiClient client, json::Uuid user);
// DELETE "/api/users/@me/blocks/{user}".
AppTask unblock_user_task(net::ApiClient client, json::Uuid user);
// PUT "/api/users/@me/privacy" with that switch alone; ends in self_loaded.
AppTask set_friends_only_dms_task(net::ApiClient client, bool on);
AppTask set_read_receipts_task(net::ApiClient client, bool on);
// POST "/api/reports"; with `also_block`, once accepted, the block. The
// answer carries `form` back.
AppTask report_user_task(net::ApiClient client, net::ReportRequest report, bool also_block, std::uint64_t form);

}  // namespace tegul::tasks
