#pragma once
// The connectivity probe of the offline screen: one HEAD request to the
// service's public web site, which tells a missing internet connection from a
// service that does not answer.

#include <string>

#include "runtime/clock.hpp"
#include "runtime/task.hpp"

namespace tegul::net {

// The service's public web site, fixed at build time.
inline constexpr const char* probe_web_host = "tegul.app";

// True when any HTTP answer arrives within 5 seconds, whatever its status.
// `url` and `clock` are for tests; the probe otherwise asks "https://{host}/".
plat::rt::Task<bool> server_probe(std::string url = std::string("https://") + probe_web_host + "/",
                                  plat::rt::Clock* clock = nullptr);

}  // namespace tegul::net
