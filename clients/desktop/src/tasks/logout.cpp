/*
 * Runs the sign-out request, the share picker's two capture jobs and two timers, each ending as an
 * AppMessage. The sign-out and capture tasks are coroutine bodies given to launch, with the real
 * steps in helpers they await; the timers just map the end of a delay to a message. Sign-out tries
 * the access token first and falls back to the refresh token when the service answers 401. The
 * capture jobs go through job_or, and their messages carry the request number back to the picker.
 */
#include "tasks/logout.hpp"

#include "net/api/bodies.hpp"
#include "net/api/entries.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

constexpr std::uint8_t tray_badge_event = 4;

// The client is taken by reference, which a coroutine does not keep alive. It holds here because
// end_session owns the client in its own frame and awaits this call to its end; a caller that let
// go of the task early would need a copy.
Task<ApiResult<net::HttpAnswer>> logout_once(const net::ApiClient& client, std::string token) {
  net::HttpRequest request{"POST", *client.base + "/api/users/@me/logout",
                           {{"Authorization", "Bearer " + token, true}}, std::nullopt};
  co_return co_await send_unauthorised(client, std::move(request));
}

// A fresh access token for the refresh token, kept out of the client. None
// when the service refuses the refresh token: the session is over already.
Task<ApiResult<std::optional<std::string>>> fresh_access_token(const net::ApiClient& client, std::string refresh) {
  net::HttpRequest request{"POST", *client.base + "/api/auth/refresh", {{"Content-Type", "application/json"}},
                           std::string()};
  net::write_refresh_body(refresh, *request.body);
  auto answer = co_await send_unauthorised(client, std::move(request));
  if (!answer) co_return tl::unexpected(std::move(answer.error()));
  // Tested before the decode, so a refused refresh token comes out as a success holding an empty
  // optional, while an undecodable answer stays an error.
  if (answer->status == 401) co_return std::optional<std::string>();
  auto auth = net::api_decode<records::AuthResponse>(*answer);
  if (!auth) co_return tl::unexpected(std::move(auth.error()));
  co_return std::optional<std::string>(std::move(auth->access_token));
}

bool succeeded(const net::HttpAnswer& answer) { return answer.status >= 200 && answer.status <= 299; }

Done not_ended() { return tl::unexpected(net::ServiceError::server(i18n::tr("Não consegui encerrar a sessão no servidor."))); }

// Sends at most two logout requests and one refresh. With answers 401, 200 and 204 it logs out,
// renews, logs out again and reports success.
Task<Done> end_session(net::ApiClient client, std::string access, std::optional<std::string> refresh) {
  auto first = co_await logout_once(client, std::move(access));
  if (!first) co_return tl::unexpected(std::move(first.error()));
  if (succeeded(*first)) co_return Done{};
  // A 500 stops here even with a refresh token at hand, since a new access token answers a 401
  // alone.
  if (first->status != 401 || !refresh) co_return not_ended();
  auto renewed = co_await fresh_access_token(client, std::move(*refresh));
  // A failed renewal gives the general text, not its own error, unlike a transport failure of
  // either logout request.
  if (!renewed) co_return not_ended();
  if (!*renewed) co_return Done{};
  auto second = co_await logout_once(client, std::move(**renewed));
  if (!second) co_return tl::unexpected(std::move(second.error()));
  if (succeeded(*second)) co_return Done{};
  co_return not_ended();
}

Task<AppMessage> logout_body(net::ApiClient client, std::string access, std::optional<std::string> refresh) {
  co_return action_done(co_await end_session(std::move(client), std::move(access), std::move(refresh)));
}

Task<AppMessage> share_preview_body(CaptureSource source, std::uint64_t request,
                                    std::shared_ptr<CallServices> services) {
  // The source is copied into the job because it is moved into the message after the job ends.
  auto job = [services, source]() -> TextResult<themes::ImageHandle> {
    if (!services) return tl::unexpected(i18n::tr("Sem prévia"));
    return services->capture_preview(source);
  };
  auto preview = co_await job_or(std::move(job), "Sem prévia");
  co_return result_message(AppMessageKind::picker, SharePreview{std::move(source), request, std::move(preview)});
}

Task<AppMessage> sources_body(std::uint64_t request, std::shared_ptr<CallServices> services) {
  auto job = [services]() -> TextResult<std::vector<CaptureSource>> {
    // The empty text is not shown: any failure is replaced below.
    if (!services) return tl::unexpected(std::string());
    return services->list_capture_sources();
  };
  auto listed = co_await job_or(std::move(job), {});
  if (!listed) listed = tl::unexpected(i18n::tr("Não consegui listar as telas e janelas. Confira as permissões de captura do sistema."));
  co_return result_message(AppMessageKind::picker, SourcesListed{std::move(listed), request});
}

}  // namespace

AppTask capture_sources_task(std::uint64_t request, std::shared_ptr<CallServices> services) {
  return launch(sources_body(request, std::move(services)));
}

AppTask logout_task(net::ApiClient client, std::string access_token, std::optional<std::string> refresh_token) {
  return launch(logout_body(std::move(client), std::move(access_token), std::move(refresh_token)));
}

AppTask share_preview_task(CaptureSource source, std::uint64_t request, std::shared_ptr<CallServices> services) {
  return launch(share_preview_body(std::move(source), request, std::move(services)));
}

AppTask send_retry_timer_task(std::chrono::nanoseconds delay, std::uint64_t entry) {
  return tk::time::delay(delay).map([entry](tk::Instant) { return AppMessage{AppMessageKind::retry_due, entry}; });
}

AppTask tray_window_tick_task(std::chrono::nanoseconds delay) {
  return tk::time::delay(delay).map([](tk::Instant) { return app::tray_message(tray_badge_event, 0); });
}

}  // namespace tegul::tasks
