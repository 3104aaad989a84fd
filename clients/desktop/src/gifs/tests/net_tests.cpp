/*
 * Runs gif_fetch_with against a local fake service and compares the exact error texts. The tests
 * cover the size limit, refused addresses, broken transfers and redirects. Two checks are at work:
 * the one passed to fetch judges the first address, and the one built into the client judges
 * redirects, so a test can let an address through the first and still see its redirect stopped by
 * the second.
 */
#include <gtest/gtest.h>

#include "config/server.hpp"
#include "fake_service.hpp"
#include "gifs/net.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::gifs {
namespace {

using testing::FakeResponse;
using testing::FakeService;

tl::expected<GifBytes, std::string> fetch(const net::HttpClient& client, const std::string& url, std::uint64_t max,
                                         UrlCheck allow) {
  return plat::rt::testing::run(gif_fetch_with(client, url, max, std::move(allow)));
}

// Members are built in the order written and destroyed in reverse, so the application outlives the
// service and `ours`, which reads the service's address, exists before the client takes it.
struct Gifs : ::testing::Test {
  struct AppFirst {
    AppFirst() { plat::rt::testing::app(); }
  } app_first;  // the application exists before the service's sockets
  FakeService service;
  // Loopback stands in for the GIF service's hosts.
  UrlCheck ours = [this](std::string_view url) { return url.starts_with(service.base_url()); };
  net::HttpClient client = gif_http_client_with(ours);
  std::string url(const std::string& path) { return service.base_url() + path; }
};

TEST_F(Gifs, TheBodyUpToTheLimitWithOrWithoutADeclaredLength) {
  const std::string exact(gif_media_max_bytes, 'g');
  // A chunked answer declares no length, so the limit has to hold on the bytes received and not
  // only on a header.
  for (auto mode : {FakeResponse::Mode::answer, FakeResponse::Mode::chunked}) {
    service.queue("GET", "/a.gif", {200, {}, exact, mode});
    auto whole = fetch(client, url("/a.gif"), gif_media_max_bytes, ours);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->size(), gif_media_max_bytes);
    // One byte over the limit must fail, where exactly the limit passed.
    service.queue("GET", "/a.gif", {200, {}, exact + "!", mode});
    EXPECT_EQ(fetch(client, url("/a.gif"), gif_media_max_bytes, ours).error(), "arquivo grande demais");
  }
}

TEST_F(Gifs, RefusalsAndFailuresHaveTheirTexts) {
  EXPECT_EQ(fetch(client, url("/a.gif"), 10, [](std::string_view) { return false; }).error(), "endereço não permitido");
  EXPECT_TRUE(service.requests().empty()) << "nothing was sent";

  service.queue("GET", "/sumiu.gif", {404, {}, "não", FakeResponse::Mode::answer});
  EXPECT_EQ(fetch(client, url("/sumiu.gif"), 10, ours).error(), "o serviço de GIFs respondeu 404");
  // The 1,000 bytes are well under the limit of 10,000, so the error can only come from the cut
  // transfer.
  service.queue("GET", "/meio.gif", {200, {}, std::string(1000, 'x'), FakeResponse::Mode::truncate_body});
  EXPECT_EQ(fetch(client, url("/meio.gif"), 10'000, ours).error(), "a conexão caiu no meio");
  // The check allows everything here, so the failure comes from connecting and not from a refusal.
  EXPECT_EQ(fetch(client, "http://127.0.0.1:1/cai.gif", 10, [](std::string_view) { return true; }).error(),
            "sem conexão com o serviço de GIFs");

  // The media check of the real callers: https, at most 512 bytes, a GIF host.
  UrlCheck media = [](std::string_view u) { return config::is_gif_media_host(u); };
  EXPECT_EQ(fetch(client, "http://media.giphy.com/x.gif", 10, media).error(), "endereço não permitido");
  // The address is 24 + 500 = 524 bytes long, over the 512 allowed, though its scheme and host are
  // right.
  EXPECT_EQ(fetch(client, "https://media.giphy.com/" + std::string(500, 'a'), 10, media).error(),
            "endereço não permitido");
}

TEST_F(Gifs, RedirectsOnlyToAllowedHostsAndAtMostTwo) {
  // These answers are registered with `on` because several fetches below ask for the same paths
  // again.
  service.on("GET", "/final.gif", FakeResponse{200, {}, "GIF89a", FakeResponse::Mode::answer});
  auto hop = [&](const std::string& from, const std::string& to) {
    service.on("GET", from, FakeResponse{302, {{"Location", to}}, {}, FakeResponse::Mode::answer});
  };
  hop("/1", url("/final.gif"));
  // Connecting and stalls are bounded, and so is the whole request.
  EXPECT_EQ(gif_http_client().settings().idle_limit, std::chrono::seconds(8));
  EXPECT_EQ(gif_http_client().settings().time_limit, std::chrono::seconds(15));
  EXPECT_EQ(gif_http_client().settings().user_agent, "Tegul");
  auto followed = fetch(client, url("/1"), 100, ours);
  ASSERT_TRUE(followed) << followed.error();
  EXPECT_EQ(std::string(followed->begin(), followed->end()), "GIF89a");

  hop("/fora", "http://127.0.0.2:1/x.gif");  // outside the GIF service: not followed
  // The refused redirect is itself the answer, so its 302 is reported as the status.
  EXPECT_EQ(fetch(client, url("/fora"), 100, ours).error(), "o serviço de GIFs respondeu 302");
  // The same address worked with the test's client; `ours` lets the first request through, but the
  // program's client refuses the redirect to the local service.
  EXPECT_EQ(fetch(gif_http_client(), url("/1"), 100, ours).error(), "o serviço de GIFs respondeu 302")
      << "the program's own client follows only the GIF service's hosts";

  hop("/a", url("/b"));
  hop("/b", url("/final.gif"));
  EXPECT_TRUE(fetch(client, url("/a"), 100, ours)) << "two redirects";
  // The chain is /z to /a to /b to /final.gif. The first two redirects are followed, and the 302
  // from /b becomes the answer.
  hop("/z", url("/a"));
  EXPECT_EQ(fetch(client, url("/z"), 100, ours).error(), "o serviço de GIFs respondeu 302") << "a third is not followed";
}

}  // namespace
}  // namespace tegul::gifs
