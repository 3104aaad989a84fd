/*
 * Works out the REST and gateway addresses the client connects to, and tests or encodes other URLs
 * for its callers. resolve_server_endpoints drives the first part: the file's text becomes a pair
 * of addresses, environment variables may replace either one, and check_url_scheme has the last
 * word on both. is_loopback_url serves both stages, since unencrypted connections are accepted
 * just for this computer. The GIF tests go through https_host and then compare whole host names,
 * so a longer name that merely contains the right one does not match.
 */
#include "config/server.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "json/uuid.hpp"
#include "config/build_settings.hpp"
#include "config/folders.hpp"
#include "config/text.hpp"
#include "config/translate.hpp"

namespace tegul::config {

namespace {

constexpr std::string_view invalid_address = "Endereço do servidor inválido.";
constexpr std::string_view needs_https = "O endereço do servidor precisa começar com https://";
constexpr std::string_view remote_needs_https = "Fora deste computador o servidor precisa usar https://";

// The first line, without one trailing carriage return, trimmed.
std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return trim_space(line);
}

// The search resumes after the inserted value, so a value that contains the key is not replaced
// again. The key must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view key, std::string_view value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// The caller must have checked that the URL has a host, as server_address_from_text does.
std::string host_part(const Url& url) {
  if (!url.port) return *url.host;
  return fmt::format("{}:{}", *url.host, *url.port);
}

// A variable that is not UTF-8 counts as unset. One that is set but empty still counts as set and
// replaces the address.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !is_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

ServerEndpoints local_server_endpoints() { return {"http://127.0.0.1:5000", "ws://127.0.0.1:9001/gateway"}; }

tl::expected<ServerEndpoints, std::string> server_address_from_text(std::optional<std::string_view> file_text) {
  std::string_view line = file_text ? first_line(*file_text) : std::string_view();
  // Only the first line counts: a file that starts with a blank line falls back to the built-in
  // address, even with an address on its second line.
  if (line.empty()) line = first_line(default_server_address());
  line = trim_space(line);
  if (line.empty()) return local_server_endpoints();

  std::string address(line);
  if (address.find("://") == std::string::npos) {
    const bool local = starts_with_ascii_nocase(address, "localhost") || starts_with_ascii_nocase(address, "127.") ||
                       starts_with_ascii_nocase(address, "[::1]");
    address = std::string(local ? "http://" : "https://") + address;
  }
  auto url = parse_url(address);
  if (!url || !url->host || url->host->empty()) return tl::unexpected(translate(invalid_address));
  if (url->scheme != "https" && url->scheme != "http") return tl::unexpected(translate(needs_https));
  const bool loopback = is_loopback_url(*url);
  if (url->scheme == "http" && !loopback) return tl::unexpected(translate(remote_needs_https));
  if (loopback && (!url->port || *url->port == 5000)) {
    return ServerEndpoints{"http://" + *url->host + ":5000", "ws://" + *url->host + ":9001/gateway"};
  }
  const bool tls = url->scheme == "https";
  const std::string host = host_part(*url);
  return ServerEndpoints{(tls ? "https://" : "http://") + host, (tls ? "wss://" : "ws://") + host + "/gateway"};
}

tl::expected<ServerEndpoints, std::string> server_address_load_from(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::optional<std::string> text;
  if (in) {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text that fails here leaves `text` empty, which leads to the built-in address and not to an
    // error.
    if (!in.bad() && is_utf8(bytes)) text = std::move(bytes);
  }
  return server_address_from_text(text);
}

tl::expected<ServerEndpoints, std::string> server_address_load() {
  auto program = program_path();
  // Without a known program folder there is no file to look for, so the built-in address applies.
  if (!program) return server_address_from_text(std::nullopt);
  return server_address_load_from(program->parent_path() / "servidor.txt");
}

ResolvedEndpoints resolve_server_endpoints() {
  ResolvedEndpoints out;
  if (auto loaded = server_address_load()) {
    out.endpoints = std::move(*loaded);
  } else {
    out.load_error = std::move(loaded.error());
    // A refused address does not stop the start: the local pair stands in, and the variables below
    // can still replace it.
    out.endpoints = local_server_endpoints();
  }
  // The variables come before the checks, so they have to pass the same scheme rules as the file's
  // address.
  if (auto v = env_text("TEGUL_API_URL")) out.endpoints.rest = std::move(*v);
  if (auto v = env_text("TEGUL_GATEWAY_URL")) out.endpoints.gateway = std::move(*v);
  static constexpr std::array<std::string_view, 2> rest_schemes{"http", "https"};
  static constexpr std::array<std::string_view, 2> gateway_schemes{"ws", "wss"};
  // What passed the check is what connects: the normalised address.
  auto rest = check_url_scheme("TEGUL_API_URL", out.endpoints.rest, rest_schemes);
  if (!rest) {
    // The endpoints keep the text that failed, and the gateway is left unchecked, so a caller has
    // to look at check_error before it connects.
    out.check_error = std::move(rest.error());
    return out;
  }
  out.endpoints.rest = std::move(*rest);
  auto gateway = check_url_scheme("TEGUL_GATEWAY_URL", out.endpoints.gateway, gateway_schemes);
  if (!gateway) {
    out.check_error = std::move(gateway.error());
    return out;
  }
  out.endpoints.gateway = std::move(*gateway);
  return out;
}

bool is_loopback_url(const Url& url) {
  if (!url.host) return false;
  std::string_view host = *url.host;
  while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
  // The length test makes this a whole-name match; "localhost.example.com" must not pass as local.
  if (host.size() == 9 && starts_with_ascii_nocase(host, "localhost")) return true;
  // Plain dotted IPv4 (the parser's own form) and the IPv6 loopback.
  std::array<int, 4> octets{};
  std::size_t part = 0;
  bool ipv4 = !host.empty();
  // -1 means that the current part has no digit yet, which is how "1..2" and a leading dot are
  // refused.
  int value = -1;
  for (char c : host) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      // Stopping above 255 also keeps `value` from overflowing on a long run of digits.
      if (value > 255) ipv4 = false;
    } else if (c == '.' && value >= 0 && part < 3) {
      octets[part++] = value;
      value = -1;
    } else {
      ipv4 = false;
    }
    if (!ipv4) break;
  }
  if (ipv4 && part == 3 && value >= 0) return octets[0] == 127;
  return host == "::1";
}

