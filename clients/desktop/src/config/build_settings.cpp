/*
 * Returns three values that the build supplies as macros, each as a string view.
 */
#include "config/build_settings.hpp"

namespace tegul::config {

std::string_view default_server_address() { return TEGUL_DEFAULT_SERVER; }
std::string_view web_site_host() { return TEGUL_WEB_HOST; }
std::string_view gif_domain() { return TEGUL_GIF_DOMAIN; }

}  // namespace tegul::config
