/*
 * Fetches a GIF service address into memory and turns each kind of failure into a short translated
 * text. The caller's check covers the first address, while redirects are judged by the check
 * stored in the client, so both must allow the hosts in use. gif_fetch passes the shared client to
 * gif_fetch_with, which does the work.
 */
#include "gifs/net.hpp"

#include "config/server.hpp"
#include "i18n/tr.hpp"

namespace tegul::gifs {

using i18n::fill_placeholders;
using i18n::tr;

net::HttpClient gif_http_client_with(UrlCheck redirect_allowed) {
  net::HttpSettings settings;
  settings.user_agent = "Tegul";
  settings.follow_redirects = true;
  settings.max_redirects = gif_max_redirects;
  settings.idle_limit = gif_idle_limit;
  settings.time_limit = gif_time_limit;
  settings.redirect_allowed = std::move(redirect_allowed);
  return net::HttpClient(std::move(settings));
}

const net::HttpClient& gif_http_client() {
  // Built once; it cannot fail, so there is never a fallback to a client
  // that would follow redirects anywhere.
  static const net::HttpClient client = gif_http_client_with(
      [](std::string_view url) { return config::is_gif_media_host(url) || config::is_gif_api_url(url); });
  return client;
}

plat::rt::Task<tl::expected<GifBytes, std::string>> gif_fetch_with(const net::HttpClient& client, std::string url,
                                                                  std::uint64_t max_bytes, UrlCheck allow) {
  // An empty check refuses the address instead of allowing it, and nothing has been sent yet.
  if (!allow || !allow(url)) co_return tl::unexpected(tr("endereço não permitido"));
  net::HttpRequest request{"GET", std::move(url), {}, std::nullopt};
  request.max_body_bytes = max_bytes;
  auto answer = co_await client.exchange(std::move(request));
  if (!answer) co_return tl::unexpected(tr("sem conexão com o serviço de GIFs"));
  // A redirect the client did not follow arrives here as a 3xx answer and is reported by its
  // number. The status is tested before the body flags, so an error status wins over an oversized
  // body.
  if (answer->status < 200 || answer->status > 299) {
    co_return tl::unexpected(fill_placeholders(tr("o serviço de GIFs respondeu {response}"), {{"response", answer->status}}));
  }
  if (answer->body_over_limit) co_return tl::unexpected(tr("arquivo grande demais"));
  if (answer->body_error) co_return tl::unexpected(tr("a conexão caiu no meio"));
  co_return GifBytes(answer->body.begin(), answer->body.end());
}

plat::rt::Task<tl::expected<GifBytes, std::string>> gif_fetch(std::string url, std::uint64_t max_bytes, UrlCheck allow) {
  return gif_fetch_with(gif_http_client(), std::move(url), max_bytes, std::move(allow));
}

}  // namespace tegul::gifs
