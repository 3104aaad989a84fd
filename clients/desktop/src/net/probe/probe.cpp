/*
 * Sends one HEAD request through a client built for that single call and reduces the outcome to
 * whether any answer came back.
 */
#include "net/probe/probe.hpp"

#include "net/api/http.hpp"

namespace tegul::net {

plat::rt::Task<bool> server_probe(std::string url, plat::rt::Clock* clock) {
  HttpSettings settings;
  // A redirect is already an answer, so following it would only add requests that could fail.
  settings.follow_redirects = false;
  settings.time_limit = std::chrono::seconds(5);
  settings.clock = clock;
  settings.reuse_connections = false;
  HttpClient probe(std::move(settings));
  HttpRequest head{"HEAD", std::move(url), {}, std::nullopt};
  auto answer = co_await probe.exchange(std::move(head));
  co_return answer.has_value();
}

}  // namespace tegul::net
