#pragma once
// Downloads from the GIF service: a search answer or a GIF rendition, held
// in memory, only from hosts the caller allows and only up to a byte limit,
// with short texts for every failure.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "net/api/http.hpp"
#include "runtime/task.hpp"

namespace tegul::gifs {

inline constexpr std::uint64_t gif_search_max_bytes = 2'097'152;
inline constexpr std::uint64_t gif_media_max_bytes = 8'388'608;
inline constexpr int gif_max_redirects = 2;
// Connecting (and any stall) and the whole request are bounded.
inline constexpr std::chrono::seconds gif_idle_limit{8};
inline constexpr std::chrono::seconds gif_time_limit{15};

using GifBytes = std::vector<std::uint8_t>;
using UrlCheck = std::function<bool(std::string_view url)>;

// The one client of every GIF request: user agent "Tegul"; a redirect is
// followed only to the GIF service's API or media hosts, at most two in a
// row; any other redirect is the answer.
const net::HttpClient& gif_http_client();
// A client of the same kind whose redirects go only where `redirect_allowed` says.
net::HttpClient gif_http_client_with(UrlCheck redirect_allowed);

// The whole body of `url`, or the text of what went wrong.
plat::rt::Task<tl::expected<GifBytes, std::string>> gif_fetch(std::string url, std::uint64_t max_bytes,
                                                             UrlCheck allow);
plat::rt::Task<tl::expected<GifBytes, std::string>> gif_fetch_with(const net::HttpClient& client, std::string url,
                                                                  std::uint64_t max_bytes, UrlCheck allow);

}  // namespace tegul::gifs
