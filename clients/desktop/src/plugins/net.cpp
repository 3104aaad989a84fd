/*
 * Decides whether a plug-in's HTTP request may go out, and carries out the ones that may. The
 * check turns the raw request into a checked one with a lower-case host and cleaned header names,
 * or stops at the first broken rule. The exchange takes that checked form, builds the request
 * target, posts it through the plug-ins' client and turns the answer or the failure into what the
 * runner expects. It does not repeat the policy, so a request must pass the check first.
 */
#include "plugins/net.hpp"

#include <algorithm>
#include <array>

#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "net/log.hpp"
#include "plugins/manifest.hpp"

namespace tegul::plugins {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

// Names that frame the message, steer the connection or carry cookies and origin. They are
// compared exactly, so the name must already be in lower case.
constexpr std::array<std::string_view, 14> forbidden_headers = {
    "te",         "host",           "cookie",           "expect",           "origin",
    "upgrade",    "trailer",        "referer",          "set-cookie",       "connection",
    "content-length", "proxy-connection", "transfer-encoding", "proxy-authorization"};

bool header_name_allowed(std::string_view name) {
  if (name.empty() || name.starts_with("sec-")) return false;
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  return plain && std::find(forbidden_headers.begin(), forbidden_headers.end(), name) == forbidden_headers.end();
}

bool header_value_allowed(std::string_view value) {
  if (value.size() > plugin_header_value_limit) return false;
  // The size limit above counts bytes, while this loop decodes whole characters and moves the
  // position on by itself. A line break let through here could start another header line.
  for (std::size_t at = 0; at < value.size();)
    if (models::is_control(models::next_scalar(value, at))) return false;
  return true;
}

// The path and query to send: no fragment, backslashes of the path as
// slashes, and what may not stand in a request line percent-encoded.
std::string request_target(std::string_view rest) {
  // With the rest "/a b?q='#x" the fragment goes first, the space becomes "%20" and the quote,
  // being in the query, "%27": the result is "/a%20b?q=%27". A "%" is left alone, so escapes
  // already present are not encoded twice.
  rest = rest.substr(0, rest.find('#'));
  std::string out;
  // A request line needs a path: an empty rest becomes "/", and "?x=1" becomes "/?x=1".
  if (rest.empty() || rest.front() == '?') out = "/";
  bool in_query = false;
  for (char c : rest) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 up, which would break the
    // range test and the digit lookup below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '?') in_query = true;
    if (!in_query && c == '\\') c = '/';
    const bool encode = byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' ||
                        (in_query ? c == '\'' : (c == '`' || c == '{' || c == '}'));
    if (!encode) {
      out += c;
      continue;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

// The bytes as UTF-8 text, each broken sequence replaced by U+FFFD.
std::string as_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // One broken byte grows to the three bytes of U+FFFD, so the text can outgrow the reserved size.
  // Valid UTF-8 matters because the body becomes part of the plug-in's next question.
  for (std::size_t at = 0; at < bytes.size();) models::append_scalar(out, models::next_scalar(bytes, at));
  return out;
}

}  // namespace

tl::expected<CheckedPluginRequest, std::string> plugin_net_check(const HttpRequest& request,
                                                                 const std::vector<std::string>& domains) {
  if (request.method.size() != 4 || !models::equals_ignoring_ascii_case(request.method, "post"))
    return tl::unexpected(tr("o plugin pediu um método HTTP não permitido"));
  auto url = config::parse_url(request.url);
  if (!url || !url->host) return tl::unexpected(tr("o plugin pediu uma URL inválida"));
  if (url->scheme != "https" || !url->username.empty() || !url->password.empty() || url->port)
    return tl::unexpected(tr("o plugin pediu uma conexão que o Tegul não permite"));
  const std::string host = models::ascii_lower(*url->host);
  // The whole name must match: a grant for "example.com" does not cover "api.example.com". The
  // domain rule runs again here, so an IP literal is refused whatever the list holds.
  if (!plugin_domain_valid(host) || std::find(domains.begin(), domains.end(), host) == domains.end())
    return tl::unexpected(fill_placeholders(tr("o plugin não tem permissão para acessar {host}"), {{"host", host}}));
  if (request.body.size() > plugin_request_body_limit)
    return tl::unexpected(tr("o plugin pediu uma requisição grande demais"));
  if (request.headers.size() > plugin_header_limit) return tl::unexpected(tr("o plugin pediu cabeçalhos demais"));

  CheckedPluginRequest checked;
  for (const auto& [given_name, value] : request.headers) {
    std::string name = models::ascii_lower(models::trim_white_space(given_name));
    if (!header_name_allowed(name))
      return tl::unexpected(fill_placeholders(tr("o plugin pediu o cabeçalho não permitido \"{name}\""), {{"name", name}}));
    if (!header_value_allowed(value)) return tl::unexpected(tr("o plugin pediu um cabeçalho com valor inválido"));
    // The name is stored as it was checked, trimmed and in lower case, and the value as given. A
    // name that occurs twice is kept twice.
    checked.headers.emplace_back(std::move(name), value);
  }
  url->host = host;
  checked.url = std::move(*url);
  checked.body = request.body;
  return checked;
}

plat::rt::Task<tl::expected<PluginHttpResponse, std::string>> plugin_http_exchange(net::PluginHttpClient client,
                                                                                   CheckedPluginRequest request) {
  const std::string host = request.url.host.value_or("");
  net::PluginHttpRequest sent{host, request_target(request.url.rest), std::move(request.headers),
                              std::move(request.body)};
  auto posting = client.post(std::move(sent));
  auto answer = co_await std::move(posting);
  // The status is not judged here: the plug-in receives it with the body and decides what it
  // means.
  if (answer) co_return PluginHttpResponse{answer->status, as_text(answer->body)};
  using Kind = net::PluginHttpError::Kind;
  switch (answer.error().kind) {
    case Kind::refused_address:
      co_return tl::unexpected(fill_placeholders(tr("o plugin não tem permissão para acessar {host}"), {{"host", host}}));
    case Kind::no_answer:
      // The detail goes to the log, while the user sees a general text.
      net::log::warn("tegul::plugins::net", "requisição de plugin falhou", {{"error", answer.error().detail}});
      co_return tl::unexpected(tr("sem conexão com o serviço do plugin"));
    case Kind::interrupted: co_return tl::unexpected(tr("a resposta do serviço foi interrompida"));
    case Kind::too_large: co_return tl::unexpected(tr("a resposta do serviço é grande demais"));
  }
  co_return tl::unexpected(tr("sem conexão com o serviço do plugin"));
}

}  // namespace tegul::plugins
