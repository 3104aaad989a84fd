/*
 * Runs the supervisor template with RecordEvents as its event type, so callers need not name the
 * template argument.
 */
#include "net/gateway/events.hpp"

namespace tegul::net {

plat::rt::Task<void> gateway_supervisor(std::string url, ApiClient client,
                                        plat::rt::Sender<records::GatewayEvent> events, GatewayOptions options) {
  return gateway_supervisor<RecordEvents>(std::move(url), std::move(client), std::move(events), std::move(options));
}

}  // namespace tegul::net
