#pragma once
// The service's two addresses (REST base and gateway) from "servidor.txt"
// beside the program, the built-in default or this computer; the checks of the
// final addresses; and small URL helpers other areas call.
//
// Failure texts come in the interface language (see config/translate.hpp).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "config/url.hpp"

namespace tegul::config {

struct ServerEndpoints {
  std::string rest;     // scheme, host, optional port; no path, no trailing slash
  std::string gateway;  // ws or wss URL with the path "/gateway"
  friend bool operator==(const ServerEndpoints&, const ServerEndpoints&) = default;
};

// "http://127.0.0.1:5000" and "ws://127.0.0.1:9001/gateway".
ServerEndpoints local_server_endpoints();

// Reads "servidor.txt" beside the running program.
tl::expected<ServerEndpoints, std::string> server_address_load();
// The same from a given file (missing, unreadable or not UTF-8: no file).
tl::expected<ServerEndpoints, std::string> server_address_load_from(const std::filesystem::path& file);
// The rules after the file read: `file_text` is the file's whole text, or none.
tl::expected<ServerEndpoints, std::string> server_address_from_text(std::optional<std::string_view> file_text);

// The endpoints in force: the server address (this computer when it fails),
// then TEGUL_API_URL and TEGUL_GATEWAY_URL, then the two scheme checks; each
// address that passes its check is kept in its normalised form.
struct ResolvedEndpoints {
  ServerEndpoints endpoints;
  std::optional<std::string> load_error;   // to log: the address was refused
  std::optional<std::string> check_error;  // to show: no session restore
};
ResolvedEndpoints resolve_server_endpoints();

bool is_loopback_url(const Url& url);
// The address to connect to (the checked one, normalised: see url_text), or
// "{name} não é uma URL válida.", "{name} precisa usar {allowed_schemes}." or
// the unencrypted-connection text, translated and then filled.
tl::expected<std::string, std::string> check_url_scheme(std::string_view name, std::string_view url,
                                                        std::span<const std::string_view> allowed);

// Bytes other than A-Z, a-z, 0-9 and those of `also_kept` as "%XX" (upper
// case); a space as "+" when asked (form encoding).
std::string percent_encode(std::string_view text, std::string_view also_kept, bool space_as_plus = false);
// RFC 3986 unreserved bytes kept, every other byte as %XX.
std::string percent_encode_query(std::string_view text);
// The lower-case host of an https URL without user name or explicit port.
std::optional<std::string> https_host(std::string_view url);
bool is_gif_api_url(std::string_view url);
// The host the GIF service's analytics addresses must name: the first label
// of its domain, then "-analytics.", then the domain.
std::string gif_analytics_host();
bool is_gif_media_host(std::string_view url);
// The trimmed text when it is a GIF media URL with no space inside.
std::optional<std::string_view> gif_media_url(std::string_view text);
// "/api/channels/{uuid}/icon", "/api/guilds/{uuid}/icon" or "/api/guilds/{uuid}/banner".
bool is_server_image_path(std::string_view path);

}  // namespace tegul::config
