#pragma once
// Values fixed when the program is built (CMake cache variables).

#include <string_view>

namespace tegul::config {

// The server address used when "servidor.txt" gives none.
std::string_view default_server_address();
// The host of the service's web site, as in invitation web links.
std::string_view web_site_host();
// The GIF service's domain; its API and media hosts are sub-domains of it.
std::string_view gif_domain();

}  // namespace tegul::config