tl::expected<std::string, std::string> check_url_scheme(std::string_view name, std::string_view text,
                                                        std::span<const std::string_view> allowed) {
  // The template is translated before the name goes in, because the filled text would differ from
  // the template.
  auto fill_name = [&](std::string_view tmpl) { return replace_all(translate(tmpl), "{name}", name); };
  auto url = parse_url(text);
  if (!url) return tl::unexpected(fill_name("{name} não é uma URL válida."));
  bool listed = false;
  std::string list;
  const std::string separator = translate(" ou ");
  // The loop goes on after a match because it also builds the list for the message, such as "http
  // ou https" before translation.
  for (std::string_view s : allowed) {
    listed = listed || url->scheme == s;
    if (!list.empty()) list += separator;
    list += s;
  }
  if (!listed) {
    return tl::unexpected(replace_all(fill_name("{name} precisa usar {allowed_schemes}."), "{allowed_schemes}", list));
  }
  // A listed scheme is not enough: http and ws pass only when the host is this computer.
  if (url->scheme == "https" || url->scheme == "wss" || is_loopback_url(*url)) return url_text(*url);
  return tl::unexpected(fill_name("{name} usa conexão sem criptografia com um servidor remoto. Use https/wss."));
}

std::string percent_encode(std::string_view text, std::string_view also_kept, bool space_as_plus) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep `c >> 4` within 0 to 15 for bytes above 127. "ã" in UTF-8 is C3 A3 and
  // comes out as "%C3%A3".
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                also_kept.find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      // Kept bytes are tested first, so a space listed in `also_kept` stays a space even with
      // space_as_plus.
      out += static_cast<char>(c);
    } else if (c == ' ' && space_as_plus) {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string percent_encode_query(std::string_view text) { return percent_encode(text, "-._~"); }

std::optional<std::string> https_host(std::string_view text) {
  auto url = parse_url(text);
  if (!url || url->scheme != "https" || url->port || !url->username.empty() || !url->host || url->host->empty()) {
    return std::nullopt;
  }
  std::string host = *url->host;
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

bool is_gif_api_url(std::string_view url) {
  if (url.size() > 2048) return false;
  auto host = https_host(url);
  return host && *host == "api." + std::string(gif_domain());
}

std::string gif_analytics_host() {
  // For "example.com" this gives "example-analytics.example.com".
  const std::string_view domain = gif_domain();
  return std::string(domain.substr(0, domain.find('.'))) + "-analytics." + std::string(domain);
}

bool is_gif_media_host(std::string_view url) {
  if (url.size() > 512) return false;
  auto host = https_host(url);
  if (!host) return false;
  // Each prefix ends in its dot and the whole host is compared, so "media5." or a further label in
  // front is refused.
  static constexpr std::array<std::string_view, 7> prefixes{"i.",      "media.",  "media0.", "media1.",
                                                            "media2.", "media3.", "media4."};
  for (std::string_view p : prefixes) {
    if (*host == std::string(p) + std::string(gif_domain())) return true;
  }
  return false;
}

std::optional<std::string_view> gif_media_url(std::string_view text) {
  std::string_view trimmed = trim_space(text);
  if (has_space(trimmed) || !is_gif_media_host(trimmed)) return std::nullopt;
  return trimmed;
}

// Splits the path at its slashes: "/api/guilds/{uuid}/banner" gives an empty piece, "api",
// "guilds", the id and "banner".
bool is_server_image_path(std::string_view text) {
  std::string_view path = text.substr(0, text.find('?'));
  std::array<std::string_view, 5> pieces;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    // A sixth piece, even the empty one after a trailing slash, is refused before it could be
    // written past the array.
    if (count == pieces.size()) return false;
    pieces[count++] = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (count != 5 || !pieces[0].empty() || pieces[1] != "api") return false;
  if (!json::Uuid::parse(pieces[3])) return false;
  if (pieces[4] == "icon") return pieces[2] == "channels" || pieces[2] == "guilds";
  if (pieces[4] == "banner" && pieces[2] == "guilds") {
    // This searches `text` and not `path`, so the query is covered too.
    return text.find("..") == std::string_view::npos && text.find("://") == std::string_view::npos;
  }
  return false;
}

}  // namespace tegul::config
